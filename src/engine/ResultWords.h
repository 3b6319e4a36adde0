#pragma once

#include "engine/ReaderJob.h"

#include <QString>

// A result in the words every face of the reader layer shows: the status word, the message,
// the line of a write.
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
// What the result says beside its word: the reason, or how it was confirmed; "written and
// confirmed" for an ok that says nothing more.
QString messageText(const JobResult &result);
// "/dev/ttyUSB3  COM-  1200 -> 19200  ok  2.41 s", then "after 2 attempts" when it took more
// than one, and the reason or how it was confirmed.
QString writeLine(const JobResult &result);
// The device for a line: its path, or "-" for a COM number that maps to none.
QString deviceText(const Target &target);
// The port for a line: its COM name, or "COM-" for a device that is none.
QString comText(const Target &target);

} // namespace Results
