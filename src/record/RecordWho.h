#pragma once

#include <QByteArray>
#include <QString>

// Who and what a row is about, as a station does not have to say each time: the defaults of
// --station, --operator and --batch (QK4710_STATION, QK4710_OPERATOR, QK4710_BATCH, else the
// host name, the login name and nothing).
namespace RecordWho {

QString station();
QString operatorName();
QString batch();
// The SHA-256 of a setting file's bytes, as lower-case hex.
QString sha256(const QByteArray &bytes);

} // namespace RecordWho
