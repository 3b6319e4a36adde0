/*
 * Turns appearances told by the watch into jobs, one at a time per device node, and gathers their
 * results into the session's counters. onAppeared() starts a job or marks the device for another;
 * the job's signals then pass through showPhase() and onFinished(), and endJob() frees the device
 * for the next one. Two flags steer this: m_watching lets jobs start, m_stopping means the session
 * ends once the last job does. Handlers of the emitted signals may call stop(), so state is read
 * again after an emit before a job is started.
 */
#include "engine/Station.h"

#include "engine/ResultWords.h"
#include "reader/Protocol.h"
#include "reader/SearchOrder.h"

const QString Station::CutAfterSending =
    QStringLiteral("interrupted after the settings were sent: they may have been taken");

Station::Station(const QByteArray &command, QObject *parent) : QObject(parent)
{
    m_options.rates = SearchOrder::searchRates();
    m_options.command = command;
    m_options.giveUpUnavailable = true;
    m_options.named = true;
    connect(&m_watch, &DeviceWatch::appeared, this, &Station::onAppeared);
    connect(&m_watch, &DeviceWatch::vanished, this, [this](const QString &node) {
        // The entry stays, since a job may still be running on it; only a later restart is
        // prevented.
        m_devices[node].present = false;
        emit deviceGone(node);
    });
}

Station::~Station() = default;

QList<Target> Station::namedComPorts()
{
    QList<Target> ports;
    for (int n = 1; n <= Protocol::PortCount; ++n) {
        if (ComPortMap::isNamed(n))
            ports << Target{QStringLiteral("COM%1").arg(n), ComPortMap::namedDevice(n)};
    }
    return ports;
}

bool Station::start(const QList<Target> &paths, bool adapters)
{
    // Jobs left running by stop(FinishSent) still belong to the old session, so its counters must
    // not be cleared under them.
    if (m_watching || m_stopping || busyJobs() > 0)
        return false;
    m_devices.clear();
    m_nodes.clear();
    m_failedNodes.clear();
    m_failures.clear();
    m_cut.clear();
    m_configured = m_failed = m_searchesCancelled = 0;
    // Set before the watch starts: onAppeared() begins no job while this is false, so a device
    // told from inside m_watch.start() would be passed over.
    m_watching = true;
    m_watch.start(paths, adapters);
    return true;
}

int Station::busyJobs() const
{
    int busy = 0;
    for (const Device &d : m_devices)
        busy += d.job ? 1 : 0;
    return busy;
}

int Station::sentJobs() const
{
    int sent = 0;
    for (const Device &d : m_devices)
        sent += d.job && d.job->settingsSent() ? 1 : 0;
    return sent;
}

void Station::onAppeared(const Target &target, const QString &node)
{
    if (!m_nodes.contains(node))
        m_nodes << node;
    Device &d = m_devices[node];
    d.target = target;
    d.present = true;
    emit deviceSeen(node, target);
    if (!m_watching)
        return; // stopped from its handler
    // Looked up afresh, because a handler may have changed the hash and a reference into a QHash
    // does not survive an insertion or a clear.
    Device &now = m_devices[node];
    if (now.job)
        now.again = true; // configured once its job has ended
    else
        startJob(node);
}

void Station::startJob(const QString &node)
{
    Device &d = m_devices[node];
    const Target target = d.target;
    // The node the path leads to now, opened at every attempt: a link made to lead elsewhere
    // meanwhile cannot bring this job to another device.
    m_options.targets = {Target{target.port, DeviceIdentity::resolved(target.device)}};
    auto *job = new ReaderJob(m_options, this);
    d.job = job;
    d.again = false;
    d.shown.clear();
    connect(job, &ReaderJob::traffic, this,
            [this, node, target](const Target &, qint32 baud, bool sent, const QByteArray &bytes) {
                emit traffic(node, target, baud, sent, bytes);
            });
    connect(job, &ReaderJob::note, this,
            [this, node, target](const Target &, qint32 baud, const QString &text) {
                emit note(node, target, baud, text);
            });
    // The job is captured along with the node, so showPhase() can tell a late signal of an ended
    // job from one of the device's current job.
    connect(job, &ReaderJob::phaseChanged, this, [this, node, job] { showPhase(node, job); });
    connect(job, &ReaderJob::attemptStarted, this,
            [this, node, job](const Target &, int, int attempt, int total) {
                showPhase(node, job);
                emit progress(node, attempt, total);
            });
    connect(job, &ReaderJob::finished, this,
            [this, node, job, target] { onFinished(node, job, target); });
    emit jobStarted(node, target);
    if (m_devices.value(node).job == job) // not stopped from its handler
        job->start();
}

void Station::showPhase(const QString &node, ReaderJob *job)
{
    const ReaderJob::Phase phase = job->phase();
    if (phase == ReaderJob::Phase::Idle || job->isFinished())
        return; // the result tells the end
    Device &d = m_devices[node];
    const QString text = job->phaseText();
    // Drops signals of a job already replaced or ended, and repeats of the words told last.
    if (d.job != job || text == d.shown)
        return;
    d.shown = text;
    const int rate = job->currentRate();
    emit phaseChanged(
        node, phase,
        phase == ReaderJob::Phase::AwaitingAck || rate < 0 ? 0 : Protocol::rateText(rate).toInt(),
        text);
}

void Station::onFinished(const QString &node, ReaderJob *job, const Target &target)
{
    JobResult r = job->result();
    // stop() ends a cancelled job itself and still uses its device entry after cancel(); ending
    // the job here as well would leave it a null job.
    if (r.status == JobResult::Status::Cancelled)
        return; // stop() tells it
    Device &d = m_devices[node];
    // Read before endJob(), which clears the flag.
    const bool again = d.again;
    endJob(d);
    r.target = target; // as watched
    if (r.status == JobResult::Status::Ok)
        ++m_configured;
    else
        countFailure(node, r);
    emit resultReady(node, r);
    // Checked after the emit, so a stop() called from a resultReady() handler is seen here too.
    if (m_stopping) {
        finishStopping();
        return;
    }
    if (m_watching && again && m_devices.value(node).present) {
        // From the queue: not from inside the job's own signal. Plugged in again as it ended.
        QMetaObject::invokeMethod(
            this,
            [this, node] {
                // Things may have changed while this call was queued: the session stopped, the
                // device gone, or a job begun by a new appearance. For a node no longer known, the
                // lookup makes an entry that is not present, and nothing starts.
                const Device &now = m_devices[node];
                if (m_watching && !now.job && now.present)
                    startJob(node);
            },
            Qt::QueuedConnection);
        // No idle(): another job is about to start.
        return;
    }
    if (m_watching && busyJobs() == 0)
        emit idle();
}

void Station::countFailure(const QString &node, const JobResult &r)
{
    ++m_failed;
    // Must come before the lookup below, which inserts the node; afterwards every device would
    // look as if it had failed before.
    if (!m_failures.contains(node))
        m_failedNodes << node;
    Failures &f = m_failures[node];
    if (!f.paths.contains(r.target.device))
        f.paths << r.target.device;
    // Compares with the failure before this one, so it runs before last is overwritten. The flag
    // never returns to true: reasons A, B, B leave it false, and failuresText() then writes
    // "last", reason B and "3 times".
    if (f.count > 0 && (f.last.status != r.status || f.last.message != r.message))
        f.sameReason = false;
    ++f.count;
    f.last = r;
}

void Station::endJob(Device &d)
{
    // Deleted later, not here: onFinished() calls this from within the job's own signal.
    d.job->deleteLater();
    d.job = nullptr;
    d.again = false;
    d.shown.clear();
}

void Station::stop(StopMode mode)
{
    m_watch.stop();
    const bool wasWatching = m_watching;
    m_watching = false;
    for (const QString &node : std::as_const(m_nodes)) {
        Device &d = m_devices[node];
        ReaderJob *job = d.job;
        if (!job)
            continue;
        d.again = false;
        // Asked before cancel(), while the job's state is still that of the running job.
        const bool sent = job->settingsSent(); // taken or not, nobody knows yet
        if (sent && mode == StopMode::FinishSent)
            continue;
        const Target target = d.target;
        job->cancel();
        if (!sent) {
            ++m_searchesCancelled;
            endJob(d);
            continue;
        }
        JobResult r = job->result();
        endJob(d);
        r.target = target;
        r.message = CutAfterSending;
        m_cut << r;
        emit jobCut(node, r);
    }
    // A second call while jobs are finishing gets past this: stop(CutNow) after stop(FinishSent)
    // cuts the jobs still waited for.
    if (!wasWatching && !m_stopping)
        return;
    m_stopping = true;
    finishStopping();
}

void Station::finishStopping()
{
    if (busyJobs() > 0)
        return;
    // Cleared before the signal, so a handler of stopped() can call start() at once.
    m_stopping = false;
    emit stopped();
}

QString Station::failuresText(const Failures &f)
{
    // All four texts go into one arg() call, which replaces them in a single pass: a "%1" inside a
    // path or message stays as it is.
    QString text = QStringLiteral("%1 (%2%3: %4)")
                       .arg(f.paths.join(QStringLiteral(", ")),
                            f.sameReason ? QString() : QStringLiteral("last "),
                            Results::statusName(f.last.status), f.last.message);
    if (f.count > 1)
        text += QStringLiteral(" %1 times").arg(f.count);
    return text;
}

QString Station::summaryText() const
{
    QStringList failures;
    for (const QString &node : m_failedNodes)
        failures << failuresText(m_failures[node]);
    QString summary =
        QStringLiteral("session: %1 configured, %2 failed").arg(m_configured).arg(m_failed);
    if (!failures.isEmpty())
        summary += QStringLiteral(": ") + failures.join(QStringLiteral("; "));
    for (const JobResult &r : m_cut)
        summary += QStringLiteral("; %1 (%2)").arg(r.target.device, r.message);
    if (m_searchesCancelled > 0)
        summary += m_searchesCancelled == 1
                       ? QStringLiteral("; 1 search cancelled")
                       : QStringLiteral("; %1 searches cancelled").arg(m_searchesCancelled);
    return summary;
}
