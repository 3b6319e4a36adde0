/*
 * Starts a set of reader jobs together and waits for them in an event loop that lives only as long
 * as run(). Each job's finished signal lowers a shared counter, and the job that brings it to zero
 * quits the loop. Interrupting and stopping searches both go through the jobs' own cancel().
 */
#include "engine/JobRunner.h"

#include <QEventLoop>
#include <QTimer>

JobRunner::JobRunner(const QList<ReaderJob::Options> &jobs, QObject *parent) : QObject(parent)
{
    for (const ReaderJob::Options &options : jobs) {
        auto *job = new ReaderJob(options, this);
        m_jobs << job;
        connect(job, &ReaderJob::finished, this, [this, job] {
            if (m_interrupted)
                return;
            emit jobFinished(job);
            if (--m_running == 0 && m_loop)
                m_loop->quit();
        });
        connect(job, &ReaderJob::phaseChanged, this, [this](ReaderJob::Phase phase) {
            if (phase == ReaderJob::Phase::Searching && m_noSearches)
                cancelSearches();
        });
    }
}

JobRunner::~JobRunner() = default;

void JobRunner::interrupt(int signalNumber)
{
    if (m_interrupted)
        return;
    // Set before the jobs are cancelled: cancel() emits finished from within, and the handler must
    // already know to pass nothing on.
    m_interrupted = true;
    m_signal = signalNumber;
    for (ReaderJob *job : std::as_const(m_jobs))
        job->cancel();
    if (m_loop)
        m_loop->quit();
}

void JobRunner::stopSearches()
{
    m_noSearches = true;
    cancelSearches();
}

void JobRunner::cancelSearches()
{
    // Not from inside the job's own signal: it ends from the queue.
    QTimer::singleShot(0, this, [this] {
        for (ReaderJob *job : std::as_const(m_jobs))
            if (job->phase() == ReaderJob::Phase::Searching)
                job->cancel();
    });
}

bool JobRunner::run()
{
    if (m_interrupted)
        return false;
    QEventLoop loop;
    m_loop = &loop;
    m_running = int(m_jobs.size());
    m_clock.start();
    for (ReaderJob *job : std::as_const(m_jobs))
        job->start();
    // A job may finish inside start(), and a quit() before exec() has no effect, so the loop is
    // entered only while a job is still running.
    if (m_running > 0 && !m_interrupted)
        loop.exec();
    m_loop = nullptr;
    return !m_interrupted;
}
