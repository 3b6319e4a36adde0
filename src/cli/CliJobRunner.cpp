/*
 * Turns a port selection into search jobs, runs them together and shows how they go. The
 * constructor builds the jobs and connects their signals, and a handler given to onFinished is
 * called from there as jobs end. run() blocks until the jobs are done or interrupted; after a
 * false return, interruptedStatus() gives the exit status.
 */
#include "cli/CliJobRunner.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/LiveTable.h"
#include "reader/Protocol.h"
#include "session/SignalWatch.h"

namespace {

QList<ReaderJob::Options> jobsOf(const PortArgs::Selection &selection,
                                 const std::optional<QByteArray> &command, int retries)
{
    ReaderJob::Options options;
    options.rates = selection.rates;
    options.command = command;
    options.retries = retries;
    QList<ReaderJob::Options> jobs;
    if (selection.named) {
        // A port given with --port is named: no reader there is its failure.
        options.giveUpUnavailable = true;
        for (int i = 0; i < selection.targets.size(); ++i) {
            options.targets = {selection.targets[i]};
            // The targets given with --port stand first in the list: with given 1 and three
            // targets, job 0 is named and jobs 1 and 2 are not.
            options.named = i < selection.given;
            jobs << options;
        }
    } else {
        // One reader over COM1..COM4, as the utility finds it.
        options.targets = selection.targets;
        jobs << options;
    }
    return jobs;
}

} // namespace

CliJobRunner::CliJobRunner(const PortArgs::Selection &selection,
                           const std::optional<QByteArray> &command, int retries, QObject *parent)
    : QObject(parent), m_runner(new JobRunner(jobsOf(selection, command, retries), this))
{
    const QList<ReaderJob *> &jobs = m_runner->jobs();
    for (ReaderJob *job : jobs) {
        connect(job, &ReaderJob::traffic, this,
                [](const Target &target, qint32 baud, bool sent, const QByteArray &bytes) {
                    Console::exchange(target.name(), baud, sent, bytes);
                });
        connect(job, &ReaderJob::note, this,
                [](const Target &target, qint32 baud, const QString &text) {
                    Console::verbose(
                        QStringLiteral("%1 at %2: %3").arg(target.name()).arg(baud).arg(text));
                });
    }
    // Several jobs would overwrite each other on one progress line, so it is kept for a lone job.
    if (jobs.size() == 1) {
        connect(jobs.first(), &ReaderJob::attemptStarted, this,
                [this](const Target &, int, int attempt, int total) {
                    showProgress(*m_runner->jobs().first(), attempt, total);
                });
    } else if (Console::stderrIsTerminal() && Console::level() != Console::Level::Quiet) {
        m_table = new LiveTable(jobs, this);
    }
    // The row is finished or the progress line emptied before the handler runs, because the
    // handler may print. m_finished is empty when no handler was set, and calling it then would
    // throw.
    connect(m_runner, &JobRunner::jobFinished, this, [this](ReaderJob *job) {
        if (m_table)
            m_table->finishRow(job);
        else
            Console::progress({});
        if (m_finished)
            m_finished(*job);
        if (m_table)
            m_table->refresh();
    });
}

CliJobRunner::~CliJobRunner() = default;

int CliJobRunner::interruptedStatus() const
{
    // 0 means that no signal number is known; the general status stands in for it.
    const int signal = m_runner->interruptSignal();
    return signal ? ExitStatus::signalled(signal) : ExitStatus::Interrupted;
}

void CliJobRunner::showProgress(ReaderJob &job, int attempt, int total)
{
    Console::progress(QStringLiteral("%1 at %2 baud, attempt %3 of %4")
                          .arg(job.currentTarget().name(), Protocol::rateText(job.currentRate()))
                          .arg(attempt)
                          .arg(total));
}

bool CliJobRunner::run()
{
    SignalWatch *watch = SignalWatch::instance();
    // A signal may have come before the connection below exists, so its number is handed over here
    // and no job is run.
    if (watch && watch->signalNumber()) {
        m_runner->interrupt(watch->signalNumber());
        return false;
    }
    // Its end on return drops the connection, so a later signal no longer reaches the runner from
    // here.
    QObject during; // the connections of this run
    connect(watch, &SignalWatch::interrupted, &during,
            [this](int number) { m_runner->interrupt(number); });
    // Once the output is lost no search goes on, nor a retry; a write runs to its confirmation.
    Console::onOutputFailed([this] { m_runner->stopSearches(); });
    // The output may have been lost before the handler was set.
    if (Console::outputFailed())
        m_runner->stopSearches();
    if (m_table)
        m_table->start();
    const bool done = m_runner->run();
    // The handler holds this, so it is taken back before the object can go away.
    Console::onOutputFailed({});
    if (m_table)
        m_table->stop();
    Console::progress({});
    return done;
}
