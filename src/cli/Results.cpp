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

bool succeeded(JobResult::Status s)
{
    return s == JobResult::Status::Found || s == JobResult::Status::Ok;
}

} // namespace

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
                       .arg(deviceText(r.target), comText(r.target), from, to, statusName(r.status),
                            seconds(r.elapsedMs));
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
        .arg(deviceText(r.target), comText(r.target), statusName(r.status), r.message);
}

QJsonObject writeJson(const JobResult &r)
{
    QJsonObject o;
    o[QStringLiteral("port")] = portJson(r.target);
    o[QStringLiteral("device")] = r.target.device;
    o[QStringLiteral("from_baud")] = baudJson(r.fromCode);
    o[QStringLiteral("to_baud")] = baudJson(r.toCode);
    o[QStringLiteral("status")] = statusName(r.status);
    o[QStringLiteral("message")] =
        r.status == JobResult::Status::Ok ? QStringLiteral("written and confirmed") : r.message;
    o[QStringLiteral("elapsed_ms")] = r.elapsedMs;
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

int exitStatus(const QList<JobResult> &results)
{
    int good = 0;
    int notWritten = 0;
    int serial = 0;
    for (const JobResult &r : results) {
        if (succeeded(r.status))
            ++good;
        else if (r.status == JobResult::Status::NoAck ||
                 r.status == JobResult::Status::NotConfirmed)
            ++notWritten;
        else if (r.status == JobResult::Status::SerialError)
            ++serial;
    }
    if (good > 0)
        return notWritten + serial > 0 ? ExitStatus::SomeFailed : ExitStatus::Ok;
    if (notWritten > 0)
        return ExitStatus::NotWritten;
    if (serial > 0)
        return ExitStatus::SerialError;
    return ExitStatus::NotFound;
}

} // namespace Results
