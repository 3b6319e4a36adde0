#include "session/RunRecord.h"

#include "qk4710/Version.h"
#include "reader/Protocol.h"
#include "record/RecordTarget.h"
#include "record/RecordWho.h"
#include "serial/DeviceWatch.h"

std::unique_ptr<RunRecord> RunRecord::open(const Who &who, const QString &program,
                                           const QString &file, const LoadedSettings &settings,
                                           const QByteArray &command, QString *why, int *status)
{
    const std::optional<RecordTarget> target = RecordTarget::choose(who.record, why);
    if (!target) {
        *status = BadTarget;
        return nullptr;
    }
    std::unique_ptr<RunRecord> run(new RunRecord);
    if (!run->m_thread.open(*target, why)) {
        if (target->kind == RecordTarget::Kind::Sqlite ||
            !why->startsWith(QLatin1String("the shared record")))
            *why =
                QStringLiteral("the record %1 could not be opened: %2").arg(target->shown(), *why);
        *why += QStringLiteral("; nothing was sent");
        *status = NotOpened;
        return nullptr;
    }
    run->m_off = target->kind == RecordTarget::Kind::Off;
    RecordRow &base = run->m_base;
    base.station = who.station ? *who.station : RecordWho::station();
    base.operatorName = who.operatorName ? *who.operatorName : RecordWho::operatorName();
    base.batch = who.batch ? *who.batch : RecordWho::batch();
    base.program = program;
    base.version = QStringLiteral(QK4710_VERSION);
    base.file = file;
    base.fileSha256 = RecordWho::sha256(settings.bytes);
    base.command = QString::fromLatin1(command.toHex().toUpper());
    return run;
}

void RunRecord::add(const JobResult &r, const QString &status, Told told)
{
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
    m_thread.add(row,
                 [this, told = std::move(told)](Recorder::Outcome outcome, const QString &why) {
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
    return status == 0 && m_failed ? NotRecorded : status;
}

QString RunRecord::finish()
{
    m_thread.drain();
    return m_thread.unreachableNote();
}
