/*
 * Opens or finds readers and prints what they send, until a count, a time, a signal, lost output
 * or the loss of the last port ends it. Bytes go from a port's SerialLink to its ReadFramer, which
 * cuts them into reads; onRead decodes, checks and prints them. When a link is lost, the port is
 * either gone for good or, with --reconnect, waits until a DeviceWatch sees the device again, and
 * attach then wires up the new link. The handlers share the counters and the event loop of
 * runMonitor, and the exit status comes from the ports' outcomes.
 */
#include "cli/CliJobRunner.h"
#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/ReadFramer.h"
#include "cli/Results.h"
#include "cli/SettingFile.h"
#include "reader/Protocol.h"
#include "reader/ReceiveDecoder.h"
#include "serial/DeviceWatch.h"
#include "session/SignalWatch.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

#include <limits>
#include <memory>
#include <vector>

namespace {

// Indexed by the setting file's delimiterIndex, so the order must stay as it is; make lists the
// names in the same order.
const QByteArray DelimiterBytes[] = {"\r\n", "\r", "\n", "\t"};

// Takes one delimiter off the end. CR LF is tested first: otherwise "AB\r\n" would lose its \n and
// keep the \r. Bytes that end in no delimiter come back unchanged.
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
    // When delimited is set, the read must end with this delimiter, as its size is chopped off
    // without another look. The framer is built with the same delimiter.
    const QByteArray content = delimited ? read.chopped(delimiter.size()) : read;
    const QByteArray onRemove = expected.onRemove.toLatin1();
    // Tested before the prefix and postfix, since the characters sent on removal need not carry
    // them. An empty setting is skipped, or an empty read would count as a removal.
    if (!onRemove.isEmpty() && content == onRemove)
        return QStringLiteral("removal");
    // The faults are gathered, so one read may show several. With prefix "A", no postfix and a CR
    // LF delimiter, an undelimited "B12" is told both that its prefix is not "A" and that the
    // delimiter is absent. An empty prefix or postfix fits any read.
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

// How a port's monitoring ended, for the exit status.
using Outcome = ExitStatus::Outcome; // a mismatch counts as NotWritten

int exitStatusOf(const QList<Outcome> &outcomes)
{
    ExitStatus::Tally tally;
    for (const Outcome outcome : outcomes)
        tally.add(outcome);
    return tally.status();
}

QString where(const Target &target)
{
    return target.port.isEmpty() ? target.device
                                 : QStringLiteral("%1 (%2)").arg(target.device, target.port);
}

// One port being monitored.
struct Monitored
{
    Target target;
    int rateCode = -1;
    // Not owned through this pointer: it points to the link in own, or to one that belongs to a
    // search job.
    SerialLink *link = nullptr;
    std::unique_ptr<SerialLink> own; // opened here (not left open by a search)
    DeviceIdentity identity;         // to know it again when it comes back
    std::unique_ptr<DeviceWatch> watch;
    std::unique_ptr<ReadFramer> framer;
    ReceiveDecoder textDecoder;
    ReceiveDecoder hexDecoder;
    int mismatches = 0;
    bool waiting = false; // gone, waiting for it to come back
    bool gone = false;    // gone for good
};

} // namespace

void setupMonitor(CommandOptions &options, MonitorArgs &args)
{
    CLI::App *command = options.command();
    options.addPorts(args.port.ports,
                     "com1..com4 or a device path; may be repeated: all are monitored at once");
    options.addBauds(args.port.bauds,
                     "Rates to search at; with one rate, each given port is opened at it as it is");
    command->add_flag("--hex", args.hex, "Byte values in hex (\"30 D A \")");
    command->add_flag("--timestamps", args.timestamps, "Each read starts with the local time");
    options.expects(
        command->add_option("--expect", args.expect, "Check each read against this setting file")
            ->type_name("FILE"),
        SettingFileValue);
    options.expects(
        command->add_option("--count", args.count, "End after K reads in all")->type_name("K"),
        "a count of reads, 1 or more");
    options.expects(
        command->add_option("--duration", args.duration, "End after S seconds")->type_name("S"),
        "a time in seconds");
    command->add_flag("--reconnect", args.reconnect,
                      "When a reader goes away, wait for it to come back (at the same path or the "
                      "same USB adapter) and go on");
    command->add_flag("--json", args.port.json, "One JSON object per read per line");
    options.addVerbosity(CommandOptions::Exchanges::Yes);
}

int runMonitor(const MonitorArgs &o)
{
    const std::optional<PortArgs::Selection> checked =
        selectPorts(o.port, QStringLiteral("monitor"), true);
    if (!checked)
        return ExitStatus::Usage;
    const PortArgs::Selection &selection = *checked;
    QString why;
    if (o.count && *o.count < 1) {
        return usageError(QStringLiteral("--count: %1 is not a count of 1 or more").arg(*o.count),
                          QStringLiteral("monitor"));
    }
    // Written as a negation so that a NaN, for which the comparison is false, is refused too.
    if (o.duration && !(*o.duration > 0)) {
        return usageError(
            QStringLiteral("--duration: %1 is not a time in seconds above 0").arg(*o.duration),
            QStringLiteral("monitor"));
    }
    // A timer holds at most INT_MAX milliseconds; without --duration it runs until Ctrl+C.
    constexpr int MaxDurationS = std::numeric_limits<int>::max() / 1000;
    // 2147483647 / 1000 gives 2147483 seconds, nearly 25 days; times 1000 that still fits the
    // timer's int.
    if (o.duration && *o.duration > MaxDurationS) {
        return usageError(QStringLiteral("--duration: %1 is more than %2 seconds (leave it out to "
                                         "run until Ctrl+C)")
                              .arg(*o.duration)
                              .arg(MaxDurationS),
                          QStringLiteral("monitor"));
    }
    std::optional<LoadedSettings> expected;
    if (o.expect) {
        expected = loadSettingArgument(settingFileArgument(*o.expect), &why);
        if (!expected) {
            Console::error(why);
            return ExitStatus::BadFile;
        }
    }
    if (selection.targets.isEmpty()) {
        Console::error(QStringLiteral("--all: no serial device on this machine"));
        return ExitStatus::NotFound;
    }

    // Named ports at one rate are opened as they are; otherwise each named port is searched on
    // its own, all at once, and without a port one reader is found over COM1..COM4 as find does.
    QList<Outcome> outcomes;
    // Held by pointer, so that a Monitored keeps its address when the vector grows; the handlers
    // below hold on to that address.
    std::vector<std::unique_ptr<Monitored>> ports;
    // Declared out here because the links found by the search come from its jobs and are read from
    // until the function ends.
    std::unique_ptr<CliJobRunner> runner;
    if (selection.named && selection.rates.size() == 1) {
        for (const Target &target : std::as_const(selection.targets)) {
            auto m = std::make_unique<Monitored>();
            m->target = target;
            m->rateCode = selection.rates.first();
            m->own = std::make_unique<SerialLink>(target.device);
            // A port that cannot be opened does not stop the others, but its outcome still goes
            // into the exit status.
            if (!m->own->open(Protocol::rateText(m->rateCode).toInt())) {
                Console::error(m->own->failureText());
                outcomes << Outcome::Unusable;
                continue;
            }
            m->link = m->own.get();
            ports.push_back(std::move(m));
        }
    } else {
        runner = std::make_unique<CliJobRunner>(selection, std::nullopt);
        if (!runner->run()) {
            Console::error(QStringLiteral("interrupted; every port is closed"));
            return runner->interruptedStatus();
        }
        for (ReaderJob *job : runner->jobs()) {
            JobResult r = job->result();
            Results::abandon(r);
            // The search's link is taken over as it is, without opening the port again, and own
            // stays empty.
            if (r.status == JobResult::Status::Found && job->foundLink()) {
                auto m = std::make_unique<Monitored>();
                m->target = r.target;
                m->rateCode = r.fromCode;
                m->link = job->foundLink();
                ports.push_back(std::move(m));
            } else if (Results::isAbandoned(r)) {
                Console::error(Results::abandonedText(r));
                outcomes << Outcome::Unusable;
            } else {
                Console::error(QStringLiteral("no QK-4710 answered (%1)").arg(r.message));
                outcomes << (r.status == JobResult::Status::SerialError ? Outcome::Unusable
                                                                        : Outcome::NoReader);
            }
        }
    }
    if (ports.empty())
        return exitStatusOf(outcomes);
    // With several ports each read says where it comes from.
    const bool several = selection.named && selection.targets.size() > 1;

    QEventLoop loop;
    int signalled = 0;
    QObject::connect(SignalWatch::instance(), &SignalWatch::interrupted, &loop, [&](int number) {
        signalled = number;
        loop.quit();
    });
    QTimer duration;
    duration.setSingleShot(true);
    QObject::connect(&duration, &QTimer::timeout, &loop, &QEventLoop::quit);

    int reads = 0;
    bool ended = false; // --count reached: nothing more is shown
    // A port that is waiting keeps the loop alive, as it may come back.
    const auto endIfNoneLeft = [&] {
        for (const auto &m : ports)
            if (!m->gone)
                return;
        loop.quit();
    };
    const auto onRead = [&](Monitored &m, const QByteArray &bytes, bool delimited) {
        // quit() does not cut short the event being handled, which may still bring more reads;
        // they are dropped, so --count K shows K at most.
        if (ended)
            return;
        const QString time = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        QString text;
        m.textDecoder.decode(bytes, false, text);
        QString hex;
        m.hexDecoder.decode(bytes, true, hex);
        QString verdict;
        if (expected) {
            verdict = check(bytes, delimited, expected->settings);
            if (verdict.startsWith(QLatin1String("mismatch")))
                ++m.mismatches;
        }
        // Counted over all ports together: with --count 3, two reads from one port and one from
        // another end the run.
        ++reads;
        if (o.port.json) {
            QJsonObject j;
            j[QStringLiteral("time")] = time;
            j[QStringLiteral("port")] =
                m.target.port.isEmpty() ? QJsonValue() : QJsonValue(m.target.port);
            j[QStringLiteral("device")] = m.target.device;
            j[QStringLiteral("text")] = text;
            j[QStringLiteral("hex")] = hex;
            j[QStringLiteral("check")] = expected ? QJsonValue(verdict) : QJsonValue();
            Console::outJson(j);
        } else {
            QString line;
            if (o.timestamps)
                line += Console::timeOfDay() + QLatin1Char(' ');
            if (several)
                line += (m.target.port.isEmpty() ? m.target.device : m.target.port) +
                        QStringLiteral(": ");
            if (o.hex) {
                line += hex;
            } else {
                // The delimiter is no part of what the line shows.
                QString shownText = text;
                // What withoutDelimiter takes off is the delimiter: for "AB\r\n" it leaves 2
                // bytes, so mid(2) is "\r\n". The decoded text is tested for it again, since
                // decoding may have changed its end.
                const QString delimiter =
                    QString::fromLatin1(bytes.mid(withoutDelimiter(bytes).size()));
                if (delimited && shownText.endsWith(delimiter))
                    shownText.chop(delimiter.size());
                line += Console::escaped(shownText);
            }
            // In the mismatch case mid(10) skips "mismatch: ", which is 10 characters long, and
            // leaves the reasons.
            if (verdict == QLatin1String("removal"))
                line += QStringLiteral("  [removed]");
            else if (verdict.startsWith(QLatin1String("mismatch")))
                line += QStringLiteral("  [MISMATCH: %1]").arg(verdict.mid(10));
            Console::out(line, true);
        }
        if (o.count && reads >= *o.count) {
            ended = true;
            loop.quit();
        } else if (Console::outputFailed()) {
            loop.quit(); // nobody can read more
        }
    };

    const std::optional<QByteArray> delimiter =
        expected ? std::optional(DelimiterBytes[expected->settings.delimiterIndex]) : std::nullopt;
    // A std::function, since the handler for a returned device calls attach again for the new
    // link. The handlers refer to it, so it must last as long as the loop runs.
    std::function<void(Monitored &)> attach;
    attach = [&](Monitored &m) {
        // The handlers run after this call has returned, so they copy the pointer instead of
        // referring to the parameter.
        Monitored *p = &m;
        // Asked while the device is still there, and again after a return, when the path may be
        // another one.
        if (o.reconnect) // to know it again when it comes back
            m.identity = DeviceIdentity::of(m.link->device());
        QObject::connect(m.link, &SerialLink::received, m.framer.get(), &ReadFramer::feed);
        if (m.own) // a search's link already logs its traffic
            QObject::connect(m.link, &SerialLink::traffic, m.link,
                             [p](bool sent, const QByteArray &bytes) {
                                 Console::exchange(p->target.device, p->link->baud(), sent, bytes);
                             });
        QObject::connect(m.link, &SerialLink::lost, &loop, [&, p](const QString &reason) {
            // Flushed first, so that what came in before the loss is shown before the message
            // about it.
            p->framer->flush();
            if (!o.reconnect || !DeviceWatch::canReturn(p->target.device)) {
                Console::error(QStringLiteral("%1: the reader is gone (%2)%3")
                                   .arg(where(p->target), reason,
                                        o.reconnect ? QStringLiteral("; a pseudo-terminal's own "
                                                                     "name never comes back")
                                                    : QString()));
                p->gone = true;
                endIfNoneLeft();
                return;
            }
            Console::note(QStringLiteral("%1: lost (%2); waiting for it to come back")
                              .arg(where(p->target), reason));
            p->waiting = true;
            // Made and connected once per port. On a second loss the same watch is started again;
            // a second connection would handle each return twice.
            if (!p->watch) {
                p->watch = std::make_unique<DeviceWatch>();
                QObject::connect(
                    p->watch.get(), &DeviceWatch::appeared, &loop, [&, p](const Target &back) {
                        const QString path = back.device;
                        // Without this, a signal that comes after the port is back would replace
                        // the working link.
                        if (!p->waiting)
                            return;
                        auto link = std::make_unique<SerialLink>(path);
                        // Not there yet for opening: the watch raises it again.
                        if (!link->open(Protocol::rateText(p->rateCode).toInt()))
                            return;
                        p->watch->stop();
                        p->waiting = false;
                        // The old link's handlers on the loop are cut first, so that its end
                        // cannot be taken for a new loss. Assigning own then deletes the old link
                        // if it was opened here; one from a search stays with its job.
                        if (p->link)
                            p->link->disconnect(&loop);
                        p->own = std::move(link);
                        p->link = p->own.get();
                        Console::note(QStringLiteral("%1: back at %2").arg(where(p->target), path));
                        attach(*p);
                    });
            }
            p->watch->start(p->identity);
        });
    };
    for (const auto &m : ports) {
        m->framer = std::make_unique<ReadFramer>(delimiter);
        Monitored *p = m.get();
        QObject::connect(
            m->framer.get(), &ReadFramer::read, &loop,
            [&, p](const QByteArray &bytes, bool delimited) { onRead(*p, bytes, delimited); });
        attach(*m);
        Console::note(QStringLiteral("monitoring %1 at %2 baud; Ctrl+C ends")
                          .arg(where(m->target), Protocol::rateText(m->rateCode)));
    }

    // The time runs from here, after any search: --duration 1.5 gives 1500 ms, and less than a
    // millisecond gives 0, which ends the loop at once.
    if (o.duration)
        duration.start(int(*o.duration * 1000));
    // A signal from before the connection was made, or output already lost, might never end the
    // loop, so it is not entered then. signalled becomes 0 when the output alone was lost.
    if (SignalWatch::instance()->signalNumber() == 0 && !Console::outputFailed())
        loop.exec();
    else
        signalled = SignalWatch::instance()->signalNumber();

    int mismatches = 0;
    for (const auto &m : ports) {
        // Cut off first, so that closing the link cannot bring another read to onRead once the
        // loop has ended.
        m->framer->disconnect();
        if (m->watch)
            m->watch->stop();
        if (m->link)
            m->link->close();
        mismatches += m->mismatches;
        // A port that is away at the end counts as unusable, whatever its reads said; mismatches
        // decide the outcome of a port that is still there.
        if (m->gone || m->waiting) {
            if (m->waiting)
                Console::error(QStringLiteral("%1: did not come back").arg(where(m->target)));
            outcomes << Outcome::Unusable;
        } else {
            outcomes << (m->mismatches > 0 ? Outcome::NotWritten : Outcome::Done);
        }
    }
    Console::note(QStringLiteral("%1 %2, %3 %4")
                      .arg(reads)
                      .arg(QLatin1String(reads == 1 ? "read" : "reads"))
                      .arg(mismatches)
                      .arg(QLatin1String(mismatches == 1 ? "mismatch" : "mismatches")));
    // Without --count or --duration, Ctrl+C is the way to end; with them it cuts the run short.
    if (signalled && (o.count || o.duration) && !ended)
        return ExitStatus::signalled(signalled);
    return exitStatusOf(outcomes);
}
