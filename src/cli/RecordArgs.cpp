/*
 * Declares the record options on a subcommand and turns what was given into a record target or an
 * open RunRecord. An option left out stays an empty optional all the way down, which is how the
 * fallbacks are told apart from a text that was given. CLI11 writes into the RecordArgs while it
 * parses, so that object has to live until then. Failures are printed here, and the caller sees
 * only an empty result and, from openRunRecord(), the exit status.
 */
#include "cli/RecordArgs.h"

#include "cli/CommandOptions.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/SettingFile.h"

#include <CLI/CLI.hpp>

void addRecordOptions(CommandOptions &options, RecordArgs &args)
{
    CLI::App *command = options.command();
    options.expects(command
                        ->add_option("--record", args.record,
                                     "Where results are recorded: a file (SQLite), off, or a "
                                     "postgresql:// URI (default: QK4710_RECORD, else "
                                     "~/.local/share/qk4710/record.sqlite)")
                        ->type_name("TARGET"),
                    "a record file, off, or a postgresql:// URI");
    options.expects(command
                        ->add_option("--station", args.station,
                                     "The station's name on record (default: QK4710_STATION, "
                                     "else the host name)")
                        ->type_name("NAME"),
                    "a station name");
    options.expects(command
                        ->add_option("--operator", args.operatorName,
                                     "Who operates it, on record (default: QK4710_OPERATOR, "
                                     "else the login name)")
                        ->type_name("NAME"),
                    "an operator name");
    options.expects(command
                        ->add_option("--batch", args.batch,
                                     "The batch on record (default: QK4710_BATCH, else none)")
                        ->type_name("TEXT"),
                    "a batch", true);
}

std::optional<RecordTarget> recordTarget(const std::optional<std::string> &option)
{
    QString why;
    // Stays empty when the option was not given, so that choose() can tell this from an empty
    // text.
    std::optional<QString> text;
    if (option)
        text = argumentText(*option);
    const std::optional<RecordTarget> target = RecordTarget::choose(text, &why);
    if (!target)
        Console::error(why);
    return target;
}

std::unique_ptr<RunRecord> openRunRecord(const RecordArgs &args, const QString &program,
                                         const QString &file, const LoadedSettings &settings,
                                         const QByteArray &command, int *status)
{
    // RunRecord's own numbers reach the caller unchanged as exit statuses. These checks stop the
    // build if the two sets ever differ.
    static_assert(RunRecord::BadTarget == ExitStatus::Usage);
    static_assert(RunRecord::NotOpened == ExitStatus::NotRecorded);
    static_assert(RunRecord::NotRecorded == ExitStatus::NotRecorded);
    const auto text = [](const std::optional<std::string> &option) {
        return option ? std::optional<QString>(argumentText(*option)) : std::nullopt;
    };
    RunRecord::Who who{text(args.record), text(args.station), text(args.operatorName),
                       text(args.batch)};
    QString why;
    // Only "-" is passed on as typed; other names go through shownFileName(). Both why and status
    // are filled by open(), and nothing here sets the status.
    std::unique_ptr<RunRecord> run =
        RunRecord::open(who, program, file == QLatin1String("-") ? file : shownFileName(file),
                        settings, command, &why, status);
    if (!run) {
        Console::error(why);
        return nullptr;
    }
    // A record that is off still gives a run, so nullptr means failure and nothing else.
    if (run->isOff())
        Console::verbose(QStringLiteral("the record is off: results are not kept"));
    return run;
}

void finishRunRecord(RunRecord &record)
{
    // An empty note means there is nothing to tell.
    const QString note = record.finish();
    if (!note.isEmpty())
        Console::error(note);
}
