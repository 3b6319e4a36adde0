#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/PortArgs.h"
#include "cli/Results.h"
#include "cli/SettingFile.h"
#include "cli/SignalWatch.h"
#include "engine/StationWatch.h"
#include "reader/CommandText.h"
#include "reader/Protocol.h"
#include "reader/SettingsDraft.h"
#include "serial/ComPortMap.h"

#include <QEventLoop>
#include <QHash>

#include <cstdio>
#include <functional>

namespace {

// One watched device: its job while one runs, and whether it came back meanwhile.
struct Station
{
    ReaderJob *job = nullptr;
    bool present = false;
    bool again = false; // unplugged and plugged in while its job ran
};

} // namespace

int runWatch(const WatchOptions &o)
{
    QString why;
    QList<Target> paths;
    for (const QString &text : o.ports) {
        const std::optional<Target> target = PortArgs::parsePort(text, &why);
        if (!target) {
            Console::error(why);
            return ExitStatus::Usage;
        }
        paths << *target;
    }
    const std::optional<LoadedSettings> loaded = loadSettingFile(o.file, &why);
    if (!loaded) {
        Console::error(why);
        return ExitStatus::BadFile;
    }
    SettingsDraft draft;
    draft.apply(loaded->settings);
    const QByteArray command = CommandBytes(draft.confirm());

    // Without ports: the COM numbers mapped through QK4710_COM<n>, and every USB or ACM adapter.
    const bool adapters = paths.isEmpty();
    if (adapters) {
        for (int n = 1; n <= Protocol::PortCount; ++n) {
            if (ComPortMap::isNamed(n))
                paths << Target{QStringLiteral("COM%1").arg(n), ComPortMap::namedDevice(n)};
        }
    }
    paths = PortArgs::unique(paths);

    ReaderJob::Options options;
    options.rates = ReaderJob::searchRates();
    options.command = command;
    options.giveUpUnavailable = true;
    options.named = true;

    QEventLoop loop;
    QHash<QString, Station> stations;
    QList<JobResult> results;
    std::function<void(const Target &)> startJob = [&](const Target &target) {
        Station &station = stations[target.device];
        options.targets = {target};
        station.job = new ReaderJob(options, &loop);
        station.again = false;
        ReaderJob *job = station.job;
        QObject::connect(job, &ReaderJob::traffic, &loop,
                         [](const Target &t, qint32 baud, bool sent, const QByteArray &bytes) {
                             Console::exchange(t.device, baud, sent, bytes);
                         });
        QObject::connect(job, &ReaderJob::finished, &loop, [&, job, target] {
            const JobResult &r = job->result();
            if (r.status == JobResult::Status::Cancelled)
                return;
            results << r;
            if (o.json)
                Console::outJson(Results::writeJson(r));
            else
                Console::out(Results::writeLine(r), r.status != JobResult::Status::Ok);
            if (r.status != JobResult::Status::Ok && Console::stderrIsTerminal())
                Console::errRaw("\a"); // the bench hears a failure
            Station &station = stations[target.device];
            station.job = nullptr;
            job->deleteLater();
            if (station.again && station.present)
                QMetaObject::invokeMethod(
                    &loop, [&, target] { startJob(target); }, Qt::QueuedConnection);
        });
        job->start();
    };

    StationWatch watch(paths, adapters);
    QObject::connect(&watch, &StationWatch::appeared, &loop, [&](const Target &target) {
        Station &station = stations[target.device];
        station.present = true;
        if (station.job)
            station.again = true; // configured once its job has ended
        else
            startJob(target);
    });
    QObject::connect(&watch, &StationWatch::vanished, &loop,
                     [&](const Target &target) { stations[target.device].present = false; });
    QObject::connect(SignalWatch::instance(), &SignalWatch::interrupted, &loop, &QEventLoop::quit);

    QStringList names;
    for (const Target &target : std::as_const(paths))
        names << target.device;
    if (adapters)
        names << QStringLiteral("USB and ACM adapters");
    Console::note(QStringLiteral("watching %1 for readers; Ctrl+C ends")
                      .arg(names.join(QStringLiteral(", "))));
    watch.start();
    if (SignalWatch::instance()->signalNumber() == 0)
        loop.exec();
    watch.stop();
    for (Station &station : stations) {
        if (station.job)
            station.job->cancel();
    }

    int ok = 0;
    QStringList failed;
    for (const JobResult &r : std::as_const(results)) {
        if (r.status == JobResult::Status::Ok)
            ++ok;
        else
            failed << QStringLiteral("%1 (%2: %3)")
                          .arg(r.target.device, Results::statusName(r.status), r.message);
    }
    QString summary =
        QStringLiteral("session: %1 configured, %2 failed").arg(ok).arg(failed.size());
    if (!failed.isEmpty())
        summary += QStringLiteral(": ") + failed.join(QStringLiteral("; "));
    Console::note(summary);
    if (failed.isEmpty())
        return ExitStatus::Ok;
    return ok > 0 ? ExitStatus::SomeFailed : Results::exitStatus(results);
}
