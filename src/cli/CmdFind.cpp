#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/JobRunner.h"
#include "cli/Results.h"

#include <QJsonArray>
#include <QJsonObject>

int runFind(const PortOptions &options)
{
    PortArgs::Selection selection;
    QString why;
    if (!PortArgs::select(options.ports, options.bauds, options.all, &selection, &why)) {
        Console::error(why);
        return ExitStatus::Usage;
    }
    if (selection.targets.isEmpty()) {
        Console::error(QStringLiteral("--all: no serial device to search on this machine"));
        return ExitStatus::NotFound;
    }
    const bool many = selection.targets.size() > 1 && selection.named;
    JobRunner runner(selection, std::nullopt);
    QList<JobResult> results;
    runner.onFinished([&](ReaderJob &job) {
        results << job.result();
        if (options.json)
            return;
        const JobResult &r = job.result();
        if (r.status == JobResult::Status::Found)
            Console::out(Results::findLine(r));
        else if (many)
            Console::out(Results::findLine(r));
    });
    if (!runner.run()) {
        Console::error(QStringLiteral("interrupted; every port is closed"));
        return ExitStatus::Interrupted;
    }

    int attempts = 0;
    int found = 0;
    QJsonArray foundJson;
    QJsonArray resultsJson;
    for (const JobResult &r : std::as_const(results)) {
        attempts += r.attempts;
        if (r.status == JobResult::Status::Found) {
            ++found;
            foundJson.append(Results::findJson(r));
        }
        QJsonObject o = Results::findJson(r);
        o[QStringLiteral("status")] = Results::statusName(r.status);
        o[QStringLiteral("message")] = r.message;
        o[QStringLiteral("elapsed_ms")] = r.elapsedMs;
        resultsJson.append(o);
    }
    if (options.json) {
        QJsonObject o;
        o[QStringLiteral("found")] = foundJson;
        if (many)
            o[QStringLiteral("results")] = resultsJson;
        o[QStringLiteral("attempts")] = attempts;
        o[QStringLiteral("elapsed_ms")] = runner.elapsedMs();
        Console::outJson(o);
    }
    if (found == 0 && !options.json && !many)
        Console::error(QStringLiteral("no QK-4710 answered (%1)").arg(results.value(0).message));
    if (many && !options.json)
        Console::note(QStringLiteral("%1 of %2 ports answered in %3 s")
                          .arg(found)
                          .arg(results.size())
                          .arg(double(runner.elapsedMs()) / 1000.0, 0, 'f', 1));
    const int status = Results::exitStatus(results);
    return status == ExitStatus::SerialError || status == ExitStatus::NotWritten
               ? ExitStatus::NotFound
               : status;
}
