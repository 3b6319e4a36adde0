/*
 * Turns a JobResult into find's line, into JSON objects and into its share of the exit status. For
 * the status, counts() first decides whether a port takes part, outcome() then sorts it into one
 * of the tally's kinds, and ExitStatus::Tally applies the rule. The JSON builders share portJson()
 * and baudJson(), which give null for an unknown port or rate so that the key is still there.
 */
#include "cli/Results.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "reader/Protocol.h"

#include <QJsonValue>

namespace Results {

namespace {

QJsonValue baudJson(int code)
{
    // A negative code means that no rate is known. Otherwise the rate's text is converted, so that
    // JSON carries a number and not a string.
    return code >= 0 ? QJsonValue(Protocol::rateText(code).toInt()) : QJsonValue(QJsonValue::Null);
}

} // namespace

QJsonValue portJson(const Target &target)
{
    return target.port.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(target.port);
}

QString findLine(const JobResult &r)
{
    if (r.status == JobResult::Status::Found)
        return QStringLiteral("%1  %2  %3  found  \"%4\"")
            .arg(deviceText(r.target), comText(r.target), Protocol::rateText(r.fromCode),
                 Console::escaped(r.answer));
    return QStringLiteral("%1  %2  -  %3  %4")
        .arg(deviceText(r.target), comText(r.target), statusName(r), r.message);
}

QJsonObject writeJson(const JobResult &r)
{
    QJsonObject o;
    o[QStringLiteral("port")] = portJson(r.target);
    o[QStringLiteral("device")] = r.target.device;
    o[QStringLiteral("from_baud")] = baudJson(r.fromCode);
    o[QStringLiteral("to_baud")] = baudJson(r.toCode);
    o[QStringLiteral("status")] = statusName(r);
    o[QStringLiteral("message")] = messageText(r);
    o[QStringLiteral("elapsed_ms")] = r.elapsedMs;
    o[QStringLiteral("attempts")] = r.attempts;
    o[QStringLiteral("search_attempts")] = r.searchAttempts;
    return o;
}

QJsonObject findJson(const JobResult &r)
{
    QJsonObject o;
    o[QStringLiteral("port")] = portJson(r.target);
    o[QStringLiteral("device")] = r.target.device;
    o[QStringLiteral("baud")] = baudJson(r.fromCode);
    o[QStringLiteral("answer")] = r.answer;
    return o;
}

QJsonObject findResultJson(const JobResult &r)
{
    // Built on findJson(), so a key added there appears in both objects.
    QJsonObject o = findJson(r);
    o[QStringLiteral("status")] = statusName(r);
    o[QStringLiteral("message")] = r.message;
    o[QStringLiteral("elapsed_ms")] = r.elapsedMs;
    o[QStringLiteral("attempts")] = r.attempts;
    o[QStringLiteral("search_attempts")] = r.searchAttempts;
    return o;
}

bool counts(const JobResult &r)
{
    // A cancelled port takes part only if it was both named and abandoned; any other cancelled one
    // leaves the tally untouched.
    if (r.status == JobResult::Status::Cancelled)
        return r.named && isAbandoned(r);
    return r.named || r.status != JobResult::Status::NotFound;
}

ExitStatus::Outcome outcome(const JobResult &r)
{
    switch (r.status) {
    case JobResult::Status::Found:
    case JobResult::Status::Ok:
        return ExitStatus::Outcome::Done;
    case JobResult::Status::NoAck:
    case JobResult::Status::NotConfirmed:
        return ExitStatus::Outcome::NotWritten;
    case JobResult::Status::SerialError:
    // From exitStatus(), a cancelled result gets here only if counts() let it through, that is, as
    // a named and abandoned port.
    case JobResult::Status::Cancelled:
        return ExitStatus::Outcome::Unusable;
    case JobResult::Status::NotFound:
        break;
    }
    return ExitStatus::Outcome::NoReader;
}

int exitStatus(const QList<JobResult> &results)
{
    // With an Ok, a NoAck and an unnamed NotFound, the last is skipped, done and notWritten are 1
    // each, and the status is 6. If no result counts, the tally stays at zero and the status is 1.
    ExitStatus::Tally tally;
    for (const JobResult &r : results)
        if (counts(r))
            tally.add(outcome(r));
    return tally.status();
}

} // namespace Results
