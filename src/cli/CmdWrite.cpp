#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/CliJobRunner.h"
#include "cli/Results.h"
#include "cli/SettingFile.h"
#include "reader/CommandText.h"
#include "reader/SettingsDraft.h"

#include <QJsonArray>
#include <QJsonObject>

int runWrite(const QString &file, const PortOptions &options, int retries)
{
    PortArgs::Selection selection;
    QString why;
    if (!PortArgs::select(options.ports, options.bauds, options.all, &selection, &why)) {
        Console::error(why);
        return ExitStatus::Usage;
    }
    if (retries < 0) {
        Console::error(QStringLiteral("--retries: %1 is not a count of 0 or more").arg(retries));
        return ExitStatus::Usage;
    }
    const std::optional<LoadedSettings> loaded = loadSettingFile(file, &why);
    if (!loaded) {
        Console::error(why);
        return ExitStatus::BadFile;
    }
    if (selection.targets.isEmpty()) {
        Console::error(QStringLiteral("--all: no serial device to write to on this machine"));
        return ExitStatus::NotFound;
    }
    // What Write sends after Open: the window set from the file, the text built again.
    SettingsDraft draft;
    draft.apply(loaded->settings);
    const QByteArray command = CommandBytes(draft.confirm());

    const bool many = selection.named && (selection.targets.size() > 1 || options.all);
    CliJobRunner runner(selection, command, retries, options.ports);
    QList<JobResult> results;
    runner.onFinished([&](ReaderJob &job) {
        results << job.result();
        // With -q a failure's line is its error; one port's failure has its line on standard
        // error below.
        if (!options.json)
            Console::out(Results::writeLine(job.result()),
                         many && job.result().status != JobResult::Status::Ok);
    });
    if (!runner.run()) {
        Console::error(QStringLiteral("interrupted; every port is closed"));
        return runner.interruptedStatus();
    }

    if (!many && !results.isEmpty() && results.first().status != JobResult::Status::Ok) {
        const JobResult &r = results.first();
        Console::error(QStringLiteral("%1: %2: %3")
                           .arg(r.target.device.isEmpty() ? r.target.port : r.target.device,
                                Results::statusName(r.status), r.message));
    }
    if (options.json) {
        QJsonArray array;
        for (const JobResult &r : std::as_const(results))
            array.append(Results::writeJson(r));
        QJsonObject o;
        o[QStringLiteral("results")] = array;
        o[QStringLiteral("elapsed_ms")] = runner.elapsedMs();
        Console::outJson(o);
    }
    if (many && !options.json) {
        int ok = 0;
        int counted = 0;
        QStringList failed;
        for (const JobResult &r : std::as_const(results)) {
            if (!Results::counts(r))
                continue;
            ++counted;
            if (r.status == JobResult::Status::Ok)
                ++ok;
            else
                failed << QStringLiteral("%1 (%2)").arg(r.target.device,
                                                        Results::statusName(r.status));
        }
        QString summary = QStringLiteral("%1 of %2 readers configured in %3 s")
                              .arg(ok)
                              .arg(counted)
                              .arg(double(runner.elapsedMs()) / 1000.0, 0, 'f', 1);
        if (!failed.isEmpty())
            summary += QStringLiteral("; failed: ") + failed.join(QStringLiteral(", "));
        Console::note(summary);
    }
    return Results::exitStatus(results);
}
