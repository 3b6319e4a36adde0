#include "cli/LiveTable.h"

#include "cli/Console.h"

#include "engine/ReaderJob.h"

#include <QSize>

#include <algorithm>
#include <cstdio>

#ifndef Q_OS_WIN
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

// A row longer than the terminal is wide would wrap, and more rows than it is high would scroll
// out of reach of the cursor: either breaks the redraw in place.
QSize terminalSize()
{
#ifndef Q_OS_WIN
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0)
        return QSize(size.ws_col > 0 ? size.ws_col : 80, size.ws_row > 0 ? size.ws_row : 24);
#endif
    return QSize(80, 24);
}

void put(const QByteArray &bytes)
{
    Console::errRaw(bytes);
}

} // namespace

LiveTable::LiveTable(const QList<ReaderJob *> &jobs, QObject *parent)
    : QObject(parent), m_jobs(jobs)
{
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &LiveTable::redraw);
    for (ReaderJob *job : jobs)
        connect(job, &ReaderJob::phaseChanged, this, [this] {
            if (!m_timer.isActive())
                return;
            redraw();
        });
}

LiveTable::~LiveTable()
{
    stop();
}

QStringList LiveTable::rows() const
{
    int width = 0;
    for (const ReaderJob *job : m_jobs)
        width = qMax(width, int(job->options().targets.value(0).device.size()));
    QStringList rows;
    for (const ReaderJob *job : m_jobs) {
        const Target target = job->options().targets.value(0);
        rows << QStringLiteral("%1  %2  %3  %4 s")
                    .arg(target.device, -width)
                    .arg(target.port.isEmpty() ? QStringLiteral("COM-") : target.port, -4)
                    .arg(job->phaseText(), -34)
                    .arg(double(job->elapsedMs()) / 1000.0, 5, 'f', 1);
    }
    return rows;
}

void LiveTable::start()
{
    redraw();
    m_timer.start();
}

void LiveTable::stop()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    // Every finished port has its result line above the table: the table goes, so that no port
    // is shown twice. Cut short, the states of the ports still running stay on the screen.
    const bool allFinished = std::all_of(m_jobs.cbegin(), m_jobs.cend(), [](const ReaderJob *job) {
        return job->isFinished() && job->result().status != JobResult::Status::Cancelled;
    });
    if (allFinished)
        erase();
    else
        redraw();
    m_drawn = 0;
}

void LiveTable::erase()
{
    if (m_drawn > 0) {
        put("\x1b[" + QByteArray::number(m_drawn) + "F\x1b[J");
        m_drawn = 0;
    }
}

void LiveTable::finishRow(ReaderJob *)
{
    erase();
}

void LiveTable::refresh()
{
    if (m_timer.isActive())
        redraw();
}

void LiveTable::redraw()
{
    QByteArray text;
    if (m_drawn > 0)
        text += "\x1b[" + QByteArray::number(m_drawn) + "F"; // to the first row
    QStringList lines = rows();
    const QSize screen = terminalSize();
    const int columns = screen.width() - 1;
    const int fit = qMax(1, screen.height() - 1);
    if (lines.size() > fit) {
        const qsizetype hidden = lines.size() - (fit - 1);
        lines = lines.first(fit - 1);
        lines << QStringLiteral("... and %1 more ports").arg(hidden);
    }
    for (const QString &line : lines)
        text += line.left(columns).toUtf8() + "\x1b[K\n";
    put(text);
    m_drawn = int(lines.size());
}
