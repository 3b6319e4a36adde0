#include "record/RecordWho.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace RecordWho {

namespace {

QString fromEnvironment(const char *name, const QString &otherwise)
{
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
        if (const passwd *pw = ::getpwuid(::geteuid()))
            name = QString::fromLocal8Bit(pw->pw_name);
    }
    return name;
}

QString batch()
{
    return qEnvironmentVariable("QK4710_BATCH");
}

QString adapter(const QString &device)
{
    // Asked once per device and run: the list walks the system's devices.
    static QHash<QString, QString> known;
    const QString real = QFileInfo(device).canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(QLatin1String("/dev/tty")))
        return {};
    if (const auto it = known.constFind(real); it != known.cend())
        return *it;
    QString text;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (QFileInfo(info.systemLocation()).canonicalFilePath() != real)
            continue;
        QStringList parts;
        if (!info.serialNumber().isEmpty())
            parts << info.serialNumber();
        if (info.hasVendorIdentifier() && info.hasProductIdentifier())
            parts << QStringLiteral("%1:%2")
                         .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                         .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
        text = parts.join(QLatin1Char(' '));
        break;
    }
    known.insert(real, text);
    return text;
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace RecordWho
