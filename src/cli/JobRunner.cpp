/*
 * Builds the ReaderJobs for a selection and drives them on a local event loop until the last one
 * finishes or a signal arrives. The constructor decides how many jobs there are and how progress
 * shows; run() connects their endings, starts them and waits. Each finish hands the job to the
 * caller's handler and counts down. Once m_signal is set, later finishes are ignored and run()
 * returns false.
 */
#include "cli/JobRunner.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/LiveTable.h"
#include "cli/SignalWatch.h"
#include "reader/Protocol.h"

#include <QEventLoop>
#include <QTimer>

namespace {

QString where(const Target &target)
{
    return target.port.isEmpty() ? target.device : target.port + QLatin1Char(' ') + target.device;
}

QString identityOf(const Target &target)
{
    // A COM name without a device is compared by that name, other targets by their resolved path,
    // so a link and its node match.
    return target.device.isEmpty() ? target.port : PortArgs::identity(target.device);
}

} // namespace

JobRunner::JobRunner(const PortArgs::Selection &selection, const std::optional<QByteArray> &command,
                     int retries, const QStringList &portTexts, QObject *parent)
    : QObject(parent)
{
    ReaderJob::Options options;
    options.rates = selection.rates;
    options.command = command;
    options.retries = retries;
    if (selection.named) {
        QStringList named;
        for (const QString &text : portTexts) {
            QString why;
            if (const std::optional<Target> target = PortArgs::parsePort(text, &why))
                named << identityOf(*target);
        }
        options.giveUpUnavailable = true;
        for (const Target &target : selection.targets) {
            options.targets = {target};
            // --all may add targets the user did not name: with --port com1 and --all, only the
            // job for COM1's device gets named set.
            options.named = named.contains(identityOf(target));
            m_jobs << new ReaderJob(options, this);
        }
    } else {
        // One reader over the ports (monitor over the ports given): those are named.
        options.targets = selection.targets;
        options.named = !portTexts.isEmpty();
        m_jobs << new ReaderJob(options, this);
    }
    for (ReaderJob *job : std::as_const(m_jobs)) {
        connect(job, &ReaderJob::traffic, this,
                [](const Target &target, qint32 baud, bool sent, const QByteArray &bytes) {
                    Console::exchange(where(target), baud, sent, bytes);
                });
    }
    if (m_jobs.size() == 1) {
        connect(m_jobs.first(), &ReaderJob::attemptStarted, this,
                [this](const Target &, int, int attempt, int total) {
                    showProgress(*m_jobs.first(), attempt, total);
                });
    } else if (Console::stderrIsTerminal() && Console::level() != Console::Level::Quiet) {
        m_table = new LiveTable(m_jobs, this);
    }
}

JobRunner::~JobRunner() = default;

int JobRunner::interruptedStatus() const
{
    return m_signal ? ExitStatus::signalled(m_signal) : ExitStatus::Interrupted;
}

void JobRunner::showProgress(ReaderJob &job, int attempt, int total)
{
    Console::progress(QStringLiteral("%1 at %2 baud, attempt %3 of %4")
                          .arg(where(job.currentTarget()), Protocol::rateText(job.currentRate()))
                          .arg(attempt)
                          .arg(total));
}

bool JobRunner::run()
{
    QEventLoop loop;
    SignalWatch *watch = SignalWatch::instance();
    // A signal that came before the loop existed ends the run with no job started.
    if (watch && watch->signalNumber()) {
        m_signal = watch->signalNumber();
        return false;
    }
    int running = int(m_jobs.size());
    // The loop is the context object, so the connections made to it end with run(), as their
    // references to its locals require.
    connect(watch, &SignalWatch::interrupted, &loop, [&](int number) {
        // Set before the cancels, so that a finish they cause is ignored below.
        m_signal = number;
        for (ReaderJob *job : std::as_const(m_jobs))
            job->cancel();
        loop.quit();
    });
    for (ReaderJob *job : std::as_const(m_jobs)) {
        connect(job, &ReaderJob::finished, &loop, [&, job] {
            if (m_signal)
                return;
            // The table leaves the screen before the handler runs and returns after it, so that
            // what the handler prints does not land inside the table.
            if (m_table)
                m_table->finishRow(job);
            else
                Console::progress({});
            if (m_finished)
                m_finished(*job);
            if (m_table)
                m_table->refresh();
            if (--running == 0)
                loop.quit();
        });
    }
    // Once the output is lost no search goes on, nor a retry; a write runs to its confirmation.
    const auto stopSearches = [this] {
        // Deferred to a later pass of the event loop, since this can be called from within a job's
        // own phaseChanged.
        QTimer::singleShot(0, this, [this] {
            for (ReaderJob *job : std::as_const(m_jobs))
                if (job->phase() == ReaderJob::Phase::Searching)
                    job->cancel();
        });
    };
    Console::onOutputFailed(stopSearches);
    for (ReaderJob *job : std::as_const(m_jobs))
        connect(job, &ReaderJob::phaseChanged, &loop, [=](ReaderJob::Phase phase) {
            if (phase == ReaderJob::Phase::Searching && Console::outputFailed())
                stopSearches();
        });
    m_clock.start();
    if (m_table)
        m_table->start();
    for (ReaderJob *job : std::as_const(m_jobs))
        job->start();
    // The jobs may all have finished inside start(); a quit() before exec() has no effect, so
    // entering the loop then would wait for ever.
    if (running > 0)
        loop.exec();
    // The handler captures this and must not stay with Console after the run.
    Console::onOutputFailed({});
    if (m_table)
        m_table->stop();
    Console::progress({});
    return m_signal == 0;
}
