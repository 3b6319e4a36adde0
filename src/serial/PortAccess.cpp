/*
 * Tells from file status, the user and group databases, lock files and /proc how a serial device
 * stands, and turns a failed open into an error number and a sentence for the user. probe runs its
 * checks in a fixed order and answers with the first that fails; classifyOpenError goes by Qt's
 * error and, for a refusal, by hasAccess, while accessHint builds its advice from the group
 * functions. Nothing is kept between calls, so an answer can be out of date by the time a port is
 * opened. On Windows the permission and device checks give fixed answers.
 */
#include "serial/PortAccess.h"

#include "reader/Protocol.h"
#include "serial/SerialLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
    // stat follows links, so a link counts while its target is there. A path behind a folder this
    // user may not search fails too and reads as absent.
    return ::stat(QFile::encodeName(device).constData(), &st) == 0;
#endif
}

bool hasAccess(const QString &device)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return true;
#else
    // access judges by the real user and group ids, not the effective ones, and both permissions
    // must be there at once.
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
        // The entry lies in storage the C library reuses at the next group lookup, so the name is
        // copied at once. A gid without an entry keeps the default.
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
    // Reached on Windows, or when the uid has no passwd entry. A variable that is set but empty
    // gives the placeholder as well.
    const QString name = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return name.isEmpty() ? QStringLiteral("your-login") : name;
}

// Both group bits must be set: mode 0660 leaves 0060 under the mask and passes, 0640 leaves 0040
// and gives an empty name, which accessHint takes as having no group to advise.
QString joinableGroup(const QString &device)
{
#ifndef Q_OS_WIN
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return {};
    // Membership of root's group is no advice to give, and one that may not read and write
    // would not help.
    if (st.st_gid == 0 || (st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return {};
    if (const struct group *g = ::getgrgid(st.st_gid))
        return QString::fromLocal8Bit(g->gr_name);
#else
    Q_UNUSED(device);
#endif
    return {};
}

// Compares two sources: what the databases say now and the groups this process carries. True needs
// the first to list the user and the second to lack the group.
bool joinedAfterLogin(const QString &group)
{
#ifdef Q_OS_WIN
    Q_UNUSED(group);
    return false;
#else
    const struct group *entry = ::getgrnam(QFile::encodeName(group).constData());
    if (!entry)
        return false;
    const gid_t gid = entry->gr_gid;
    bool listed = false;
    const QByteArray login = QFile::encodeName(loginName());
    for (char **member = entry->gr_mem; member && *member; ++member)
        listed = listed || login == *member;
    // A login's own group stands in its passwd entry and is often missing from the group's member
    // list.
    if (const struct passwd *user = ::getpwuid(::getuid()))
        listed = listed || user->pw_gid == gid;
    if (!listed)
        return false;
    // getgroups may leave out the effective group, so that one is asked for separately.
    if (::getegid() == gid)
        return false;
    // With size 0 the call only tells how many groups there are, which sizes the buffer for the
    // second call.
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<size_t>(count));
        const int got = ::getgroups(count, groups.data());
        for (int i = 0; i < got; ++i) {
            if (groups[static_cast<size_t>(i)] == gid)
                return false;
        }
    }
    return true;
#endif
}

QString reloginAdvice(const QString &group)
{
    return QStringLiteral("you were added to '%1' after this session began: log out and in again "
                          "(or run `newgrp %1`)")
        .arg(group);
}

QString ownerAndMode(const QString &device)
{
#ifndef Q_OS_WIN
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(device).constData(), &st) == 0) {
        const struct passwd *owner = ::getpwuid(st.st_uid);
        // The mask drops the file type bits; width 3, base 8 and the zero fill keep leading zeros,
        // so 0060 reads "060". An owner without a passwd entry is shown by uid.
        return QStringLiteral("owner %1, mode %2")
            .arg(owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(st.st_uid))
            .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
    }
#else
    Q_UNUSED(device);
#endif
    return {};
}

QString accessHint(const QString &device)
{
#ifdef Q_OS_WIN
    return QStringLiteral("Permission denied for %1.").arg(device);
#else
    const QString group = joinableGroup(device);
    if (group.isEmpty())
        return QStringLiteral("Permission denied for %1. Ask the administrator for access to %1 "
                              "(%2).")
            .arg(device, ownerAndMode(device));
    // Must come before the advice to be added to the group, which would send a user already listed
    // there to the administrator for nothing.
    if (joinedAfterLogin(group))
        return QStringLiteral("Permission denied for %1: %2.").arg(device, reloginAdvice(group));
    return QStringLiteral("Permission denied for %1. Ask the administrator to add you to the "
                          "group '%2' (sudo adduser %3 %2), then log out and in again.")
        .arg(device, group, loginName());
#endif
}

qint64 lockHolder(const QString &device)
{
    const SerialLock::State lock = SerialLock::check(device);
    // A held lock that names no pid gives 0 too, so 0 does not mean the port is free; probe goes
    // by the kind instead.
    return lock.kind == SerialLock::Kind::Held ? lock.pid : 0;
}

bool isSerialDevice(const QString &device)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return true;
#else
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(device).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // st_rdev is the device the node stands for; st_dev would be the file system the node lies on.
    const unsigned int major = ::major(st.st_rdev);
    if (major >= 136 && major <= 143) // pseudo-terminals, which the system lists nowhere
        return true;
    // Every other terminal device is in the tty class; /dev/null and /dev/zero are in mem.
    const QString node = QStringLiteral("/sys/dev/char/%1:%2").arg(major).arg(::minor(st.st_rdev));
    // For 188:0 the link /sys/dev/char/188:0/subsystem leads to a path ending in /class/tty.
    // Without this check a system lacking that folder would have its real ports told as not
    // serial.
    if (!QFileInfo::exists(QStringLiteral("/sys/dev/char")))
        return true; // no sysfs to ask: let the open tell
    return QFileInfo(node + QStringLiteral("/subsystem"))
        .symLinkTarget()
        .endsWith(QLatin1String("/class/tty"));
#endif
}

qint64 holder(const QString &device)
{
    if (const qint64 pid = lockHolder(device))
        return pid;
#ifdef Q_OS_LINUX
    // A program that takes no lock file (or one in another folder) still has the device open.
    const QString target = QFileInfo(device).canonicalFilePath();
    // Needed for the comparison below: a descriptor link that cannot be read gives an empty
    // target, which would equal an empty name here.
    if (target.isEmpty())
        return 0;
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : processes) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // Entries such as "self" or "net" are no pids, and this process's own descriptors would
        // only name itself.
        if (!number || pid == self)
            continue;
        QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        // System brings in device files and links that lead nowhere, such as sockets; regular
        // files are left out. Another user's folder that may not be read gives an empty list and
        // is passed over.
        const QStringList names = fds.entryList(QDir::System | QDir::NoDotAndDotDot);
        for (const QString &fd : names) {
            // The kernel shows the real name of an open file, so the device's canonical path is
            // compared, not the link it was asked by.
            if (QFile::symLinkTarget(fds.filePath(fd)) == target)
                return pid;
        }
    }
#endif
    return 0;
}

QString processName(qint64 pid)
{
#ifdef Q_OS_LINUX
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (pid > 0 && comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.read(256)).trimmed();
#else
    Q_UNUSED(pid);
#endif
    return {};
}

State probe(const QString &device)
{
    // The order decides the answer: a locked device this user may not open either is Busy, not
    // Denied, and the lock is not looked at for something that is no serial device.
    if (device.isEmpty() || !exists(device))
        return State::Absent;
    if (!isSerialDevice(device))
        return State::NotSerial;
    if (SerialLock::check(device).kind != SerialLock::Kind::Free)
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
    case State::NotSerial:
        return QStringLiteral("not-serial");
    case State::Absent:
        break;
    }
    return QStringLiteral("absent");
}

QString descriptorShortage()
{
#ifdef Q_OS_WIN
    return {};
#else
    // An open takes two that stay (the lock file, the device); with fewer left it cannot work.
    int taken[2] = {-1, -1};
    bool short_ = false;
    for (int &fd : taken) {
        // Both copies are held at once: with one descriptor left the first call succeeds and the
        // second fails with EMFILE. Other failures, such as a closed standard input, do not count
        // as a shortage.
        fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0 && errno == EMFILE)
            short_ = true;
    }
    for (const int fd : taken)
        if (fd >= 0)
            ::close(fd);
    rlimit limit{};
    // The copies are closed by now, so the probe itself uses up nothing that the caller needs.
    if (!short_ || ::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return {};
    return QStringLiteral("too many ports at once for this process's limit of %1 open files")
        .arg(qulonglong(limit.rlim_cur));
#endif
}

OpenFailure classifyOpenError(QSerialPort::SerialPortError error, const QString &device,
                              const QString &why)
{
    // Qt tells a lack of descriptors as "not a serial device" or as a lock it could not take.
    if (const QString shortage = descriptorShortage(); !shortage.isEmpty())
        return {Protocol::NoAccess,
                QStringLiteral("%1 could not be opened: %2").arg(device, shortage)};
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::UnsupportedOperationError: // a regular file, /dev/null
    case QSerialPort::UnknownError:              // a directory
        return {
            Protocol::PortInvalid,
            QStringLiteral("Invalid port number: %1 is not a serial device (%2)").arg(device, why)};
    case QSerialPort::PermissionError:
        // Qt gives the same error for missing permission and for a lock it could not take; a
        // device this user may read and write must therefore be in use.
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
    // An error not listed here counts as a lost device. UnsupportedOperationError is harmless on
    // an open port, though classifyOpenError takes it at open as a sign of no serial device.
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
