#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/PortArgs.h"
#include "cli/Results.h"
#include "cli/SettingFile.h"
#include "engine/Station.h"
#include "reader/CommandText.h"
#include "reader/SettingsDraft.h"
#include "session/SignalWatch.h"

#include <QEventLoop>
#include <QJsonObject>

namespace {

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
    const std::optional<LoadedSettings> loaded = loadSettingArgument(file, &why);
    if (!loaded) {
        Console::error(why);
        return ExitStatus::BadFile;
    }
    SettingsDraft draft;
    draft.apply(loaded->settings);
    const QByteArray command = CommandBytes(draft.confirm());
    // Before any reader is touched: a record that cannot take the results sends nothing.
    int refused = 0;
    const std::unique_ptr<RunRecord> record = openRunRecord(
        args.record, QStringLiteral("qk4710 watch"), file, *loaded, command, &refused);
    if (!record)
        return refused;
    // A shared record that was out of reach gets what waits for it while the station works.
    record->forwardEvery(RunRecord::StationForwardMs);

    // Without ports: the COM numbers mapped through QK4710_COM<n>, and every USB or ACM adapter.
    const bool adapters = paths.isEmpty();
    if (adapters)
        paths = Station::namedComPorts();

    QEventLoop loop;
    Station station(command);
    QList<JobResult> results;
    QObject::connect(
        &station, &Station::traffic, &loop,
        [](const QString &, const Target &target, qint32 baud, bool sent, const QByteArray &bytes) {
            Console::exchange(target.device, baud, sent, bytes);
        });
    // Why a device is not taken for the reader, with -v, as find and write say it.
    QObject::connect(&station, &Station::note, &loop,
                     [](const QString &, const Target &target, qint32 baud, const QString &text) {
                         Console::verbose(
                             QStringLiteral("%1 at %2: %3").arg(target.device).arg(baud).arg(text));
                     });
    QObject::connect(&station, &Station::resultReady, &loop,
                     [&](const QString &, const JobResult &r) {
                         results << r;
                         reportResult(*record, r, args.json);
                         if (r.status != JobResult::Status::Ok && Console::stderrIsTerminal())
                             Console::errRaw("\a"); // the bench hears a failure
                     });
    // Cut: a job whose settings went out may have changed its reader; a search is only stopped.
    QObject::connect(&station, &Station::jobCut, &loop, [&](const QString &, const JobResult &r) {
        reportResult(*record, r, args.json);
    });
    QObject::connect(SignalWatch::instance(), &SignalWatch::interrupted, &loop, &QEventLoop::quit);

    QStringList names;
    for (const Target &target : std::as_const(paths))
        names << target.device;
    if (adapters)
        names << QStringLiteral("USB and ACM adapters");
    Console::note(QStringLiteral("watching %1 for readers; Ctrl+C ends")
                      .arg(names.join(QStringLiteral(", "))));
    station.start(paths, adapters);
    if (SignalWatch::instance()->signalNumber() == 0)
        loop.exec();
    station.stop(Station::StopMode::CutNow);
    record->drain(); // every line out before the summary

    Console::note(station.summaryText());
    finishRunRecord(*record);
    // Work cut short ends as the signal does (128 + its number); Ctrl+C between readers is the
    // station's normal end.
    if (!station.cut().isEmpty() || station.searchesCancelled() > 0)
        return ExitStatus::signalled(SignalWatch::instance()->signalNumber());
    if (station.failed() == 0)
        return record->status(ExitStatus::Ok);
    return station.configured() > 0 ? ExitStatus::SomeFailed : Results::exitStatus(results);
}
