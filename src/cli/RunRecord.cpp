/*
 * Keeps the record of one run, from opening it to telling at the end what did not get through.
 * open() settles the target, opens it on m_thread and fills m_base with the fields that all rows
 * share; add() completes a copy of that row for each result and queues it. A row that fails sets
 * m_failed from its callback, and status() reads that flag, so the status is to be asked for once
 * the rows' outcomes are in.
 */
#include "cli/RunRecord.h"

#include "cli/CommandOptions.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/SettingFile.h"
#include "qk4710/Version.h"
#include "reader/Protocol.h"
#include "record/RecordWho.h"
#include "serial/DeviceWatch.h"

#include <CLI/CLI.hpp>

// The fallbacks named in these help texts are applied later, by recordTarget() and
// RunRecord::open(), when an optional is still empty. A change to one has to be made in the other.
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

// Prints the reason itself, so a caller that gets std::nullopt has only the exit status left to
// set.
std::optional<RecordTarget> recordTarget(const std::optional<std::string> &option)
{
    QString why;
    std::optional<QString> text;
    if (option)
        text = argumentText(*option);
    const std::optional<RecordTarget> target = RecordTarget::choose(text, &why);
    if (!target)
        Console::error(why);
    return target;
}

std::unique_ptr<RunRecord> RunRecord::open(const RecordArgs &args, const QString &program,
                                           const QString &file, const LoadedSettings &settings,
                                           const QByteArray &command, int *status)
{
    const std::optional<RecordTarget> target = recordTarget(args.record);
    if (!target) {
        *status = ExitStatus::Usage;
        return nullptr;
    }
    // Owned from the start, so the early return below also destroys the thread member.
    std::unique_ptr<RunRecord> run(new RunRecord);
    QString why;
    if (!run->m_thread.open(*target, &why)) {
        // The target's name is put before the reason, except when a record that is not SQLite
        // already gives a reason starting with "the shared record". That test depends on the
        // wording of the message, so the two must change together.
        if (target->kind == RecordTarget::Kind::Sqlite)
            why = QStringLiteral("the record %1 could not be opened: %2").arg(target->shown(), why);
        else if (!why.startsWith(QLatin1String("the shared record")))
            why = QStringLiteral("the record %1 could not be opened: %2").arg(target->shown(), why);
        // The message says that nothing was sent, so open() has to come before any job that sends
        // to a reader.
        Console::error(why + QStringLiteral("; nothing was sent"));
        *status = ExitStatus::NotRecorded;
        return nullptr;
    }
    if (target->kind == RecordTarget::Kind::Off)
        Console::verbose(QStringLiteral("the record is off: results are not kept"));
    // These fields are the same for every row of the run. An option that was given wins over the
    // RecordWho value even when its text is empty, because only its presence is tested.
    RecordRow &base = run->m_base;
    base.station = args.station ? argumentText(*args.station) : RecordWho::station();
    base.operatorName =
        args.operatorName ? argumentText(*args.operatorName) : RecordWho::operatorName();
    base.batch = args.batch ? argumentText(*args.batch) : RecordWho::batch();
    base.program = program;
    base.version = QStringLiteral(QK4710_VERSION);
    base.file = file == QLatin1String("-") ? file : shownFileName(file);
    // Hashes the bytes already loaded instead of reading the file again, so the sum belongs to the
    // settings in use even if the file has changed since.
    base.fileSha256 = RecordWho::sha256(settings.bytes);
    // Two capital hex digits per byte, without separators: the bytes 1B and 41 become "1B41".
    base.command = QString::fromLatin1(command.toHex().toUpper());
    return run;
}

void RunRecord::add(const JobResult &r, const QString &status, Told told)
{
    // A copy, so that nothing of one port carries over to the next. A rate whose code is negative
    // is simply not set and stays as it is in m_base.
    RecordRow row = m_base;
    row.port = r.target.port;
    row.device = r.target.device;
    row.adapter = DeviceIdentity::of(r.target.device).adapterText();
    row.answer = r.answer;
    if (r.fromCode >= 0)
        row.fromBaud = Protocol::rateText(r.fromCode).toInt();
    if (r.toCode >= 0)
        row.toBaud = Protocol::rateText(r.toCode).toInt();
    row.status = status;
    row.message = r.message;
    row.attempts = r.attempts;
    row.elapsedMs = r.elapsedMs;
    // The callback holds this, so the RunRecord must live until the outcome of every queued row
    // has arrived.
    m_thread.add(row,
                 [this, told = std::move(told)](Recorder::Outcome outcome, const QString &why) {
                     // Every outcome but Failed passes as recorded, and told then gets two empty
                     // texts. On failure it gets the remark in parentheses first and the bare
                     // reason second.
                     if (outcome != Recorder::Outcome::Failed) {
                         told({}, {});
                         return;
                     }
                     m_failed = true;
                     told(QStringLiteral("(not recorded: %1)").arg(why), why);
                 });
}

int RunRecord::status(int status) const
{
    // Only Ok gives way: with a failed row 0 becomes 8, while a run that ended with 6 keeps its 6,
    // since a port's failure matters more than a missing row.
    return status == ExitStatus::Ok && m_failed ? ExitStatus::NotRecorded : status;
}

void RunRecord::finish()
{
    // Drained first, so that the note also covers rows that were still queued when the run ended.
    m_thread.drain();
    const QString note = m_thread.unreachableNote();
    if (!note.isEmpty())
        Console::error(note);
}
