/*
 * Drives the child process over a line protocol on its standard input and output. start() passes
 * the rates as one argument and collects a device path per line until "ready"; reset() then sends
 * a command and reads one line back. Both block the calling thread while they wait.
 */
#pragma once

#include "BenchSupport.h"

#include <QProcess>
#include <QStringList>

#include <vector>

// The virtual readers, run by bench-station-window-readers as a process of their own.
class ReaderPool
{
public:
    ~ReaderPool()
    {
        // The end of its input is the child's cue to finish; it has 5 s before it is killed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    bool start(const QString &program, const std::vector<int> &rates)
    {
        QStringList list;
        for (const int rate : rates)
            list << QString::number(rate);
        m_process.setProcessEnvironment(Bench::environment({}));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {list.join(QLatin1Char(','))});
        for (;;) {
            const QByteArray line = readLine();
            if (line.isEmpty())
                return false;
            // For rates 9600 and 300 the argument is "9600,300", and two paths must have come
            // before "ready".
            if (line == "ready")
                return m_devices.size() == qsizetype(rates.size());
            m_devices << QString::fromLocal8Bit(line);
        }
    }

    const QStringList &devices() const { return m_devices; }

    // Every reader back at its own rate; the configurations taken so far, -1 for no answer.
    int reset()
    {
        m_process.write("reset\n");
        const QByteArray line = readLine();
        return line.startsWith("reset ") ? line.mid(6).toInt() : -1;
    }

private:
    QByteArray readLine()
    {
        while (!m_process.canReadLine()) {
            // The 20 s apply to each wait for more data; a timeout or an ended child gives an
            // empty line, which callers take as failure.
            if (!m_process.waitForReadyRead(20000))
                return {};
        }
        return m_process.readLine().trimmed();
    }

    QProcess m_process;
    QStringList m_devices;
};
