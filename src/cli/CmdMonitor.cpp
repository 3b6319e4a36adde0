#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/JobRunner.h"
#include "cli/ReadFramer.h"
#include "cli/Results.h"
#include "cli/SettingFile.h"
#include "cli/SignalWatch.h"
#include "reader/Protocol.h"
#include "reader/ReceiveDecoder.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

#include <limits>
#include <memory>

namespace {

const QByteArray DelimiterBytes[] = {"\r\n", "\r", "\n", "\t"};

QByteArray withoutDelimiter(QByteArray bytes)
{
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    else if (bytes.endsWith('\r') || bytes.endsWith('\n') || bytes.endsWith('\t'))
        bytes.chop(1);
    return bytes;
}

QString shown(const QByteArray &bytes)
{
    return QLatin1Char('"') + escapeField(QString::fromLatin1(bytes)) + QLatin1Char('"');
}

// What a read says against the setting file: "ok", "removal" or "mismatch: why".
QString check(const QByteArray &read, bool delimited, const SetFile::Decoded &expected)
{
    const QByteArray delimiter = DelimiterBytes[expected.delimiterIndex];
    const QByteArray content = delimited ? read.chopped(delimiter.size()) : read;
    const QByteArray onRemove = expected.onRemove.toLatin1();
    if (!onRemove.isEmpty() && content == onRemove)
        return QStringLiteral("removal");
    QStringList wrong;
    const QByteArray prefix = expected.prefix.toLatin1();
    const QByteArray postfix = expected.postfix.toLatin1();
    if (!content.startsWith(prefix))
        wrong << QStringLiteral("prefix is not %1").arg(shown(prefix));
    if (!content.endsWith(postfix))
        wrong << QStringLiteral("postfix is not %1").arg(shown(postfix));
    if (!delimited)
        wrong << QStringLiteral("no delimiter %1").arg(shown(delimiter));
    if (wrong.isEmpty())
        return QStringLiteral("ok");
    return QStringLiteral("mismatch: ") + wrong.join(QStringLiteral(", "));
}

} // namespace

int runMonitor(const MonitorOptions &o)
{
    PortArgs::Selection selection;
    QString why;
    if (!PortArgs::select(o.port.ports, o.port.bauds, o.port.all, &selection, &why)) {
        Console::error(why);
        return ExitStatus::Usage;
    }
    if (o.count && *o.count < 1) {
        Console::error(QStringLiteral("--count: %1 is not a count of 1 or more").arg(*o.count));
        return ExitStatus::Usage;
    }
    if (o.duration && !(*o.duration > 0)) {
        Console::error(
            QStringLiteral("--duration: %1 is not a time in seconds above 0").arg(*o.duration));
        return ExitStatus::Usage;
    }
    // A timer holds at most INT_MAX milliseconds; without --duration it runs until Ctrl+C.
    constexpr int MaxDurationS = std::numeric_limits<int>::max() / 1000;
    if (o.duration && *o.duration > MaxDurationS) {
        Console::error(QStringLiteral("--duration: %1 is more than %2 seconds (leave it out to "
                                      "run until Ctrl+C)")
                           .arg(*o.duration)
                           .arg(MaxDurationS));
        return ExitStatus::Usage;
    }
    std::optional<LoadedSettings> expected;
    if (!o.expect.isEmpty()) {
        expected = loadSettingFile(o.expect, &why);
        if (!expected) {
            Console::error(why);
            return ExitStatus::BadFile;
        }
    }
    if (selection.targets.isEmpty()) {
        Console::error(QStringLiteral("--all: no serial device on this machine"));
        return ExitStatus::NotFound;
    }

    // One reader: the given port at the given rate as it is, otherwise found as find does.
    std::unique_ptr<JobRunner> runner;
    std::unique_ptr<SerialLink> direct;
    SerialLink *link = nullptr;
    Target target;
    int rateCode = -1;
    if (selection.targets.size() == 1 && o.port.ports.size() == 1 && o.port.bauds.size() == 1) {
        target = selection.targets.first();
        rateCode = selection.rates.first();
        direct = std::make_unique<SerialLink>(target.device);
        if (!direct->open(Protocol::rateText(rateCode).toInt())) {
            Console::error(direct->failureText());
            return ExitStatus::SerialError;
        }
        link = direct.get();
        QObject::connect(link, &SerialLink::traffic, [&](bool sent, const QByteArray &bytes) {
            Console::exchange(target.device, link->baud(), sent, bytes);
        });
    } else {
        selection.named = false; // one reader: the utility's order over the given ports
        runner = std::make_unique<JobRunner>(selection, std::nullopt);
        if (!runner->run()) {
            Console::error(QStringLiteral("interrupted; every port is closed"));
            return ExitStatus::Interrupted;
        }
        ReaderJob *job = runner->jobs().first();
        const JobResult &r = job->result();
        if (r.status != JobResult::Status::Found || !job->foundLink()) {
            Console::error(QStringLiteral("no QK-4710 answered (%1)").arg(r.message));
            return ExitStatus::NotFound;
        }
        link = job->foundLink();
        target = r.target;
        rateCode = r.fromCode;
    }
    Console::note(
        QStringLiteral("monitoring %1%2 at %3 baud; Ctrl+C ends")
            .arg(target.device,
                 target.port.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(target.port),
                 Protocol::rateText(rateCode)));

    QEventLoop loop;
    QObject::connect(SignalWatch::instance(), &SignalWatch::interrupted, &loop, &QEventLoop::quit);
    QTimer duration;
    duration.setSingleShot(true);
    QObject::connect(&duration, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (o.duration)
        duration.start(int(*o.duration * 1000));

    ReadFramer framer(expected ? std::optional(DelimiterBytes[expected->settings.delimiterIndex])
                               : std::nullopt);
    ReceiveDecoder textDecoder;
    ReceiveDecoder hexDecoder;
    int reads = 0;
    int mismatches = 0;
    bool lost = false;
    QObject::connect(link, &SerialLink::received, &framer, &ReadFramer::feed);
    QObject::connect(link, &SerialLink::lost, &loop, [&](const QString &reason) {
        Console::error(QStringLiteral("%1: the reader is gone (%2)").arg(target.device, reason));
        lost = true;
        loop.quit();
    });
    QObject::connect(
        &framer, &ReadFramer::read, &loop, [&](const QByteArray &bytes, bool delimited) {
            const QString time = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
            QString text;
            textDecoder.decode(bytes, false, text);
            QString hex;
            hexDecoder.decode(bytes, true, hex);
            QString verdict;
            if (expected) {
                verdict = check(bytes, delimited, expected->settings);
                if (verdict.startsWith(QLatin1String("mismatch")))
                    ++mismatches;
            }
            ++reads;
            if (o.port.json) {
                QJsonObject j;
                j[QStringLiteral("time")] = time;
                j[QStringLiteral("text")] = text;
                j[QStringLiteral("hex")] = hex;
                j[QStringLiteral("check")] = expected ? QJsonValue(verdict) : QJsonValue();
                Console::outJson(j);
            } else {
                QString line;
                if (o.timestamps)
                    line += Console::timeOfDay() + QLatin1Char(' ');
                if (o.hex) {
                    line += hex;
                } else {
                    // The delimiter is no part of what the line shows.
                    QString shownText = text;
                    const QString delimiter =
                        QString::fromLatin1(bytes.mid(withoutDelimiter(bytes).size()));
                    if (delimited && shownText.endsWith(delimiter))
                        shownText.chop(delimiter.size());
                    line += shownText;
                }
                if (verdict == QLatin1String("removal"))
                    line += QStringLiteral("  [removed]");
                else if (verdict.startsWith(QLatin1String("mismatch")))
                    line += QStringLiteral("  [MISMATCH: %1]").arg(verdict.mid(10));
                Console::out(line, true);
            }
            if ((o.count && reads >= *o.count) || Console::outputFailed())
                loop.quit(); // enough, or nobody can read more
        });
    if (SignalWatch::instance()->signalNumber() == 0 && !Console::outputFailed())
        loop.exec();
    framer.disconnect();
    link->close();

    Console::note(QStringLiteral("%1 %2, %3 %4")
                      .arg(reads)
                      .arg(QLatin1String(reads == 1 ? "read" : "reads"))
                      .arg(mismatches)
                      .arg(QLatin1String(mismatches == 1 ? "mismatch" : "mismatches")));
    if (lost)
        return ExitStatus::SerialError;
    return mismatches > 0 ? ExitStatus::NotWritten : ExitStatus::Ok;
}
