/*
 * Gives the default station, operator and batch of a row, read from the environment anew at each
 * call, and the hash of a block of bytes.
 */
#include "record/RecordWho.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace RecordWho {

namespace {

QString fromEnvironment(const char *name, const QString &otherwise)
{
    // A variable set to empty text counts as set, and so gives an empty name instead of the
    // fallback.
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : otherwise;
}

} // namespace

QString station()
{
    return fromEnvironment("QK4710_STATION", QSysInfo::machineHostName());
}

QString operatorName()
{
    if (qEnvironmentVariableIsSet("QK4710_OPERATOR"))
        return qEnvironmentVariable("QK4710_OPERATOR");
    // The login name: the account the program runs as, as sudo and su leave LOGNAME.
    QString name = qEnvironmentVariable("LOGNAME");
    if (name.isEmpty()) {
        // An account without an entry leaves the name empty.
        if (const passwd *pw = ::getpwuid(::geteuid()))
            name = QString::fromLocal8Bit(pw->pw_name);
    }
    return name;
}

QString batch()
{
    return qEnvironmentVariable("QK4710_BATCH");
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace RecordWho
