/*
 * Declares the options of the write subcommand and runs it, sending the command built from one
 * setting file to the selected ports. The run checks its inputs in a fixed order (retries, ports,
 * setting file, target list, record), and each failed check returns its own exit status before a
 * job starts. After that, CliJobRunner hands over one ReaderJob at a time as it finishes. The
 * callback stores its result, passes it to the run record and prints its line from there. What
 * covers the whole run, meaning the JSON object, the summary and the exit status, is worked out
 * from the stored results once the record is drained.
 */
#include "cli/CliJobRunner.h"
#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/Results.h"
#include "cli/SettingFile.h"
#include "reader/CommandText.h"
#include "reader/SettingsDraft.h"

#include <QJsonArray>
#include <QJsonObject>

void setupWrite(CommandOptions &options, WriteArgs &args)
{
    CLI::App *command = options.command();
    // CLI11 writes the parsed values straight into args, so args has to outlive the parse.
    // withOptions sees to that by sharing it with the function that later calls runWrite.
    options.expects(command->add_option("FILE", args.file, SettingFileHelp)->required(),
                    SettingFileValue);
    options.addPorts(args.port.ports, ManyPortsHelp);
    options.addBauds(args.port.bauds,
                     "Rates to search the reader at (the new rate comes from the file)");
    command->add_flag("--all", args.port.all, AllHelp);
    // Bound as text, not as a number, so that runWrite can judge the spelling and quote it in its
    // own message.
    options.expects(
        command
            ->add_option("--retries", args.retries,
                         "Search and write a port again up to N times after a failed write")
            ->type_name("N"),
        "a number of retries, 0 or more");
    command->add_flag("--json", args.port.json, "One JSON object");
    addRecordOptions(options, args.record);
    options.addVerbosity(CommandOptions::Exchanges::Yes);
}

int runWrite(const WriteArgs &args)
{
    const PortOptions &options = args.port;
    int retries = 0;
    if (args.retries) {
        bool ok = false;
        const QString text = argumentText(*args.retries);
        retries = text.toInt(&ok);
        // Converting the number back rejects spellings that toInt accepts: "007" parses to 7, but
        // "7" differs from "007". Only the plain decimal form passes.
        if (!ok || retries < 0 || QString::number(retries) != text)
            return usageError(argumentText("--retries: \"" + *args.retries +
                                           "\" is not a number of retries, 0 or more"),
                              QStringLiteral("write"));
    }
    // With false, a bad port or rate is told without the pointer to the help. A port name that is
    // not UTF-8 gets the pointer all the same.
    const std::optional<PortArgs::Selection> checked =
        selectPorts(options, QStringLiteral("write"), false);
    if (!checked)
        return ExitStatus::Usage;
    const PortArgs::Selection &selection = *checked;
    QString why;
    const QString file = settingFileArgument(args.file);
    const std::optional<LoadedSettings> loaded = loadSettingArgument(file, &why);
    if (!loaded) {
        Console::error(why);
        return ExitStatus::BadFile;
    }
    // Tested after the file is loaded, so a bad setting file is reported even on a machine without
    // devices.
    if (selection.targets.isEmpty()) {
        Console::error(QStringLiteral("--all: no serial device to write to on this machine"));
        return ExitStatus::NotFound;
    }
    // What Write sends after Open: the window set from the file, the text built again.
    SettingsDraft draft;
    draft.apply(loaded->settings);
    const QByteArray command = CommandBytes(draft.confirm());
    // Before any reader is touched: a record that cannot take the results sends nothing.
    int refused = 0;
    const std::unique_ptr<RunRecord> record = openRunRecord(
        args.record, QStringLiteral("qk4710 write"), file, *loaded, command, &refused);
    if (!record)
        return refused;

    // Decides how results are told. One port without --all gets a plain error line on failure,
    // while several ports, or --all even with a single device, get a line each and a summary.
    const bool many = selection.named && (selection.targets.size() > 1 || options.all);
    CliJobRunner runner(selection, command, retries);
    QList<JobResult> results;
    QStringList notRecorded; // by result, for JSON
    // Both lists grow together here, so an index into results is also valid in notRecorded. They
    // are captured by reference and must live until drain returns.
    runner.onFinished([&](ReaderJob &job) {
        JobResult r = job.result();
        Results::abandon(r);
        results << r;
        notRecorded << QString();
        // Copied into the inner callback together with r, because that may be called after further
        // results were appended, when results.size() - 1 would point to another port.
        const qsizetype index = results.size() - 1;
        // On record before its line is printed.
        record->add(r, Results::statusName(r.status),
                    [&, r, index](const QString &note, const QString &why) {
                        // Stays empty for a result that was recorded; the JSON output leaves
                        // not_recorded out in that case.
                        notRecorded[index] = why;
                        // With -q a failure's line is its error; one port's failure has its line on
                        // standard error below.
                        if (!options.json)
                            Console::out(
                                Results::writeLine(r) +
                                    (note.isEmpty() ? QString() : QStringLiteral("  ") + note),
                                (many && r.status != JobResult::Status::Ok) || !note.isEmpty());
                    });
    });
    const bool done = runner.run();
    // Waits for the record's outstanding callbacks, which still write to notRecorded and print
    // result lines. The code below reads that list, so this has to come first, after an interrupt
    // too.
    record->drain();
    if (!done) {
        finishRunRecord(*record);
        Console::error(QStringLiteral("interrupted; every port is closed"));
        return runner.interruptedStatus();
    }
    for (const JobResult &r : std::as_const(results))
        if (many && Results::isAbandoned(r))
            Console::error(Results::abandonedText(r));

    // The device is empty when the port has none to name, and the port's own name is used instead.
    // This goes to standard error with --json as well.
    if (!many && !results.isEmpty() && results.first().status != JobResult::Status::Ok) {
        const JobResult &r = results.first();
        Console::error(QStringLiteral("%1: %2: %3")
                           .arg(r.target.device.isEmpty() ? r.target.port : r.target.device,
                                Results::statusName(r), r.message));
    }
    if (options.json) {
        QJsonArray array;
        for (qsizetype i = 0; i < results.size(); ++i) {
            QJsonObject o = Results::writeJson(results[i]);
            if (!notRecorded.value(i).isEmpty())
                o[QStringLiteral("not_recorded")] = notRecorded[i];
            array.append(o);
        }
        QJsonObject o;
        o[QStringLiteral("results")] = array;
        o[QStringLiteral("elapsed_ms")] = runner.elapsedMs();
        Console::outJson(o);
    }
    // With three counted results, two of them Ok, after 12340 ms, this reads "2 of 3 readers
    // configured in 12.3 s; failed: " and then the third device with its status.
    if (many && !options.json) {
        int ok = 0;
        int counted = 0;
        QStringList failed;
        for (const JobResult &r : std::as_const(results)) {
            // Left out of both numbers, so such a result neither lowers the success rate nor
            // appears among the failed.
            if (!Results::counts(r))
                continue;
            ++counted;
            if (r.status == JobResult::Status::Ok)
                ++ok;
            else
                failed << QStringLiteral("%1 (%2)").arg(r.target.device, Results::statusName(r));
        }
        QString summary = QStringLiteral("%1 of %2 readers configured in %3 s")
                              .arg(ok)
                              .arg(counted)
                              .arg(double(runner.elapsedMs()) / 1000.0, 0, 'f', 1);
        if (!failed.isEmpty())
            summary += QStringLiteral("; failed: ") + failed.join(QStringLiteral(", "));
        Console::note(summary);
    }
    finishRunRecord(*record);
    // The record has the last word on the exit status: it is given the one the results call for
    // and returns the one to use.
    return record->status(Results::exitStatus(results));
}
