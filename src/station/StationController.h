#pragma once

#include "reader/LoadedSettings.h"
#include "station/StationOptions.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class RecordReader;
class RunRecord;
class Station;
class StationWindow;
struct JobResult;
struct Target;

// Drives the station engine for the window: what the operator chooses starts and stops it, and
// what it does is shown. A result is shown only once its row is committed.
class StationController : public QObject
{
    Q_OBJECT
public:
    StationController(StationWindow *window, const StationOptions &options,
                      QObject *parent = nullptr);
    ~StationController() override;

    // The setting file: shown in words, or refused with the command line's message.
    bool loadFile(const QString &path);
    // The session's engine while one runs (also while it stops), else nullptr.
    Station *station() const { return m_station.get(); }
    RunRecord *record() const { return m_record.get(); }

signals:
    // A session ended: every job done, every row committed.
    void sessionEnded();

private:
    void start();
    void refuseStart(const QString &why);
    void opened(const QString &why);
    void startStation();
    void stop();
    void onResult(const QString &node, const JobResult &result);
    void onStopped();
    void updateJobs();
    void showCounters();
    void openRecordView();
    QList<Target> watchedPaths() const;

    StationWindow *m_window;
    StationOptions m_options;
    std::optional<LoadedSettings> m_loaded;
    QString m_file; // its path
    QByteArray m_command;
    std::unique_ptr<Station> m_station;
    std::unique_ptr<RunRecord> m_opening; // the session's record while it opens
    bool m_cancelled = false;             // Stop came while it opened
    std::unique_ptr<RunRecord> m_record;
    std::unique_ptr<RecordReader> m_reader; // the record as the chart and the Record tab read it
    QSet<QString> m_pending;                // devices seen whose job has no result yet
    QSet<QString> m_sent;                   // of those, the ones whose settings went out
    QElapsedTimer m_since;                  // the session's start, for the rate per hour
    int m_configured = 0;
    int m_failed = 0;
    int m_unrecorded = 0; // results whose rows are not committed yet
};
