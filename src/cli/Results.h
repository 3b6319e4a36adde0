#pragma once

#include "engine/ReaderJob.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// How results are told: status words, lines, JSON objects and the exit status of many ports.
namespace Results {

QString statusName(JobResult::Status status); // "ok", "not-found", "no-ack", ...
// "/dev/ttyUSB3  COM-  1200 -> 19200  ok  2.41 s", with the reason after a failure.
QString writeLine(const JobResult &result);
// "/dev/pts/4  COM3  1200  found  "QK4710 V1.3"", or the reason none answered.
QString findLine(const JobResult &result);
QJsonObject writeJson(const JobResult &result);
QJsonObject findJson(const JobResult &result);
// The device for a line: its path, or "-" for a COM number that maps to none.
QString deviceText(const Target &target);
// A port's value for JSON: its COM name or null.
QJsonValue portJson(const Target &target);
// Exit status over the ports: success (Found or Ok) on all that have a reader -> 0, no reader
// anywhere -> 1, mixed -> 6, none succeeded -> 4 (not written) or 5 (serial).
int exitStatus(const QList<JobResult> &results);

} // namespace Results
