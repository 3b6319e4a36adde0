#include "cli/Results.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "reader/Protocol.h"

#include <QJsonValue>

namespace Results {

namespace {

QString comText(const Target &target)
{
    return target.port.isEmpty() ? QStringLiteral("COM-") : target.port;
}

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 2) + QStringLiteral(" s");
}

QJsonValue baudJson(int code)
{
    return code >= 0 ? QJsonValue(Protocol::rateText(code).toInt()) : QJsonValue(QJsonValue::Null);
}

const QString AbandonedMessage = QStringLiteral("the output could not be written");

} // namespace

void abandon(JobResult &r)
{
    if (r.status != JobResult::Status::Cancelled)
        return;
    r.message = AbandonedMessage;
    // The search of a retry: the write before it failed, and its settings went out.
    if (r.attempts > 1)
        r.message += QStringLiteral(", before the retry of a write that failed");
}

bool isAbandoned(const JobResult &r)
{
    return r.status == JobResult::Status::Cancelled && r.message.startsWith(AbandonedMessage);
}

QString abandonedText(const JobResult &r)
{
    return QStringLiteral("%1: abandoned: %2").arg(r.target.name(), r.message);
}

QString statusName(const JobResult &r)
{
    return isAbandoned(r) ? QStringLiteral("abandoned") : statusName(r.status);
}

QString statusName(JobResult::Status status)
{
    switch (status) {
    case JobResult::Status::Found:
        return QStringLiteral("found");
    case JobResult::Status::Ok:
        return QStringLiteral("ok");
    case JobResult::Status::NotFound:
        return QStringLiteral("not-found");
    case JobResult::Status::NoAck:
        return QStringLiteral("no-ack");
    case JobResult::Status::NotConfirmed:
        return QStringLiteral("not-confirmed");
    case JobResult::Status::SerialError:
        return QStringLiteral("serial-error");
    case JobResult::Status::Cancelled:
        break;
    }
    return QStringLiteral("interrupted");
}

QString deviceText(const Target &target)
{
    return target.device.isEmpty() ? QStringLiteral("-") : target.device;
}

QJsonValue portJson(const Target &target)
{
    return target.port.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(target.port);
}

QString writeLine(const JobResult &r)
{
    const QString from = r.fromCode >= 0 ? Protocol::rateText(r.fromCode) : QStringLiteral("-");
    const QString to = r.toCode >= 0 ? Protocol::rateText(r.toCode) : QStringLiteral("-");
    QString line = QStringLiteral("%1  %2  %3 -> %4  %5  %6")
                       .arg(deviceText(r.target), comText(r.target), from, to, statusName(r),
                            seconds(r.elapsedMs));
    if (r.attempts > 1)
        line += QStringLiteral("  after %1 attempts").arg(r.attempts);
    if (!r.message.isEmpty())
        line += QStringLiteral("  ") + r.message;
    return line;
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
    o[QStringLiteral("message")] = r.status == JobResult::Status::Ok && r.message.isEmpty()
                                       ? QStringLiteral("written and confirmed")
                                       : r.message;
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
    case JobResult::Status::Cancelled:
        return ExitStatus::Outcome::Unusable;
    case JobResult::Status::NotFound:
        break;
    }
    return ExitStatus::Outcome::NoReader;
}

int exitStatus(const QList<JobResult> &results)
{
    ExitStatus::Tally tally;
    for (const JobResult &r : results)
        if (counts(r))
            tally.add(outcome(r));
    return tally.status();
}

} // namespace Results
