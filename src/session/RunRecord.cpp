/*
 * Turns the results of one run into record rows. prepare() fixes the target and the columns that
 * all rows share; open() and openLater() then have m_thread open the record, the first with the
 * outcome as its return value, the second through a callback. add() copies the shared row, fills
 * in one result and queues it. A row that fails sets m_failed, which status() turns into the exit
 * status, so that status is final once finish() or drain() has run.
 */
#include "session/RunRecord.h"

#include "qk4710/Version.h"
#include "reader/Protocol.h"
#include "record/RecordTarget.h"
#include "record/RecordWho.h"
#include "serial/DeviceWatch.h"

std::unique_ptr<RunRecord> RunRecord::prepare(const Who &who, const QString &program,
                                              const QString &file, const LoadedSettings &settings,
                                              const QByteArray &command, QString *why, int *status)
{
    // Chosen before the object exists: a bad target leaves nothing behind, and why already has the
    // words.
    const std::optional<RecordTarget> target = RecordTarget::choose(who.record, why);
    if (!target) {
        *status = BadTarget;
        return nullptr;
    }
    std::unique_ptr<RunRecord> run(new RunRecord);
    run->m_target = *target;
    run->m_off = target->kind == RecordTarget::Kind::Off;
    RecordRow &base = run->m_base;
    // A given value wins even when it is an empty string; the fallback is for an absent one.
    base.station = who.station ? *who.station : RecordWho::station();
    base.operatorName = who.operatorName ? *who.operatorName : RecordWho::operatorName();
    base.batch = who.batch ? *who.batch : RecordWho::batch();
    base.program = program;
    base.version = QStringLiteral(QK4710_VERSION);
    base.file = file;
    base.fileSha256 = RecordWho::sha256(settings.bytes);
    // Two upper-case digits a byte: the bytes 01 ab become "01AB".
    base.command = QString::fromLatin1(command.toHex().toUpper());
    return run;
}

QString RunRecord::notOpened(const QString &why) const
{
    QString words = why;
    // A reason that already opens with "the shared record" says what failed and stays as it is,
    // unless the target is SQLite. Others get the target in front: "the record ... could not be
    // opened: the disk is full; nothing was sent".
    if (m_target.kind == RecordTarget::Kind::Sqlite ||
        !why.startsWith(QLatin1String("the shared record")))
        words = QStringLiteral("the record %1 could not be opened: %2").arg(m_target.shown(), why);
    return words + QStringLiteral("; nothing was sent");
}

std::unique_ptr<RunRecord> RunRecord::open(const Who &who, const QString &program,
                                           const QString &file, const LoadedSettings &settings,
                                           const QByteArray &command, QString *why, int *status)
{
    std::unique_ptr<RunRecord> run = prepare(who, program, file, settings, command, why, status);
    // A null run skips this and keeps the BadTarget that prepare() set.
    if (run && !run->m_thread.open(run->m_target, why)) {
        *why = run->notOpened(*why);
        *status = NotOpened;
        return nullptr;
    }
    return run;
}

std::unique_ptr<RunRecord> RunRecord::openLater(const Who &who, const QString &program,
                                                const QString &file, const LoadedSettings &settings,
                                                const QByteArray &command, Opened opened,
                                                QString *why, int *status)
{
    std::unique_ptr<RunRecord> run = prepare(who, program, file, settings, command, why, status);
    if (run) {
        // The unique_ptr is handed to the caller below, but the object stays where it is on the
        // heap, so the plain pointer remains right.
        RunRecord *self = run.get();
        run->m_thread.openLater(run->m_target,
                                [self, opened = std::move(opened)](const QString &failed) {
                                    // Empty means success and must stay empty; notOpened() would
                                    // add words to it.
                                    opened(failed.isEmpty() ? failed : self->notOpened(failed));
                                });
    }
    return run;
}

void RunRecord::add(const JobResult &r, const QString &status, Told told)
{
    RecordRow row = m_base;
    row.port = r.target.port;
    row.device = r.target.device;
    row.adapter = DeviceIdentity::of(r.target.device).adapterText();
    row.answer = r.answer;
    // A negative code means no rate: the column keeps the default of the row.
    if (r.fromCode >= 0)
        row.fromBaud = Protocol::rateText(r.fromCode).toInt();
    if (r.toCode >= 0)
        row.toBaud = Protocol::rateText(r.toCode).toInt();
    row.status = status;
    row.message = r.message;
    row.attempts = r.attempts;
    row.elapsedMs = r.elapsedMs;
    m_thread.add(row,
                 [this, told = std::move(told)](Recorder::Outcome outcome, const QString &why) {
                     // Every outcome but Failed is told as recorded, with both texts empty.
                     if (outcome != Recorder::Outcome::Failed) {
                         told({}, {});
                         return;
                     }
                     // Set before told runs, so a status() asked from inside told already counts
                     // this row.
                     m_failed = true;
                     told(QStringLiteral("(not recorded: %1)").arg(why), why);
                 });
}

int RunRecord::status(int status) const
{
    // Just a 0 is replaced: with a row lost, 0 becomes 8 and 2 stays 2.
    return status == 0 && m_failed ? NotRecorded : status;
}

QString RunRecord::finish()
{
    // Drained first, since rows still under way could change the note.
    m_thread.drain();
    return m_thread.unreachableNote();
}
