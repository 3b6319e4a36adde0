#pragma once

#include "cli/PortArgs.h"
#include "engine/ReaderJob.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class LiveTable;

// Runs the jobs of one command on the event loop: one job over COM1..COM4 in the utility's
// order, or one job per port given, all at once. Shows progress on a terminal, the exchanges
// with -v, and stops everything at Ctrl+C, SIGTERM or SIGHUP.
class JobRunner : public QObject
{
    Q_OBJECT
public:
    // portTexts: the --port values; a port among them is named, and having no reader there is
    // its failure (the others only --all found).
    JobRunner(const PortArgs::Selection &selection, const std::optional<QByteArray> &command,
              int retries = 0, const QStringList &portTexts = {}, QObject *parent = nullptr);
    ~JobRunner() override;

    // Called as each job finishes, in the order they finish.
    void onFinished(std::function<void(ReaderJob &)> handler) { m_finished = std::move(handler); }
    // Until every job has finished; false when interrupted.
    bool run();

    const QList<ReaderJob *> &jobs() const { return m_jobs; }
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    int interruptSignal() const { return m_signal; }
    // The exit status after an interruption: 128 + the signal.
    int interruptedStatus() const;

private:
    void showProgress(ReaderJob &job, int attempt, int total);

    QList<ReaderJob *> m_jobs;
    std::function<void(ReaderJob &)> m_finished;
    LiveTable *m_table = nullptr;
    QElapsedTimer m_clock;
    int m_signal = 0;
};
