#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/PortArgs.h"
#include "cli/Results.h"
#include "cli/SettingFile.h"
#include "cli/SignalWatch.h"
#include "reader/CommandText.h"
#include "reader/Protocol.h"
#include "reader/SearchOrder.h"
#include "reader/SettingsDraft.h"
#include "serial/ComPortMap.h"
#include "serial/DeviceWatch.h"

#include <QEventLoop>
#include <QHash>
#include <QJsonObject>

#include <functional>

namespace {

// One watched device (one device node, whatever paths lead to it): its job while one runs, and
// whether it came back meanwhile.
struct Station
{
    Target target; // the path it came under last
    ReaderJob *job = nullptr;
    bool present = false;
    bool again = false; // unplugged and plugged in while its job ran
};

// One device's failures over the session: told once, with a count, however often it failed.
struct Failures
{
    QStringList paths;
    int count = 0;
    JobResult last;
    bool sameReason = true;
};

const QString CutAfterSending =
    QStringLiteral("interrupted after the settings were sent: they may have been taken");

QString failuresText(const Failures &f)
{
    QString text = QStringLiteral("%1 (%2%3: %4)")
                       .arg(f.paths.join(QStringLiteral(", ")),
                            f.sameReason ? QString() : QStringLiteral("last "),
                            Results::statusName(f.last.status), f.last.message);
    if (f.count > 1)
        text += QStringLiteral(" %1 times").arg(f.count);
    return text;
}

constexpr int RecordForwardMs = 30000;

// On record first, then its line.
void reportResult(RunRecord &record, const JobResult &r, bool json)
{
    record.add(r, Results::statusName(r.status),
               [r, json](const QString &note, const QString &why) {
                   if (json) {
                       QJsonObject o = Results::writeJson(r);
                       if (!why.isEmpty())
                           o[QStringLiteral("not_recorded")] = why;
                       Console::outJson(o);
                   } else {
                       Console::out(Results::writeLine(r) +
                                        (note.isEmpty() ? QString() : QStringLiteral("  ") + note),
                                    r.status != JobResult::Status::Ok || !note.isEmpty());
                   }
               });
}

} // namespace

void setupWatch(CommandOptions &options, WatchArgs &args)
{
    CLI::App *command = options.command();
    options.expects(
        command->add_option("FILE", args.file, "The setting file (.set) to write")->required(),
        "a setting file (.set)");
    options.addPorts(args.ports, ManyPortsHelp);
    command->add_flag("--json", args.json, "One JSON object per result per line");
    addRecordOptions(options, args.record);
    options.addVerbosity(CommandOptions::Exchanges::Yes);
}

int runWatch(const WatchArgs &args)
{
    const QString file = settingFileArgument(args.file);
    QString why;
    QList<Target> paths;
    for (const QString &text : argumentTexts(args.ports)) {
        const std::optional<Target> target = PortArgs::parsePort(text, &why);
        if (!target) {
            Console::error(why);
            return ExitStatus::Usage;
        }
        // Named twice is watched once; two names of one device are known as one at each look.
        if (!paths.contains(*target))
            paths << *target;
    }
    const std::optional<LoadedSettings> loaded = loadSettingFile(file, &why);
    if (!loaded) {
        Console::error(why);
        return ExitStatus::BadFile;
    }
    SettingsDraft draft;
    draft.apply(loaded->settings);
    const QByteArray command = CommandBytes(draft.confirm());
    // Before any reader is touched: a record that cannot take the results sends nothing.
    int refused = 0;
    const std::unique_ptr<RunRecord> record = RunRecord::open(
        args.record, QStringLiteral("qk4710 watch"), file, *loaded, command, &refused);
    if (!record)
        return refused;
    // A shared record that was out of reach gets what waits for it while the station works.
    record->forwardEvery(RecordForwardMs);

    // Without ports: the COM numbers mapped through QK4710_COM<n>, and every USB or ACM adapter.
    const bool adapters = paths.isEmpty();
    if (adapters) {
        for (int n = 1; n <= Protocol::PortCount; ++n) {
            if (ComPortMap::isNamed(n))
                paths << Target{QStringLiteral("COM%1").arg(n), ComPortMap::namedDevice(n)};
        }
    }

    ReaderJob::Options options;
    options.rates = SearchOrder::searchRates();
    options.command = command;
    options.giveUpUnavailable = true;
    options.named = true;

    QEventLoop loop;
    QHash<QString, Station> stations; // by device node
    QList<JobResult> results;
    QStringList failedNodes; // in the order they first failed
    QHash<QString, Failures> failures;
    std::function<void(const QString &)> startJob = [&](const QString &node) {
        Station &station = stations[node];
        const Target target = station.target;
        // The node the path leads to now, opened at every attempt: a link made to lead
        // elsewhere meanwhile cannot bring this job to another device.
        options.targets = {Target{target.port, PortArgs::identity(target.device)}};
        station.job = new ReaderJob(options, &loop);
        station.again = false;
        ReaderJob *job = station.job;
        QObject::connect(job, &ReaderJob::traffic, &loop,
                         [target](const Target &, qint32 baud, bool sent, const QByteArray &bytes) {
                             Console::exchange(target.device, baud, sent, bytes);
                         });
        // Why a device is not taken for the reader, with -v, as find and write say it.
        QObject::connect(
            job, &ReaderJob::note, &loop,
            [target](const Target &, qint32 baud, const QString &text) {
                Console::verbose(
                    QStringLiteral("%1 at %2: %3").arg(target.device).arg(baud).arg(text));
            });
        QObject::connect(job, &ReaderJob::finished, &loop, [&, job, target, node] {
            JobResult r = job->result();
            if (r.status == JobResult::Status::Cancelled)
                return;
            r.target = target; // as watched
            results << r;
            reportResult(*record, r, args.json);
            if (r.status != JobResult::Status::Ok) {
                if (Console::stderrIsTerminal())
                    Console::errRaw("\a"); // the bench hears a failure
                if (!failures.contains(node))
                    failedNodes << node;
                Failures &f = failures[node];
                if (!f.paths.contains(target.device))
                    f.paths << target.device;
                if (f.count > 0 && (f.last.status != r.status || f.last.message != r.message))
                    f.sameReason = false;
                ++f.count;
                f.last = r;
            }
            Station &station = stations[node];
            station.job = nullptr;
            job->deleteLater();
            if (station.again && station.present)
                QMetaObject::invokeMethod(
                    &loop, [&, node] { startJob(node); }, Qt::QueuedConnection);
        });
        job->start();
    };

    DeviceWatch watch;
    QStringList nodes; // every device seen, in the order it came
    QObject::connect(&watch, &DeviceWatch::appeared, &loop,
                     [&](const Target &target, const QString &node) {
                         if (!nodes.contains(node))
                             nodes << node;
                         Station &station = stations[node];
                         station.target = target;
                         station.present = true;
                         if (station.job)
                             station.again = true; // configured once its job has ended
                         else
                             startJob(node);
                     });
    QObject::connect(&watch, &DeviceWatch::vanished, &loop,
                     [&](const QString &node) { stations[node].present = false; });
    QObject::connect(SignalWatch::instance(), &SignalWatch::interrupted, &loop, &QEventLoop::quit);

    QStringList names;
    for (const Target &target : std::as_const(paths))
        names << target.device;
    if (adapters)
        names << QStringLiteral("USB and ACM adapters");
    Console::note(QStringLiteral("watching %1 for readers; Ctrl+C ends")
                      .arg(names.join(QStringLiteral(", "))));
    watch.start(paths, adapters);
    if (SignalWatch::instance()->signalNumber() == 0)
        loop.exec();
    watch.stop();
    // Cut: a job whose settings went out may have changed its reader; a search is only stopped.
    QList<JobResult> cut;
    int searches = 0;
    for (const QString &node : std::as_const(nodes)) {
        ReaderJob *job = stations[node].job;
        if (!job)
            continue;
        const bool sent = job->settingsSent(); // taken or not, nobody knows yet
        job->cancel();
        if (!sent) {
            ++searches;
            continue;
        }
        JobResult r = job->result();
        r.target = stations[node].target;
        r.message = CutAfterSending;
        cut << r;
        reportResult(*record, r, args.json);
    }
    record->drain(); // every line out before the summary

    int ok = 0;
    for (const JobResult &r : std::as_const(results))
        ok += r.status == JobResult::Status::Ok ? 1 : 0;
    QStringList failed;
    for (const QString &node : std::as_const(failedNodes))
        failed << failuresText(failures[node]);
    QString summary =
        QStringLiteral("session: %1 configured, %2 failed").arg(ok).arg(results.size() - ok);
    if (!failed.isEmpty())
        summary += QStringLiteral(": ") + failed.join(QStringLiteral("; "));
    for (const JobResult &r : std::as_const(cut))
        summary += QStringLiteral("; %1 (%2)").arg(r.target.device, r.message);
    if (searches > 0)
        summary += searches == 1 ? QStringLiteral("; 1 search cancelled")
                                 : QStringLiteral("; %1 searches cancelled").arg(searches);
    Console::note(summary);
    record->finish();
    // Work cut short ends as the signal does (128 + its number); Ctrl+C between readers is the
    // station's normal end.
    if (!cut.isEmpty() || searches > 0)
        return ExitStatus::signalled(SignalWatch::instance()->signalNumber());
    if (ok == results.size())
        return record->status(ExitStatus::Ok);
    return ok > 0 ? ExitStatus::SomeFailed : Results::exitStatus(results);
}
