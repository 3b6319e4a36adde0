#pragma once

#include "engine/ReaderJob.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

class QEventLoop;

// Runs jobs on the event loop, all at once, until every one has finished or the run is
// interrupted. What the jobs show and where (progress, a table, a log) is for whoever connects
// to them and to jobFinished(); what interrupts is theirs to tell too (interrupt()).
class JobRunner : public QObject
{
    Q_OBJECT
public:
    explicit JobRunner(const QList<ReaderJob::Options> &jobs, QObject *parent = nullptr);
    ~JobRunner() override;

    // Until every job has finished; false when interrupted (before it began, too).
    bool run();
    // Cancels every job and ends run(); the signal number is kept for the exit status.
    void interrupt(int signalNumber);
    // From now on no search goes on, nor a retry's; a write runs to its confirmation.
    void stopSearches();

    const QList<ReaderJob *> &jobs() const { return m_jobs; }
    qint64 elapsedMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }
    bool isInterrupted() const { return m_interrupted; }
    int interruptSignal() const { return m_signal; }

signals:
    // A job has finished, in the order they finish; not for those an interruption cancelled.
    void jobFinished(ReaderJob *job);

private:
    void cancelSearches();

    QList<ReaderJob *> m_jobs;
    QEventLoop *m_loop = nullptr;
    QElapsedTimer m_clock;
    int m_running = 0;
    int m_signal = 0;
    bool m_interrupted = false;
    bool m_noSearches = false;
};
