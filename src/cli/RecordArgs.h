#pragma once

#include "record/RecordTarget.h"
#include "session/RunRecord.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class CommandOptions;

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

// The record of a run of write or watch (RunRecord::open) for the options given; nullptr once
// told why, with the exit status: 2 for a bad --record, 8 when the record cannot be opened or
// made. file: the setting file's argument.
std::unique_ptr<RunRecord> openRunRecord(const RecordArgs &args, const QString &program,
                                         const QString &file, const LoadedSettings &settings,
                                         const QByteArray &command, int *status);
// RunRecord::finish(), telling the rows that still wait for the shared record.
void finishRunRecord(RunRecord &record);
