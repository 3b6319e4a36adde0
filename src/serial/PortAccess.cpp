#include "serial/PortAccess.h"

#include "reader/Protocol.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifndef Q_OS_WIN
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PortAccess {

bool exists(const QString &device)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return true;
#else
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(device).constData(), &st) == 0;
#endif
}

bool hasAccess(const QString &device)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return true;
#else
    return ::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0;
#endif
}

QString deviceGroup(const QString &device)
{
    QString group = QStringLiteral("dialout");
#ifndef Q_OS_WIN
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(device).constData(), &st) == 0) {
        if (const struct group *g = ::getgrgid(st.st_gid))
            group = QString::fromLocal8Bit(g->gr_name);
    }
#else
    Q_UNUSED(device);
#endif
    return group;
}

QString loginName()
{
#ifndef Q_OS_WIN
    if (const struct passwd *user = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(user->pw_name);
#endif
    const QString name = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return name.isEmpty() ? QStringLiteral("your-login") : name;
}

QString accessHint(const QString &device)
{
#ifdef Q_OS_WIN
    return QStringLiteral("Permission denied for %1.").arg(device);
#else
    return QStringLiteral("Permission denied for %1. Ask the administrator to add you to the "
                          "group '%2' (sudo adduser %3 %2), then log out and in again.")
        .arg(device, deviceGroup(device), loginName());
#endif
}

#ifndef Q_OS_WIN
namespace {

// Where Qt's serial port puts its lock files, in its order, and how it names them: the name
// without "/dev/", every "/" made "_".
const QStringList &lockFolders()
{
    static const QStringList folders = {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"),
                                        QStringLiteral("/var/spool/locks"),
                                        QStringLiteral("/var/spool/uucp"), QStringLiteral("/tmp")};
    return folders;
}

QString lockName(QString device)
{
    if (device.startsWith(QLatin1String("/dev/")))
        device.remove(0, 5);
    device.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + device;
}

qint64 livePid(const QString &lockPath)
{
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = file.readLine(64).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0)
        return 0;
    if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
        return pid;
    return 0;
}

} // namespace
#endif

qint64 lockHolder(const QString &device)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return 0;
#else
    QStringList names = {lockName(device)};
    const QString canonical = QFileInfo(device).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != device)
        names << lockName(canonical);
    for (const QString &folder : lockFolders()) {
        for (const QString &name : names) {
            if (const qint64 pid = livePid(folder + QLatin1Char('/') + name))
                return pid;
        }
    }
    return 0;
#endif
}

State probe(const QString &device)
{
    if (device.isEmpty() || !exists(device))
        return State::Absent;
    if (lockHolder(device) != 0)
        return State::Busy;
    if (!hasAccess(device))
        return State::Denied;
    return State::Free;
}

QString stateName(State state)
{
    switch (state) {
    case State::Free:
        return QStringLiteral("free");
    case State::Busy:
        return QStringLiteral("busy");
    case State::Denied:
        return QStringLiteral("denied");
    case State::Absent:
        break;
    }
    return QStringLiteral("absent");
}

OpenFailure classifyOpenError(QSerialPort::SerialPortError error, const QString &device,
                              const QString &why)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::UnsupportedOperationError: // a regular file, /dev/null
    case QSerialPort::UnknownError:              // a directory
        return {
            Protocol::PortInvalid,
            QStringLiteral("Invalid port number: %1 is not a serial device (%2)").arg(device, why)};
    case QSerialPort::PermissionError:
        if (!hasAccess(device))
            return {Protocol::NoAccess, accessHint(device)};
        return {Protocol::PortAlreadyOpen,
                QStringLiteral("Port already open: %1 is in use by another program").arg(device)};
    case QSerialPort::OpenError:
        return {Protocol::PortAlreadyOpen, QStringLiteral("Port already open")};
    default:
        return {Protocol::NoAccess,
                QStringLiteral("The hardware is not available: %1 (%2)").arg(device, why)};
    }
}

bool meansDeviceLost(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    case QSerialPort::UnsupportedOperationError:
        return false;
    default:
        return true;
    }
}

} // namespace PortAccess
