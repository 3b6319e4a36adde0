#include "config/WriteRecord.h"

#include "comm/MSComm.h"
#include "qk4710/Version.h"
#include "record/RecordWho.h"
#include "record/Recorder.h"
#include "serial/DeviceWatch.h"

QString recordWrite(const MSComm &port, const QByteArray &command, const WriteOutcome &outcome)
{
    QString why;
    const std::optional<RecordTarget> target = RecordTarget::choose(std::nullopt, &why);
    if (!target)
        return why;
    // Opened for the one row: the window may stay open for days, the file is shared.
    const std::unique_ptr<Recorder> recorder = Recorder::open(*target, &why);
    if (!recorder)
        return why;
    RecordRow row;
    row.station = RecordWho::station();
    row.operatorName = RecordWho::operatorName();
    row.batch = RecordWho::batch();
    row.program = QStringLiteral("qk4710-utility");
    row.version = QStringLiteral(QK4710_VERSION);
    if (port.CommPort() > 0)
        row.port = QStringLiteral("COM%1").arg(port.CommPort());
    row.device = port.deviceName();
    row.adapter = DeviceIdentity::of(row.device).adapterText();
    if (outcome.fromBaud > 0)
        row.fromBaud = outcome.fromBaud;
    if (outcome.toBaud > 0)
        row.toBaud = outcome.toBaud;
    row.command = QString::fromLatin1(command.toHex().toUpper());
    row.status = outcome.status;
    row.message = outcome.message;
    row.attempts = 1;
    row.elapsedMs = outcome.elapsedMs;
    // Kept for a shared record out of reach is on record all the same.
    if (recorder->add(row, &why) == Recorder::Outcome::Failed)
        return why;
    return {};
}
