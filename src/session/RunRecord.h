#pragma once

#include "engine/ReaderJob.h"
#include "reader/LoadedSettings.h"
#include "record/RecordTarget.h"
#include "record/RecordThread.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The record of one run of a station or a write: opened before any reader is touched, a row for
// each result before the result is shown. The rows are committed on a thread of their own, in
// order.
class RunRecord
{
public:
    // Why open() gave nothing, as the command line's exit statuses.
    static constexpr int BadTarget = 2; // the target cannot be read (a bad URI, a password)
    static constexpr int NotOpened = 8; // the record cannot be opened or made
    // The status of a run that did all its work but could not record a result.
    static constexpr int NotRecorded = 8;

    // Where the record goes and who is on its rows; what is not given comes from the
    // environment: QK4710_RECORD (else ~/.local/share/qk4710/record.sqlite), QK4710_STATION
    // (else the host name), QK4710_OPERATOR (else the login name), QK4710_BATCH (else none).
    struct Who
    {
        std::optional<QString> record; // a file (SQLite), "off", or a postgresql:// URI
        std::optional<QString> station;
        std::optional<QString> operatorName;
        std::optional<QString> batch;
    };

    // nullptr with why and the status (BadTarget, NotOpened). program: "qk4710 watch",
    // "qk4710-station"; file: the setting file's name as shown.
    static std::unique_ptr<RunRecord> open(const Who &who, const QString &program,
                                           const QString &file, const LoadedSettings &settings,
                                           const QByteArray &command, QString *why, int *status);

    // As open(), with the record opened on its own thread: nullptr at once for a target that
    // cannot be read (BadTarget), else opened is called on this thread once it is open (why
    // empty) or cannot be (why; the status would be NotOpened). Nothing is called once the
    // RunRecord is gone; nothing else may be asked of it before.
    using Opened = std::function<void(const QString &why)>;
    static std::unique_ptr<RunRecord> openLater(const Who &who, const QString &program,
                                                const QString &file, const LoadedSettings &settings,
                                                const QByteArray &command, Opened opened,
                                                QString *why, int *status);

    // Results are not kept (--record off).
    bool isOff() const { return m_off; }
    // What every row of the run has: station, operator, batch, program, version, file, ...
    const RecordRow &base() const { return m_base; }

    // The row of a result; then, once it is committed, told: note is empty when it is on
    // record (or kept for the shared record), else the words for its line ("(not recorded: the
    // disk is full)"), and why is the reason alone.
    using Told = std::function<void(const QString &note, const QString &why)>;
    void add(const JobResult &result, const QString &status, Told told);
    // Until every row is committed and told.
    void drain() { m_thread.drain(); }
    // How often a station forwards what waits for a shared record that was out of reach.
    static constexpr int StationForwardMs = 30000;
    // Forwards what waits for a shared record that was out of reach, this often.
    void forwardEvery(int intervalMs) { m_thread.forwardEvery(intervalMs); }
    // A result was not recorded.
    bool anyNotRecorded() const { return m_failed; }
    // The run's exit status: 8 for one that would have been 0 with a result not recorded.
    int status(int status) const;
    // At the end of the run: every row committed; the words for rows that still wait for the
    // shared record, or empty.
    QString finish();

private:
    static std::unique_ptr<RunRecord> prepare(const Who &who, const QString &program,
                                              const QString &file, const LoadedSettings &settings,
                                              const QByteArray &command, QString *why, int *status);
    QString notOpened(const QString &why) const; // the words of a record that did not open

    RecordThread m_thread;
    RecordTarget m_target;
    RecordRow m_base; // what every row of the run shares
    bool m_failed = false;
    bool m_off = false;
};
