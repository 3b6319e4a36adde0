#pragma once

#include "engine/ReaderJob.h"
#include "record/RecordThread.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CommandOptions;
struct LoadedSettings;

// --record, --station, --operator and --batch of write and watch, as CLI11 binds them.
struct RecordArgs
{
    std::optional<std::string> record;
    std::optional<std::string> station;
    std::optional<std::string> operatorName;
    std::optional<std::string> batch;
};
void addRecordOptions(CommandOptions &options, RecordArgs &args);

// The record as write, watch and record read it: --record, else QK4710_RECORD, else the
// default file. std::nullopt once a bad one is told (exit status 2).
std::optional<RecordTarget> recordTarget(const std::optional<std::string> &option);

// The record of one run of write or watch: opened before any reader is touched, a row for each
// result before its line is printed. The rows are committed on a thread of their own, in order.
class RunRecord
{
public:
    // nullptr once told why, with the exit status: 2 for a bad --record, 8 when the record
    // cannot be opened or made.
    static std::unique_ptr<RunRecord> open(const RecordArgs &args, const QString &program,
                                           const QString &file, const LoadedSettings &settings,
                                           const QByteArray &command, int *status);

    // The row of a result; then, once it is committed, told: note is empty when it is on
    // record (or kept for the shared record), else the words for its line ("(not recorded: the
    // disk is full)"), and why is the reason alone, for JSON.
    using Told = std::function<void(const QString &note, const QString &why)>;
    void add(const JobResult &result, const QString &status, Told told);
    // Until every row is committed and told.
    void drain() { m_thread.drain(); }
    void forwardEvery(int intervalMs) { m_thread.forwardEvery(intervalMs); }
    // The run's exit status: 8 for one that would have been 0 with a result not recorded.
    int status(int status) const;
    // At the end of the run: the rows that wait for the shared record, once.
    void finish();

private:
    RecordThread m_thread;
    RecordRow m_base; // what every row of the run shares
    bool m_failed = false;
};
