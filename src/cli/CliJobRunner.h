#pragma once

#include "cli/PortArgs.h"
#include "engine/JobRunner.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <optional>

class LiveTable;

// The jobs of one command: one job over COM1..COM4 in the utility's order, or one job per port
// given, all at once. Shows progress on a terminal, the exchanges with -v, and stops
// everything at Ctrl+C, SIGTERM or SIGHUP.
class CliJobRunner : public QObject
{
    Q_OBJECT
public:
    // A port given with --port is named: having no reader there is its failure (the others
    // only --all found).
    CliJobRunner(const PortArgs::Selection &selection, const std::optional<QByteArray> &command,
                 int retries = 0, QObject *parent = nullptr);
    ~CliJobRunner() override;

    // Called as each job finishes, in the order they finish.
    void onFinished(std::function<void(ReaderJob &)> handler) { m_finished = std::move(handler); }
    // Until every job has finished; false when interrupted.
    bool run();

    const QList<ReaderJob *> &jobs() const { return m_runner->jobs(); }
    qint64 elapsedMs() const { return m_runner->elapsedMs(); }
    // The exit status after an interruption: 128 + the signal.
    int interruptedStatus() const;

private:
    void showProgress(ReaderJob &job, int attempt, int total);

    JobRunner *m_runner = nullptr;
    std::function<void(ReaderJob &)> m_finished;
    LiveTable *m_table = nullptr;
};
