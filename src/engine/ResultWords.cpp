#include "engine/ResultWords.h"

#include "reader/Protocol.h"

namespace Results {

namespace {

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 2) + QStringLiteral(" s");
}

const QString AbandonedMessage = QStringLiteral("the output could not be written");

} // namespace

QString comText(const Target &target)
{
    return target.port.isEmpty() ? QStringLiteral("COM-") : target.port;
}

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

QString messageText(const JobResult &r)
{
    return r.status == JobResult::Status::Ok && r.message.isEmpty()
               ? QStringLiteral("written and confirmed")
               : r.message;
}

QString deviceText(const Target &target)
{
    return target.device.isEmpty() ? QStringLiteral("-") : target.device;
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

} // namespace Results
