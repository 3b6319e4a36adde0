/*
 * Lists, summarises, forwards and locates the recorded results, one subcommand for each.
 * setupRecord binds the options of all four to one shared RecordListArgs, and a subcommand's
 * callback only stores its function in args.run; runRecord then calls it. Each function resolves
 * the target first and stops with a usage status if that fails. list and summary open the store
 * for reading through openToRead, while forward goes through a Recorder and where opens the local
 * store itself.
 */
#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/RecordArgs.h"
#include "cli/RecordOutput.h"
#include "record/RecordCsv.h"
#include "record/RecordQuery.h"
#include "record/RecordStore.h"
#include "record/Recorder.h"
#include "session/SignalWatch.h"

#include <CLI/CLI.hpp>

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString RecordSubcommand = QStringLiteral("record");

// WHEN of --since or --until as the record's time; std::nullopt once told.
std::optional<QString> whenOption(const char *name, const std::optional<std::string> &value)
{
    // An option not given is an empty string, not std::nullopt: callers take the empty text as no
    // bound and std::nullopt as an error already printed.
    if (!value)
        return QString();
    // The current time is passed in as the base for relative values such as today or 8h.
    const std::optional<QDateTime> when =
        RecordQuery::parseWhen(argumentText(*value), QDateTime::currentDateTime());
    if (!when) {
        usageError(QStringLiteral("%1: \"%2\" is not a date, a date and time, today, or an age "
                                  "(90m, 8h, 7d)")
                       .arg(QString::fromLatin1(name), argumentText(*value)),
                   RecordSubcommand);
        return std::nullopt;
    }
    return RecordQuery::recordTime(*when);
}

// The record to read; nullptr once told (2 bad --record, 8 it cannot be read).
std::unique_ptr<RecordStore> openToRead(const RecordTarget &target, int *status)
{
    // Refused before any open, as there is no store behind this kind. *status is written only on
    // failure, so callers set it to Ok beforehand.
    if (target.kind == RecordTarget::Kind::Off) {
        *status = usageError(QStringLiteral("--record off: there is no record to read"),
                             RecordSubcommand);
        return nullptr;
    }
    QString why;
    std::unique_ptr<RecordStore> store = RecordStore::open(target, RecordStore::Mode::Read, &why);
    if (!store) {
        Console::error(
            QStringLiteral("the record %1 could not be read: %2").arg(target.shown(), why));
        *status = ExitStatus::NotRecorded;
    }
    return store;
}

// All options are checked before the store is opened, so a mistyped option ends as a usage error
// even when the record cannot be read either.
int runList(const RecordListArgs &args)
{
    const std::optional<RecordTarget> target = recordTarget(args.record);
    if (!target)
        return ExitStatus::Usage;
    const std::optional<QString> since = whenOption("--since", args.since);
    const std::optional<QString> until = whenOption("--until", args.until);
    // Both times are parsed before either is tested, so two bad values are both reported in one
    // run.
    if (!since || !until)
        return ExitStatus::Usage;
    if (args.limit && *args.limit < 0)
        return usageError(QStringLiteral("--limit: a number of rows, 0 or more"), RecordSubcommand);
    RecordQuery::Filter filter;
    filter.since = *since;
    filter.until = *until;
    if (args.status)
        filter.status = argumentText(*args.status);
    if (args.batch)
        filter.batch = argumentText(*args.batch);
    if (args.station)
        filter.station = argumentText(*args.station);
    // -1 marks a missing --limit. It cannot come from the user, since negative values were refused
    // above, and --limit 0 stays distinct from no limit given.
    filter.limit = args.limit.value_or(-1);
    int status = ExitStatus::Ok;
    const std::unique_ptr<RecordStore> store = openToRead(*target, &status);
    if (!store)
        return status;
    QList<RecordRow> rows;
    QString why;
    if (!RecordQuery::list(*store, filter, &rows, &why)) {
        Console::error(
            QStringLiteral("the record %1 could not be read: %2").arg(target->shown(), why));
        return ExitStatus::NotRecorded;
    }
    // The order would favour JSON, but runRecord has already refused both flags together. Without
    // rows the plain form prints nothing.
    if (args.json)
        Console::outJson(RecordOutput::json(rows));
    else if (args.csv)
        Console::outRaw(RecordCsv::csv(rows));
    else
        for (const RecordRow &row : std::as_const(rows))
            Console::out(RecordOutput::line(row), true);
    return ExitStatus::Ok;
}

// Works like runList, but with a lower time bound only and a grouping in place of the filters.
int runSummary(const RecordListArgs &args)
{
    const std::optional<RecordTarget> target = recordTarget(args.record);
    if (!target)
        return ExitStatus::Usage;
    const std::optional<QString> since = whenOption("--since", args.since);
    if (!since)
        return ExitStatus::Usage;
    // The words are matched exactly, so "Day" is refused. A new grouping has to be added here, in
    // the error text below and in the help of --by.
    static const QMap<QString, RecordQuery::By> groups = {
        {QStringLiteral("day"), RecordQuery::By::Day},
        {QStringLiteral("hour"), RecordQuery::By::Hour},
        {QStringLiteral("station"), RecordQuery::By::Station},
        {QStringLiteral("batch"), RecordQuery::By::Batch},
        {QStringLiteral("status"), RecordQuery::By::Status},
    };
    const QString byText = argumentText(args.by.value_or("day"));
    // This test must come before groups.value(byText): QMap gives a default value for an unknown
    // key, and a wrong word would silently choose some grouping.
    if (!groups.contains(byText))
        return usageError(
            QStringLiteral("--by: \"%1\" is not day, hour, station, batch or status").arg(byText),
            RecordSubcommand);
    int status = ExitStatus::Ok;
    const std::unique_ptr<RecordStore> store = openToRead(*target, &status);
    if (!store)
        return status;
    QList<RecordQuery::Group> result;
    QString why;
    if (!RecordQuery::summary(*store, *since, groups.value(byText), &result, &why)) {
        Console::error(
            QStringLiteral("the record %1 could not be read: %2").arg(target->shown(), why));
        return ExitStatus::NotRecorded;
    }
    if (args.json)
        Console::outJson(RecordOutput::summaryJson(result, byText));
    else
        for (const RecordQuery::Group &g : std::as_const(result))
            Console::out(RecordOutput::summaryLine(g), true);
    return ExitStatus::Ok;
}

// Sends the waiting rows to the shared record and tells how many went and how many are left.
// Opening the recorder can already have sent some, so the result is put together from two steps.
int runForward(const RecordListArgs &args)
{
    const std::optional<RecordTarget> target = recordTarget(args.record);
    if (!target)
        return ExitStatus::Usage;
    // Only a PostgreSQL target has anything to forward. A file, or no record at all, is a success
    // with a message, so a script can call this whatever the target is.
    if (target->kind != RecordTarget::Kind::Postgres) {
        Console::out(QStringLiteral("the record %1 is not a shared one: nothing to forward")
                         .arg(target->shown()),
                     true);
        return ExitStatus::Ok;
    }
    // Ctrl+C ends it at once: a row sent twice is kept once (by its id), none is lost.
    const SignalWatch::EndAtOnce endAtOnce;
    QString why;
    const std::unique_ptr<Recorder> recorder = Recorder::open(*target, &why);
    if (!recorder) {
        Console::error(why);
        return ExitStatus::NotRecorded;
    }
    // The opening's count is the base for the total: 3 sent while opening and 2 by forward() print
    // as 5. waiting and reason are replaced, not added, because only the latest values still hold.
    Recorder::Forwarded done = recorder->openingForward();
    if (recorder->unreachable().isEmpty()) {
        const Recorder::Forwarded more = recorder->forward();
        done.sent += more.sent;
        done.waiting = more.waiting;
        done.reason = more.reason;
    } else {
        // The shared record was not reached, so no second attempt is made; the count and the
        // reason come from the recorder.
        done.waiting = recorder->waiting();
        done.reason = recorder->unreachable();
    }
    QString line = QStringLiteral("%1 forwarded to %2; %3 waiting")
                       .arg(done.sent)
                       .arg(target->shown())
                       .arg(done.waiting);
    // The reason is shown only while rows are left, as it explains why they wait.
    if (done.waiting > 0 && !done.reason.isEmpty())
        line += QStringLiteral(" (%1)").arg(done.reason);
    Console::out(line, true);
    // One waiting row is enough for the failing status, even if others were sent. The help text of
    // forward promises this exit code as 5.
    return done.waiting == 0 ? ExitStatus::Ok : ExitStatus::SerialError;
}

// Only reports. Once the target is resolved it ends with Ok, also when recording is off or the
// local store does not open.
int runWhere(const RecordListArgs &args)
{
    const std::optional<RecordTarget> target = recordTarget(args.record);
    if (!target)
        return ExitStatus::Usage;
    RecordTarget local;
    // The outbox is looked up in a local file: the target's own file for SQLite, otherwise the
    // default path, also for a shared record.
    local.path =
        target->kind == RecordTarget::Kind::Sqlite ? target->path : RecordTarget::defaultPath();
    QString why;
    // Stays 0 when the local store does not open. For a shared record the count is asked for that
    // URI, otherwise with an empty string.
    int waiting = 0;
    if (const std::unique_ptr<RecordStore> store =
            RecordStore::open(local, RecordStore::Mode::Read, &why))
        waiting = store->keptCount(target->kind == RecordTarget::Kind::Postgres ? target->uri
                                                                                : QString());
    QString kind = QStringLiteral("SQLite");
    if (target->kind == RecordTarget::Kind::Postgres)
        kind = QStringLiteral("PostgreSQL, shared");
    else if (target->kind == RecordTarget::Kind::Off)
        kind = QStringLiteral("no record is kept");
    Console::out(QStringLiteral("record: %1 (%2)").arg(target->shown(), kind), true);
    Console::out(QStringLiteral("outbox: %1 waiting in %2").arg(waiting).arg(local.shown()), true);
    return ExitStatus::Ok;
}

} // namespace

// CLI11 keeps references to the bound fields, and the callbacks capture args by reference, so args
// must outlive the parsing.
void setupRecord(CommandOptions &options, RecordCommandArgs &args)
{
    CLI::App *command = options.command();
    // Exactly one subcommand is required, which is why the four can share one set of values
    // without mixing them.
    command->require_subcommand(1);
    RecordListArgs &a = args.values;
    // Gives each subcommand the same --record option, help and error text, all writing to
    // a.record.
    const auto addRecord = [&](CLI::App *sub) {
        options.expects(sub->add_option("--record", a.record,
                                        "The record to read: a file (SQLite) or a postgresql:// "
                                        "URI (default: QK4710_RECORD, else "
                                        "~/.local/share/qk4710/record.sqlite)")
                            ->type_name("TARGET"),
                        "a record file or a postgresql:// URI");
    };
    // Used in the help and in the text of what was expected, so the two name the same forms of
    // time.
    const std::string whenHelp = "a date (2027-01-02), a date and time (2027-01-02 08:30), "
                                 "today, or an age (90m, 8h, 7d)";
    CLI::App *list = command->add_subcommand("list", "The results on record, oldest first");
    addRecord(list);
    options.expects(
        list->add_option("--since", a.since, "From WHEN: " + whenHelp)->type_name("WHEN"),
        "a time: " + whenHelp);
    options.expects(list->add_option("--until", a.until, "Before WHEN")->type_name("WHEN"),
                    "a time: " + whenHelp);
    options.expects(list->add_option("--status", a.status, "Only this status (ok, no-ack, ...)")
                        ->type_name("S"),
                    "a status word (ok, no-ack, not-confirmed, ...)");
    options.expects(list->add_option("--batch", a.batch, "Only this batch")->type_name("B"),
                    "a batch", true);
    options.expects(list->add_option("--station", a.station, "Only this station")->type_name("N"),
                    "a station name");
    options.expects(list->add_option("--limit", a.limit, "At most N rows")->type_name("N"),
                    "a number of rows");
    list->add_flag("--json", a.json, "One JSON object: {\"records\":[...]}");
    list->add_flag("--csv", a.csv, "CSV with a header row (RFC 4180)");
    // Runs during parsing, so it only notes the choice; the work waits for runRecord, when the
    // options are complete.
    list->callback([&args] { args.run = runList; });

    CLI::App *summary =
        command->add_subcommand("summary", "Per day, hour, station, batch or status: ok, failed, "
                                           "the reasons, first and last time");
    addRecord(summary);
    options.expects(
        summary->add_option("--since", a.since, "From WHEN: " + whenHelp)->type_name("WHEN"),
        "a time: " + whenHelp);
    options.expects(summary
                        ->add_option("--by", a.by,
                                     "day (the default), hour, station, batch "
                                     "or status")
                        ->type_name("GROUP"),
                    "day, hour, station, batch or status");
    summary->add_flag("--json", a.json, "One JSON object");
    summary->callback([&args] { args.run = runSummary; });

    CLI::App *forward = command->add_subcommand(
        "forward", "Send what waits for the shared record now (exit 0 when none waits, else 5)");
    addRecord(forward);
    forward->callback([&args] { args.run = runForward; });

    CLI::App *where =
        command->add_subcommand("where", "Where the record is, and how many results wait for it");
    addRecord(where);
    where->callback([&args] { args.run = runWhere; });
}

int runRecord(const RecordCommandArgs &args)
{
    // Checked here and not in the parser. Only list offers both flags, so the other subcommands
    // pass this test.
    if (args.values.json && args.values.csv)
        return usageError(QStringLiteral("--json and --csv: one of them"), RecordSubcommand);
    // run is empty when no subcommand's callback has set it; that ends as a usage error instead of
    // calling an empty function.
    return args.run ? args.run(args.values) : ExitStatus::Usage;
}
