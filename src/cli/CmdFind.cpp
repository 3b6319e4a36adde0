/*
 * Searches the selected ports for readers and reports what was found. Each result is collected as
 * its job finishes; in text mode its line is printed at once, while the JSON object is put
 * together after the run. The exit status is worked out from all the results, not from the number
 * found alone.
 */
#include "cli/CliJobRunner.h"
#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/Results.h"

#include <QJsonArray>
#include <QJsonObject>

void setupFind(CommandOptions &options, PortOptions &args)
{
    options.addPorts(args.ports, ManyPortsHelp);
    options.addBauds(args.bauds, "Rates to search at (default all, in the utility's order)");
    options.command()->add_flag("--all", args.all, AllHelp);
    options.command()->add_flag("--json", args.json, "One JSON object");
    options.addVerbosity(CommandOptions::Exchanges::Yes);
}

int runFind(const PortOptions &options)
{
    const std::optional<PortArgs::Selection> checked =
        selectPorts(options, QStringLiteral("find"), false);
    if (!checked)
        return ExitStatus::Usage;
    const PortArgs::Selection &selection = *checked;
    if (selection.targets.isEmpty()) {
        Console::error(QStringLiteral("--all: no serial device to search on this machine"));
        return ExitStatus::NotFound;
    }
    // Without named ports there may be several targets too, but they make one job and one result,
    // so that case is not many.
    const bool many = selection.targets.size() > 1 && selection.named;
    CliJobRunner runner(selection, std::nullopt);
    QList<JobResult> results;
    runner.onFinished([&](ReaderJob &job) {
        JobResult r = job.result();
        // This may change r, so it comes before the result is stored and printed.
        Results::abandon(r);
        results << r;
        if (options.json)
            return;
        // A lone search that found nothing prints no line here; its message comes after the run.
        if (r.status == JobResult::Status::Found || many)
            Console::out(Results::findLine(r));
    });
    if (!runner.run()) {
        Console::error(QStringLiteral("interrupted; every port is closed"));
        return runner.interruptedStatus();
    }
    for (const JobResult &r : std::as_const(results))
        if (Results::isAbandoned(r))
            Console::error(Results::abandonedText(r));
    // Used below when many is false, where the first result is the sole one. Its own text has been
    // printed by then, so the "no QK-4710 answered" line is left out.
    const bool abandoned = !results.isEmpty() && Results::isAbandoned(results.first());

    int found = 0;
    int counted = 0;
    QJsonArray foundJson;
    QJsonArray resultsJson;
    for (const JobResult &r : std::as_const(results)) {
        counted += Results::counts(r) ? 1 : 0;
        if (r.status == JobResult::Status::Found) {
            ++found;
            foundJson.append(Results::findJson(r));
        }
        resultsJson.append(Results::findResultJson(r));
    }
    if (options.json) {
        QJsonObject o;
        o[QStringLiteral("found")] = foundJson;
        o[QStringLiteral("results")] = resultsJson;
        o[QStringLiteral("elapsed_ms")] = runner.elapsedMs();
        Console::outJson(o);
    }
    if (found == 0 && !options.json && !many && !abandoned)
        Console::error(QStringLiteral("no QK-4710 answered (%1)").arg(results.value(0).message));
    // With 1240 ms, one reader found and three results counted, this says "1 of 3 ports answered
    // in 1.2 s".
    if (many && !options.json)
        Console::note(QStringLiteral("%1 of %2 ports answered in %3 s")
                          .arg(found)
                          .arg(counted)
                          .arg(double(runner.elapsedMs()) / 1000.0, 0, 'f', 1));
    return Results::exitStatus(results);
}
