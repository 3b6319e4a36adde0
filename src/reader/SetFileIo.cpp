#include "reader/SetFile.h"

#include "reader/GuardedFile.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Reading and writing setting files: only regular files are opened for reading, and never in
// a way that could block; writes go through GuardedFile.
namespace SetFile {

namespace {

bool refuse(Reason *why, const Reason &reason)
{
    if (why)
        *why = reason;
    return false;
}

Reason notAFile(const QFileInfo &info)
{
    if (info.isDir())
        return Reason(QT_TRANSLATE_NOOP("FileReason", "it is a folder"));
#ifndef Q_OS_WIN
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(info.filePath()).constData(), &st) == 0) {
        if (S_ISFIFO(st.st_mode))
            return Reason(QT_TRANSLATE_NOOP("FileReason", "it is a named pipe, not a file"));
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            return Reason(QT_TRANSLATE_NOOP("FileReason", "it is a device, not a file"));
        if (S_ISSOCK(st.st_mode))
            return Reason(QT_TRANSLATE_NOOP("FileReason", "it is a socket, not a file"));
    }
#endif
    return Reason(QT_TRANSLATE_NOOP("FileReason", "it is not a regular file"));
}

#ifndef Q_OS_WIN
// Why a file could not be opened for reading.
Reason unreadable(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Reason(QT_TRANSLATE_NOOP("FileReason", "it does not exist"));
    case EACCES:
    case EPERM:
        return Reason(QT_TRANSLATE_NOOP("FileReason", "you may not read it"));
    default:
        return Reason::plain(qt_error_string(error));
    }
}
#endif

Reason tooLarge()
{
    return Reason(QT_TRANSLATE_NOOP("FileReason", "it is larger than %1 bytes"),
                  {Reason::plain(QString::number(MaxBytes))});
}

// Opens only a regular file, and never waits doing so: a named pipe or a device may block
// open() or read() until someone else acts. Its kind is checked before anything opens it.
bool openRegular(QFile &file, Reason *why)
{
    const QFileInfo info(file.fileName());
    if (info.exists() && !info.isFile())
        return refuse(why, notAFile(info));
#ifdef Q_OS_WIN
    if (!file.open(QIODevice::ReadOnly))
        return refuse(why, Reason::plain(file.errorString()));
    return true;
#else
    // A pipe put in its place after that check: the non-blocking open returns at once, and
    // fstat tells.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refuse(why, unreadable(errno));
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(why, notAFile(info));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(why, Reason::plain(file.errorString()));
    }
    return true;
#endif
}

// Opens a device or named pipe for writing without waiting for a reader to come.
bool openDirect(QFile &file, Reason *why)
{
#ifdef Q_OS_WIN
    if (!file.open(QIODevice::WriteOnly))
        return refuse(why, Reason::plain(file.errorString()));
    return true;
#else
    const QByteArray name = QFile::encodeName(file.fileName());
    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat st
        {
        };
        if (error == ENXIO && ::stat(name.constData(), &st) == 0 && S_ISFIFO(st.st_mode))
            return refuse(why, Reason(QT_TRANSLATE_NOOP(
                                   "FileReason", "it is a named pipe that no program reads from")));
        return refuse(why, Reason::ofError(error));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(why, Reason::plain(file.errorString()));
    }
    return true;
#endif
}

} // namespace

ReadResult read(const QString &path)
{
    ReadResult result;
    QFile file(path);
    if (!openRegular(file, &result.reason))
        return result;
    if (file.size() > MaxBytes) {
        result.status = ReadResult::TooLarge;
        result.reason = tooLarge();
        return result;
    }
    return read(static_cast<QIODevice &>(file));
}

ReadResult read(QIODevice &device)
{
    ReadResult result;
    // One byte more than allowed tells a file that grew, or a device that reports no size.
    QByteArray content;
    while (content.size() <= MaxBytes) {
        const QByteArray part = device.read(MaxBytes + 1 - content.size());
        if (part.isEmpty())
            break;
        content += part;
    }
    if (const auto *file = qobject_cast<QFileDevice *>(&device);
        file && file->error() != QFileDevice::NoError) {
        result.reason = Reason::plain(file->errorString());
        return result;
    }
    if (content.size() > MaxBytes) {
        result.status = ReadResult::TooLarge;
        result.reason = tooLarge();
        return result;
    }
    result.status = ReadResult::Ok;
    result.text = joinLines(content);
    result.bytes = content;
    return result;
}

bool write(const QString &path, const QString &text, QString *why)
{
    Reason reason;
    const bool done = write(path, text, &reason);
    if (!done && why)
        *why = reason.english();
    return done;
}

bool write(const QString &path, const QString &text, Reason *why)
{
    const QByteArray line = text.toLatin1() + "\r\n";
    const QFileInfo info(path);
    if (info.isDir())
        return refuse(why, notAFile(info));

    if (info.exists() && !info.isFile()) {
        // A device or pipe cannot be replaced; write into it directly.
        QFile file(path);
        if (!openDirect(file, why))
            return false;
#ifdef Q_OS_WIN
        if (file.write(line) != line.size() || !file.flush())
            return refuse(why, Reason::plain(file.errorString()));
        return true;
#else
        return GuardedFile::writeInto(file.handle(), line, why);
#endif
    }
    return GuardedFile::write(path, line, why);
}

} // namespace SetFile
