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

bool refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return false;
}

QString notAFile(const QFileInfo &info)
{
    if (info.isDir())
        return QStringLiteral("it is a folder");
#ifndef Q_OS_WIN
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(info.filePath()).constData(), &st) == 0) {
        if (S_ISFIFO(st.st_mode))
            return QStringLiteral("it is a named pipe, not a file");
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            return QStringLiteral("it is a device, not a file");
        if (S_ISSOCK(st.st_mode))
            return QStringLiteral("it is a socket, not a file");
    }
#endif
    return QStringLiteral("it is not a regular file");
}

// Opens only a regular file, and never waits doing so: a named pipe or a device may block
// open() or read() until someone else acts. Its kind is checked before anything opens it.
bool openRegular(QFile &file, QString *why)
{
    const QFileInfo info(file.fileName());
    if (info.exists() && !info.isFile())
        return refuse(why, notAFile(info));
#ifdef Q_OS_WIN
    if (!file.open(QIODevice::ReadOnly))
        return refuse(why, file.errorString());
    return true;
#else
    // A pipe put in its place after that check: the non-blocking open returns at once, and
    // fstat tells.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refuse(why, qt_error_string(errno));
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
        return refuse(why, file.errorString());
    }
    return true;
#endif
}

// Opens a device or named pipe for writing without waiting for a reader to come.
bool openDirect(QFile &file, QString *why)
{
#ifdef Q_OS_WIN
    if (!file.open(QIODevice::WriteOnly))
        return refuse(why, file.errorString());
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
            return refuse(why, QStringLiteral("it is a named pipe that no program reads from"));
        return refuse(why, GuardedFile::reason(error));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(why, file.errorString());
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
        result.reason = QStringLiteral("it is larger than %1 bytes").arg(MaxBytes);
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
        result.reason = file->errorString();
        return result;
    }
    if (content.size() > MaxBytes) {
        result.status = ReadResult::TooLarge;
        result.reason = QStringLiteral("it is larger than %1 bytes").arg(MaxBytes);
        return result;
    }
    result.status = ReadResult::Ok;
    result.text = joinLines(content);
    result.bytes = content;
    return result;
}

bool write(const QString &path, const QString &text, QString *why)
{
    const QByteArray line = text.toLatin1() + "\r\n";
    const QFileInfo info(path);
    if (info.isDir())
        return refuse(why, QStringLiteral("it is a folder"));

    if (info.exists() && !info.isFile()) {
        // A device or pipe cannot be replaced; write into it directly.
        QFile file(path);
        if (!openDirect(file, why))
            return false;
#ifdef Q_OS_WIN
        if (file.write(line) != line.size() || !file.flush())
            return refuse(why, file.errorString());
        return true;
#else
        return GuardedFile::writeInto(file.handle(), line, why);
#endif
    }
    return GuardedFile::write(path, line, why);
}

} // namespace SetFile
