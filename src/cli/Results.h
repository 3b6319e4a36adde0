#pragma once

#include "cli/ExitStatus.h"
#include "engine/ReaderJob.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// How results are told: status words, lines, JSON objects and the exit status of many ports.
namespace Results {

QString statusName(JobResult::Status status); // "ok", "not-found", "no-ack", ...
// A result's status word: "abandoned" for a search the lost output stopped.
QString statusName(const JobResult &result);
// A job cancelled in a run that was not interrupted was stopped because the output could not
// be written (JobRunner::stopSearches): abandon() gives its result the words for that, from
// which isAbandoned() knows it. Anything else is left as it is.
void abandon(JobResult &result);
bool isAbandoned(const JobResult &result);
// "COM2 /dev/ttyUSB1: abandoned: the output could not be written".
QString abandonedText(const JobResult &result);
// "/dev/ttyUSB3  COM-  1200 -> 19200  ok  2.41 s", then "after 2 attempts" when it took more
// than one, and the reason or how it was confirmed.
QString writeLine(const JobResult &result);
// "/dev/pts/4  COM3  1200  found  "QK4710 V1.3"", or the reason none answered.
QString findLine(const JobResult &result);
// A write's result; find's, with its status, and the reader found (found is that part alone).
QJsonObject writeJson(const JobResult &result);
QJsonObject findResultJson(const JobResult &result);
QJsonObject findJson(const JobResult &result);
// The device for a line: its path, or "-" for a COM number that maps to none.
QString deviceText(const Target &target);
// A port's value for JSON: its COM name or null.
QJsonValue portJson(const Target &target);
// Whether a result counts in "N of M" and in the exit status: a port the user named always
// does, abandoned too; one that --all or watch only looked at not when it held no reader.
bool counts(const JobResult &result);
ExitStatus::Outcome outcome(const JobResult &result);
// The exit status over the results that count (ExitStatus::Tally).
int exitStatus(const QList<JobResult> &results);

} // namespace Results
