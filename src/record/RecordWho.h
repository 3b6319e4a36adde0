#pragma once

#include <QByteArray>
#include <QString>

// Who and what a row is about, as a station does not have to say each time: the defaults of
// --station, --operator and --batch (QK4710_STATION, QK4710_OPERATOR, QK4710_BATCH, else the
// host name, the login name and nothing), and the adapter of a device.
namespace RecordWho {

QString station();
QString operatorName();
QString batch();
// "A1B2C3D4 0403:6001": the USB serial number and VID:PID of the device's adapter, those it has;
// empty for a device that is no USB adapter (a built-in port, a pseudo-terminal).
QString adapter(const QString &device);
// The SHA-256 of a setting file's bytes, as lower-case hex.
QString sha256(const QByteArray &bytes);

} // namespace RecordWho
