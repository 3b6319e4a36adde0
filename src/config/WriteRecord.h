#pragma once

#include <QByteArray>
#include <QString>

class MSComm;

// The window's Write on the production record (QK4710_RECORD, else the station's file), as
// the command line keeps it. Empty when it is on record or the record is off; else why not.
struct WriteOutcome
{
    QString status;  // "ok", "no-ack", "serial-error"
    QString message; // why, for a failure
    int fromBaud = 0;
    int toBaud = 0;
    qint64 elapsedMs = 0;
};
QString recordWrite(const MSComm &port, const QByteArray &command, const WriteOutcome &outcome);
