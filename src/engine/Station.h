#pragma once

#include "engine/ReaderJob.h"
#include "serial/DeviceWatch.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// A provisioning station: every reader that comes at the watched paths is configured with one
// command, once each time it is plugged in. A device is known by its node (DeviceWatch), so two
// paths to it are one device; one plugged in again while its job runs is configured again once
// that job has ended. The faces (a command line, a window) show what it tells and record the
// results; it shows nothing itself and never blocks.
class Station : public QObject
{
    Q_OBJECT
public:
    enum class StopMode
    {
        // Every job ends at once; one whose settings went out is told through jobCut().
        CutNow,
        // Searches end at once; a job that has sent the settings finishes (acknowledgement and
        // confirmation) and is told through resultReady(); stopped() once none runs.
        FinishSent,
    };
    Q_ENUM(StopMode)

    // What a job whose settings went out says when stop(CutNow) cuts it.
    static const QString CutAfterSending;

    // command: the 34 bytes of the settings (CommandBytes).
    explicit Station(const QByteArray &command, QObject *parent = nullptr);
    ~Station() override;

    // The COM numbers mapped through QK4710_COM<n>, as a station watches them beside the USB and
    // ACM adapters when it is given no port.
    static QList<Target> namedComPorts();

    // Begins a session: counters from zero, the paths watched (and, with adapters, every USB
    // and ACM adapter the system lists). False while a session runs or stops.
    bool start(const QList<Target> &paths, bool adapters);
    // Ends the session: no new job starts; the jobs end as mode says. stopped() is emitted
    // once no job runs (from within stop() when none has to finish); nothing happens when no
    // session runs. Called from the event loop (a button, a signal's handler), not from a
    // handler of this station's phaseChanged(), progress(), traffic() or note().
    void stop(StopMode mode);

    bool isWatching() const { return m_watching; }
    // stop(FinishSent) was called and a job that sent the settings still runs.
    bool isStopping() const { return m_stopping; }
    // Jobs running now.
    int busyJobs() const;
    // Of those, the ones that have sent the settings (stop(FinishSent) waits for them).
    int sentJobs() const;

    // The session's counters: results ok, results that failed (each failure of each plug).
    int configured() const { return m_configured; }
    int failed() const { return m_failed; }
    // Searches stop() ended, and the jobs stop(CutNow) cut after sending.
    int searchesCancelled() const { return m_searchesCancelled; }
    const QList<JobResult> &cut() const { return m_cut; }
    // Every device seen this session, by node, in the order it first came.
    const QStringList &nodes() const { return m_nodes; }
    // "session: 3 configured, 2 failed: /dev/ttyUSB0 (no-ack: ...) 2 times; ...", then the
    // jobs cut ("; /dev/ttyUSB1 (interrupted after the settings ...)") and "; 1 search
    // cancelled" / "; N searches cancelled". A device's failures are told once, with a count.
    QString summaryText() const;

signals:
    // A device came at a watched path (each time it is plugged in).
    void deviceSeen(const QString &node, const Target &target);
    void deviceGone(const QString &node);
    // Its job began: target is the path it came under, as results name it.
    void jobStarted(const QString &node, const Target &target);
    // The job's phase in words, each time they change: "searching at 19200 baud", "waiting for
    // the acknowledgement", "confirming at 19200 baud"; baud is the phase's rate (0 for none).
    void phaseChanged(const QString &node, ReaderJob::Phase phase, int baud, const QString &text);
    // The search's attempt started, of total (the rates in the search's order).
    void progress(const QString &node, int attempt, int total);
    // The job's exchanges and why it judged a device as it did, for a verbose log.
    void traffic(const QString &node, const Target &target, qint32 baud, bool sent,
                 const QByteArray &bytes);
    void note(const QString &node, const Target &target, qint32 baud, const QString &text);
    // A job's result, never Cancelled; its target is the path the device came under. Counted
    // before this is emitted.
    void resultReady(const QString &node, const JobResult &result);
    // stop(CutNow) cut a job after it had sent the settings: Cancelled, message
    // CutAfterSending.
    void jobCut(const QString &node, const JobResult &result);
    // No job runs any more while watching.
    void idle();
    // The session has ended: no job runs.
    void stopped();

private:
    // One watched device (one device node, whatever paths lead to it).
    struct Device
    {
        Target target; // the path it came under last
        ReaderJob *job = nullptr;
        bool present = false;
        bool again = false; // unplugged and plugged in while its job ran
        QString shown;      // the phase in words told last
    };
    // One device's failures over the session: told once, with a count.
    struct Failures
    {
        QStringList paths;
        int count = 0;
        JobResult last;
        bool sameReason = true;
    };

    void onAppeared(const Target &target, const QString &node);
    void startJob(const QString &node);
    void onFinished(const QString &node, ReaderJob *job, const Target &target);
    void showPhase(const QString &node, ReaderJob *job);
    void countFailure(const QString &node, const JobResult &result);
    void endJob(Device &device);
    void finishStopping();
    static QString failuresText(const Failures &failures);

    ReaderJob::Options m_options;
    DeviceWatch m_watch;
    QHash<QString, Device> m_devices; // by node
    QStringList m_nodes;
    QStringList m_failedNodes; // in the order they first failed
    QHash<QString, Failures> m_failures;
    QList<JobResult> m_cut;
    int m_configured = 0;
    int m_failed = 0;
    int m_searchesCancelled = 0;
    bool m_watching = false;
    bool m_stopping = false;
};
