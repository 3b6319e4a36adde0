#include "station/StationController.h"

#include "engine/ResultWords.h"
#include "engine/Station.h"
#include "reader/CommandText.h"
#include "reader/SettingsDraft.h"
#include "record/RecordTarget.h"
#include "record/RecordWho.h"
#include "serial/ComPortMap.h"
#include "session/RunRecord.h"
#include "station/RecordReader.h"
#include "station/StationWindow.h"
#include "ui/Prompts.h"

#include <QFileInfo>
#include <QStatusBar>

#include <algorithm>

namespace {

// A session shorter than this counts as this long for the rate per hour: one reader in the
// first seconds is not thousands an hour.
constexpr qint64 ShortestHourShareMs = 60 * 1000;

// How far a job has come, for its bar: the search's attempts fill most of it.
int percentOf(ReaderJob::Phase phase, int attempt = 0, int total = 0)
{
    switch (phase) {
    case ReaderJob::Phase::Searching:
        return total > 0 ? 70 * attempt / total : 0;
    case ReaderJob::Phase::AwaitingAck:
        return 80;
    default:
        return 90;
    }
}

// The engine's phase, in the window's language.
QString phaseWords(ReaderJob::Phase phase, int baud, const QString &engineWords)
{
    switch (phase) {
    case ReaderJob::Phase::Searching:
        return StationController::tr("searching at %1 baud").arg(baud);
    case ReaderJob::Phase::AwaitingAck:
        return StationController::tr("waiting for the acknowledgement");
    case ReaderJob::Phase::ConfirmPause:
    case ReaderJob::Phase::Confirming:
        return StationController::tr("confirming at %1 baud").arg(baud);
    default:
        return engineWords;
    }
}

} // namespace

StationController::StationController(StationWindow *window, const StationOptions &options,
                                     QObject *parent)
    : QObject(parent), m_window(window), m_options(options)
{
    if (options.ports.isEmpty() && !options.all) {
        // As qk4710 watch without ports: the COM numbers mapped, and every USB or ACM adapter.
        QStringList named;
        for (const Target &target : Station::namedComPorts())
            named << target.port;
        m_window->setPorts(named, false);
        m_window->setAdapters(true);
    } else {
        m_window->setPorts(options.ports, options.all);
    }
    if (options.batch)
        m_window->setBatch(*options.batch);
    connect(m_window, &StationWindow::settingFileChosen, this, &StationController::loadFile);
    connect(m_window, &StationWindow::startRequested, this, &StationController::start);
    connect(m_window, &StationWindow::stopRequested, this, &StationController::stop);
    if (!options.file.isEmpty())
        loadFile(options.file);
    openRecordView();
}

StationController::~StationController()
{
    if (m_station && m_station->isWatching())
        m_station->stop(Station::StopMode::CutNow);
    if (m_record) {
        m_record->drain();
        m_record->finish();
    }
    m_window->setRecord(nullptr, {}); // the reader goes with this
}

bool StationController::loadFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QString why;
    std::optional<LoadedSettings> loaded = loadSettingFile(path, &why);
    if (!loaded) {
        m_window->refuseSettingFile(name, why);
        return false;
    }
    SettingsDraft draft;
    draft.apply(loaded->settings);
    m_command = CommandBytes(draft.confirm());
    m_loaded = std::move(loaded);
    m_file = path;
    m_window->setSettingFile(name, settingsLines(*m_loaded).join(QLatin1Char('\n')));
    return true;
}

void StationController::openRecordView()
{
    QString why;
    const std::optional<RecordTarget> target = RecordTarget::choose(m_options.record, &why);
    if (!target || target->kind == RecordTarget::Kind::Off)
        return; // told when a session opens the record to write
    m_reader = std::make_unique<RecordReader>(*target);
    // A shared record's chart shows the whole line; a station's own file, this station.
    m_window->setRecord(m_reader.get(), target->kind == RecordTarget::Kind::Postgres
                                            ? QString()
                                            : RecordWho::station());
}

QList<Target> StationController::watchedPaths() const
{
    QList<Target> paths;
    for (const QString &com : m_window->chosenComPorts()) {
        const QString device = ComPortMap::deviceFor(com.mid(3).toInt());
        if (!device.isEmpty())
            paths << Target{com, device};
    }
    for (const QString &path : m_window->otherPorts())
        paths << Target{QString(), path};
    return paths;
}

void StationController::start()
{
    if (m_opening) { // Stop came while the record opened, and now Start again
        m_cancelled = false;
        return;
    }
    QString why;
    if (m_loaded) {
        RunRecord::Who who;
        who.record = m_options.record;
        who.operatorName = m_window->operatorName();
        who.batch = m_window->batch();
        int status = 0;
        // Before any reader is touched: a record that cannot take the results sends nothing.
        // A shared record may take seconds to answer: it opens on the record's thread.
        m_cancelled = false;
        m_opening = RunRecord::openLater(
            who, QStringLiteral("qk4710-station"), QFileInfo(m_file).fileName(), *m_loaded,
            m_command,
            [this](const QString &failed) {
                // Not from inside the record's own call: opened() may let the record go.
                QMetaObject::invokeMethod(
                    this, [this, failed] { opened(failed); }, Qt::QueuedConnection);
            },
            &why, &status);
    } else {
        why = tr("Choose a setting file first.");
    }
    if (!m_opening)
        refuseStart(why);
}

void StationController::refuseStart(const QString &why)
{
    m_window->setRunning(false);
    ask(why, {}, Prompts::Buttons::Ok, Prompts::Icon::Critical);
}

void StationController::opened(const QString &why)
{
    std::unique_ptr<RunRecord> record = std::move(m_opening);
    if (m_cancelled)
        return; // Stop came first: nothing was touched
    if (!why.isEmpty()) {
        refuseStart(why);
        return;
    }
    m_record = std::move(record);
    // A shared record that was out of reach gets what waits for it while the station works.
    m_record->forwardEvery(RunRecord::StationForwardMs);
    m_configured = m_failed = m_unrecorded = 0;
    m_pending.clear();
    m_sent.clear();
    m_since.start();
    showCounters();
    startStation();
}

void StationController::startStation()
{
    m_station = std::make_unique<Station>(m_command);
    Station *station = m_station.get();
    connect(station, &Station::deviceSeen, this, [this](const QString &node, const Target &t) {
        m_pending.insert(node);
        m_sent.remove(node);
        m_window->showDevice(node, t.port, t.device);
    });
    connect(station, &Station::deviceGone, m_window, &StationWindow::deviceRemoved);
    connect(station, &Station::jobStarted, this, &StationController::updateJobs);
    connect(station, &Station::phaseChanged, this,
            [this](const QString &node, ReaderJob::Phase phase, int baud, const QString &text) {
                if (phase != ReaderJob::Phase::Searching)
                    m_sent.insert(node);
                m_window->showPhase(node, phaseWords(phase, baud, text), percentOf(phase));
            });
    connect(station, &Station::progress, this, [this](const QString &node, int attempt, int total) {
        m_window->showProgress(node, percentOf(ReaderJob::Phase::Searching, attempt, total));
    });
    connect(station, &Station::resultReady, this, &StationController::onResult);
    connect(station, &Station::stopped, this, &StationController::onStopped);
    if (!station->start(watchedPaths(), m_window->adaptersChosen())) {
        m_window->setRunning(false);
        m_station.reset();
        m_record.reset();
    }
}

void StationController::stop()
{
    if (m_opening)
        m_cancelled = true; // the record opens still: nothing more follows it
    if (!m_station)
        return;
    // Searches end at once; a job that has sent the settings finishes, and is recorded.
    m_station->stop(Station::StopMode::FinishSent);
    // The ones it ended tell nothing more: their rows say they were stopped, not searching.
    for (const QString &node : std::as_const(m_pending)) {
        if (!m_sent.contains(node))
            m_window->showStopped(node);
    }
    updateJobs();
}

void StationController::onResult(const QString &node, const JobResult &result)
{
    m_pending.remove(node);
    m_sent.remove(node);
    ++m_unrecorded;
    const QString status = Results::statusName(result);
    m_record->add(result, status,
                  [this, node, result, status](const QString &note, const QString &) {
                      --m_unrecorded;
                      const bool ok = result.status == JobResult::Status::Ok;
                      (ok ? m_configured : m_failed)++;
                      m_window->showReader(node, result.answer);
                      QString message = Results::messageText(result);
                      if (!note.isEmpty())
                          message += QLatin1Char(' ') + note;
                      m_window->showResult(node, status, message, ok && note.isEmpty());
                      showCounters();
                      m_window->recordChanged();
                      updateJobs();
                  });
    updateJobs();
}

void StationController::onStopped()
{
    // Every row committed before the station says it stopped (finish() waits for them).
    // Rows still waiting for a shared record that was out of reach are said, as watch says them.
    const QString waiting = m_record->finish();
    if (!waiting.isEmpty())
        m_window->statusBar()->showMessage(waiting);
    m_window->setRunning(false);
    // Not from inside the engine's own signal.
    Station *station = m_station.release();
    station->deleteLater();
    m_record.reset();
    updateJobs();
    emit sessionEnded();
}

void StationController::updateJobs()
{
    const bool busy = (m_station && m_station->busyJobs() > 0) || m_unrecorded > 0;
    m_window->setJobsRunning(busy);
}

void StationController::showCounters()
{
    const qint64 ms = std::max(m_since.isValid() ? m_since.elapsed() : 0, ShortestHourShareMs);
    m_window->setCounters(m_configured, m_failed, m_configured * 3600000.0 / double(ms));
}
