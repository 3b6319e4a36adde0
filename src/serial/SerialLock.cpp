#include "serial/SerialLock.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

#include <cctype>
#include <cstring>
#include <limits>
#include <optional>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace SerialLock {

QString lockPath(const QString &device)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return {};
#else
    // Qt's folders in Qt's order; it uses the first it may read and write.
    static const QStringList folders = {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"),
                                        QStringLiteral("/var/spool/locks"),
                                        QStringLiteral("/var/spool/uucp"), QStringLiteral("/tmp")};
    if (device.isEmpty())
        return {};
    for (const QString &folder : folders) {
        const QFileInfo info(folder);
        if (!info.isReadable() || !info.isWritable())
            continue;
        QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        return folder + QStringLiteral("/LCK..") + name;
    }
    return {};
#endif
}

#ifndef Q_OS_WIN
namespace {

// More than any lock file's five short lines.
constexpr qint64 MaxLockBytes = 512;
// QLockFile's default: a lock it cannot vouch for counts after this age.
constexpr qint64 StaleAfterMs = 30000;
// A stale lock is removed under a lock of its own (".rmlock"), which may be stale in turn.
constexpr int MaxRemovalDepth = 3;

// What QLockFile reads from a lock: pid, program, host, machine id, boot id, one a line.
struct Content
{
    bool valid = false;
    qint64 pid = 0;
    QString appName;
    QString hostName;
    QByteArray hostId;
    QByteArray bootId;
};

Content parse(QByteArray bytes)
{
    bytes.replace('\r', QByteArray()); // read in text mode
    qsizetype pos = 0;
    const auto nextLine = [&]() {
        if (pos >= bytes.size())
            return QByteArray();
        const qsizetype newline = bytes.indexOf('\n', pos);
        const qsizetype end = newline < 0 ? bytes.size() : newline + 1;
        QByteArray line = bytes.mid(pos, end - pos);
        pos = end;
        line.chop(1); // as QLockFile does, newline or not
        return line;
    };
    Content c;
    const QByteArray pidLine = nextLine();
    if (pidLine.isEmpty())
        return c;
    c.appName = QString::fromUtf8(nextLine());
    c.hostName = QString::fromUtf8(nextLine());
    c.hostId = nextLine();
    c.bootId = nextLine();
    bool ok = false;
    c.pid = pidLine.toLongLong(&ok);
    c.valid = ok && c.pid > 0;
    return c;
}

// The name QLockFile gives a running process: its program's file name.
QString processName(qint64 pid)
{
    if (!QFile::exists(QStringLiteral("/proc/version")))
        return {};
    const QByteArray exe = "/proc/" + QByteArray::number(pid) + "/exe";
    char buf[4096];
    const ssize_t n = ::readlink(exe.constData(), buf, sizeof buf);
    if (n <= 0 || n >= ssize_t(sizeof buf))
        return QStringLiteral("/ERROR/");
    QByteArray target(buf, qsizetype(n));
    if (target.endsWith(" (deleted)"))
        target.chop(10);
    return QFileInfo(QFile::decodeName(target)).fileName();
}

bool processRunning(qint64 pid, const QString &appName)
{
    if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH)
        return false;
    const QString name = processName(pid);
    if (!name.isEmpty()) {
        QFileInfo app(appName);
        if (app.isSymLink())
            app.setFile(app.symLinkTarget());
        if (name != app.fileName())
            return false; // the pid now belongs to another program
    }
    return true;
}

bool alive(qint64 pid)
{
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() &&
           (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The system's name for a process (its command, which anyone may read), or empty.
QString commandOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.read(64).trimmed());
}

struct Holder
{
    qint64 pid = 0;
    QString program;
};

// A name read from the lock folder, which everyone may write to, safe to show on a terminal:
// short, without control characters.
QString shown(const QString &name)
{
    QString text = name.left(40);
    for (QChar &c : text)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            c = u'?';
    return text;
}

// The host a lock of Qt's names when it is not this one, as QLockFile tells them apart.
QString otherHost(const Content &c)
{
    bool sameHost = c.hostName.isEmpty() || c.hostName == QSysInfo::machineHostName();
    if (!c.hostId.isEmpty()) {
        const QByteArray ours = QSysInfo::machineUniqueId();
        if (!ours.isEmpty())
            sameHost = ours == c.hostId;
    }
    return sameHost ? QString()
                    : (c.hostName.isEmpty() ? QStringLiteral("another host") : c.hostName);
}

// The old binary format: the pid as the machine holds an int, four bytes that are no text.
bool isBinaryPid(const QByteArray &bytes)
{
    if (bytes.size() != 4)
        return false;
    for (const char c : bytes)
        if (!std::isdigit(uchar(c)) && c != ' ' && c != '\n')
            return true;
    return false;
}

// The holder a lock names when that process is alive. Qt's own format (pid, program, host,
// machine and boot id, a line each) as QLockFile judges it, without its 30 s limit; the formats
// other programs write by the pid alone, which is all they give.
std::optional<Holder> liveHolder(const QByteArray &bytes, const Content &c)
{
    if (c.valid && !c.appName.isEmpty()) { // Qt's own
        if (!otherHost(c).isEmpty() ||
            (!c.bootId.isEmpty() && c.bootId != QSysInfo::bootUniqueId()))
            return std::nullopt;
        if (!processRunning(c.pid, c.appName))
            return std::nullopt; // gone, or the pid now belongs to another program
        return Holder{c.pid, shown(QFileInfo(c.appName).fileName())};
    }
    qint64 pid = 0;
    QString program;
    if (isBinaryPid(bytes)) {
        qint32 binary = 0;
        std::memcpy(&binary, bytes.constData(), sizeof binary);
        pid = binary;
    } else {
        static const QRegularExpression text(
            QStringLiteral("^[ \\t]*(\\d{1,18})(?:[ \\t]+(\\S+))?"));
        const QRegularExpressionMatch match = text.match(QString::fromLatin1(bytes.left(80)));
        if (match.hasMatch()) {
            pid = match.captured(1).toLongLong();
            program = match.captured(2);
        }
    }
    if (!alive(pid))
        return std::nullopt;
    return Holder{pid, shown(program.isEmpty() ? commandOf(pid) : program)};
}

// QLockFile's staleness rule, as QSerialPort's open applies it.
bool apparentlyStale(const Content &c, const QDateTime &modified)
{
    if (c.valid) {
        if (otherHost(c).isEmpty()) {
            if (!c.bootId.isEmpty() && c.bootId != QSysInfo::bootUniqueId())
                return true;
            if (!processRunning(c.pid, c.appName))
                return true;
        }
    }
    return qAbs(modified.msecsTo(QDateTime::currentDateTimeUtc())) > StaleAfterMs;
}

// Whether QLockFile could take the file's locks and unlink it, as it does before removing a
// stale lock: a holder keeps flock and a POSIX lock on it.
bool removable(const QByteArray &path, int fd, const struct stat &st)
{
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0)
        return false;
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).path());
    struct stat dir
    {
    };
    if (::stat(folder.constData(), &dir) != 0 ||
        ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    const uid_t me = ::geteuid();
    if ((dir.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && dir.st_uid != me)
        return false;
    struct flock query
    {
    };
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &query) == 0 && query.l_type != F_UNLCK)
        return false;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
        return false;
    ::flock(fd, LOCK_UN);
    return true;
}

State judge(const QString &path, int depth)
{
    State state;
    state.path = path;
    const QByteArray name = QFile::encodeName(path);
    struct stat st
    {
    };
    if (::lstat(name.constData(), &st) != 0)
        return state; // none (or none we could see: Qt's own open then tells)
    if (!S_ISREG(st.st_mode)) {
        state.kind = Kind::NotRegular;
        return state;
    }
    // Never follow, never wait: the entry may have been swapped since lstat.
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    QByteArray bytes;
    if (fd >= 0) {
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            state.kind = Kind::NotRegular;
            return state;
        }
        bytes.resize(MaxLockBytes);
        qsizetype got = 0;
        while (got < MaxLockBytes) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(MaxLockBytes - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
    } else if (errno == ELOOP) {
        state.kind = Kind::NotRegular;
        return state;
    }
    const Content content = parse(bytes); // an unreadable file reads as no content, as in Qt
    if (const std::optional<Holder> holder = liveHolder(bytes, content)) {
        if (fd >= 0)
            ::close(fd);
        state.kind = Kind::Held;
        state.pid = holder->pid;
        state.program = holder->program;
        return state;
    }
    if (content.valid) {
        state.pid = content.pid;
        state.program = shown(QFileInfo(content.appName).fileName());
        state.host = shown(otherHost(content));
    }
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec, Qt::UTC)
                                   .addMSecs(st.st_mtim.tv_nsec / 1000000);
    state.kind = Kind::Held;
    if (apparentlyStale(content, modified) && depth < MaxRemovalDepth) {
        const State removal = judge(path + QStringLiteral(".rmlock"), depth + 1);
        if (removal.kind == Kind::NotRegular) {
            state = removal;
        } else if (removal.kind == Kind::Free && fd >= 0 && removable(name, fd, st)) {
            state = State{Kind::Free, path, 0, {}, {}}; // Qt removes it and opens
        }
    }
    if (fd >= 0)
        ::close(fd);
    return state;
}

} // namespace
#endif

State check(const QString &device)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return {};
#else
    QStringList paths = {lockPath(device)};
    const QString canonical = QFileInfo(device).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != device)
        paths << lockPath(canonical); // another program may hold the device by its real name
    for (const QString &path : std::as_const(paths)) {
        if (path.isEmpty())
            continue;
        const State state = judge(path, 0);
        if (state.kind != Kind::Free)
            return state;
    }
    return {};
#endif
}

QString reason(const State &state)
{
    switch (state.kind) {
    case Kind::Free:
        break;
    case Kind::Held: {
        if (state.pid <= 0)
            return QStringLiteral("held by the lock file %1").arg(state.path);
        QString text = QStringLiteral("held by process %1").arg(state.pid);
        if (!state.program.isEmpty())
            text += QStringLiteral(" (%1)").arg(state.program);
        if (!state.host.isEmpty())
            text += QStringLiteral(" on %1").arg(state.host);
        return text;
    }
    case Kind::NotRegular:
        return QStringLiteral("the lock file %1 is not a regular file; remove it").arg(state.path);
    }
    return {};
}

QString busyText(const QString &device, const State &state)
{
    switch (state.kind) {
    case Kind::Free:
        break;
    case Kind::Held:
        return QStringLiteral("%1 is in use by another program: %2").arg(device, reason(state));
    case Kind::NotRegular:
        return QStringLiteral("%1 is busy: %2").arg(device, reason(state));
    }
    return {};
}

} // namespace SerialLock
