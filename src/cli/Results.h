#pragma once

#include "cli/ExitStatus.h"
#include "engine/ReaderJob.h"
#include "engine/ResultWords.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// How the command line tells results: find's lines, JSON objects and the exit status of many
// ports; the status words and a write's line are the layer's (engine/ResultWords.h).
namespace Results {

// "/dev/pts/4  COM3  1200  found  "QK4710 V1.3"", or the reason none answered.
QString findLine(const JobResult &result);
// A write's result; find's, with its status, and the reader found (found is that part alone).
QJsonObject writeJson(const JobResult &result);
QJsonObject findResultJson(const JobResult &result);
QJsonObject findJson(const JobResult &result);
// A port's value for JSON: its COM name or null.
QJsonValue portJson(const Target &target);
// Whether a result counts in "N of M" and in the exit status: a port the user named always
// does, abandoned too; one that --all or watch only looked at not when it held no reader.
bool counts(const JobResult &result);
ExitStatus::Outcome outcome(const JobResult &result);
// The exit status over the results that count (ExitStatus::Tally).
int exitStatus(const QList<JobResult> &results);

} // namespace Results
