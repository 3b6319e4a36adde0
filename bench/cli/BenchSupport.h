#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSerialPort>
#include <QStringList>

#include <algorithm>
#include <unistd.h>
#include <vector>

// Shared by the command line's benchmarks: the program as a process, timing and CPU use.
namespace Bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// COM1..COM4 mapped to the given devices, the others to paths that do not exist.
inline QProcessEnvironment environment(const QStringList &com)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (int n = 1; n <= 4; ++n) {
        const QString device = com.value(n - 1);
        env.insert(QStringLiteral("QK4710_COM%1").arg(n),
                   device.isEmpty() ? QStringLiteral("/nonexistent/ttyQK%1").arg(n) : device);
    }
    return env;
}

struct Timed
{
    double ms = 0;
    int status = -1;
    QByteArray out;
};

// Start to exit of one run of program.
inline Timed run(const QString &program, const QStringList &args, const QStringList &com = {})
{
    QProcess process;
    process.setProcessEnvironment(environment(com));
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    process.waitForFinished(120000);
    Timed t;
    t.ms = double(clock.nsecsElapsed()) / 1e6;
    t.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    t.out = process.readAllStandardOutput();
    return t;
}

// Processor seconds a process has used so far (user and system), from /proc.
inline double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    const double ticks = double(fields.value(11).toLongLong() + fields.value(12).toLongLong());
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

// Request out, answer in, on an open port at the reader's rate: the reply's travel in ms.
inline double travelMs(const QString &device, qint32 baud, const QByteArray &request, char marker,
                       int rounds = 20)
{
    QSerialPort port;
    port.setPortName(device);
    port.setBaudRate(baud);
    if (!port.open(QIODevice::ReadWrite))
        return -1;
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        port.write(request);
        port.waitForBytesWritten(1000);
        QByteArray answer;
        while (!answer.contains(marker) && port.waitForReadyRead(1000))
            answer += port.readAll();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!answer.contains(marker))
            return -1;
    }
    return median(times);
}

} // namespace Bench
