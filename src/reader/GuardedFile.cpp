#include "reader/GuardedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace GuardedFile {

namespace Faults {
namespace {
struct Armed
{
    Step step;
    int remaining;
    int error;
};
QList<Armed> armed;
int endPoint = 0;
} // namespace

void failAt(Step step, int nth, int error)
{
    armed.append({step, nth, error});
}

void endAt(int nth)
{
    endPoint = nth;
}

void clear()
{
    armed.clear();
    endPoint = 0;
}
} // namespace Faults

namespace {

using Faults::Step;

// A point between two calls that touch the disk, where a test may end the process.
void point()
{
    if (Faults::endPoint > 0 && --Faults::endPoint == 0)
        ::kill(::getpid(), SIGKILL);
}

// True when a test made this call fail; errno then holds its error. Each call that touches the
// disk asks just before it.
bool injected(Step step)
{
    point();
    for (qsizetype i = 0; i < Faults::armed.size(); ++i) {
        Faults::Armed &a = Faults::armed[i];
        if (a.step == step && --a.remaining == 0) {
            errno = a.error;
            Faults::armed.removeAt(i);
            return true;
        }
    }
    return false;
}

bool refuse(Reason *why, const Reason &reason)
{
    if (why)
        *why = reason;
    return false;
}

bool fail(Reason *why, int error)
{
    return refuse(why, Reason::ofError(error));
}

Reason notRegular()
{
    return Reason(QT_TRANSLATE_NOOP("FileReason", "it is not a regular file"));
}

#ifndef Q_OS_WIN

// Writes all of bytes at offset (-1: where the descriptor stands, for a pipe or device),
// however the system splits it.
bool writeAll(int fd, const QByteArray &bytes, off_t offset)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const size_t part = size_t(qMin<qsizetype>(bytes.size() - done, 64 * 1024));
        const char *data = bytes.constData() + done;
        const ssize_t n = injected(Step::Write) ? -1
                          : offset < 0          ? ::write(fd, data, part)
                                                : ::pwrite(fd, data, part, offset + done);
        point();
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

bool sync(int fd)
{
    const bool done = !injected(Step::Sync) && ::fsync(fd) == 0;
    point();
    return done;
}

bool truncateTo(int fd, off_t size)
{
    const bool done = !injected(Step::Truncate) && ::ftruncate(fd, size) == 0;
    point();
    return done;
}

bool readAll(int fd, off_t size, QByteArray *bytes)
{
    bytes->resize(qsizetype(size));
    off_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes->data() + done, size_t(size - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The temporary file beside target, created new (never an existing one). Its name has a
// fixed length, so that a target of the longest name the disk takes can still be replaced.
int createBeside(const QString &target, QByteArray *name)
{
    const QString folder = QFileInfo(target).absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = QFile::encodeName(
            folder + QStringLiteral("/.qk4710-%1.tmp")
                         .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (injected(Step::Create))
            return -1;
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        point();
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// bytes followed by line ends up to size: the files written here (setting files, received
// text) are read by lines, and line ends after the text add only empty lines, which Open
// joins to nothing.
QByteArray paddedTo(const QByteArray &bytes, qsizetype size)
{
    return size > bytes.size() ? bytes + QByteArray(size - bytes.size(), '\n') : bytes;
}

// The file itself rewritten, for a file in a folder the user may not write or a file with
// other names (a rename would leave them on the old file). Each state the file passes
// through reads as the old text or the new, should the program be stopped at any point:
//   1. line ends after the old text, as many as the new text has bytes: the room is taken
//      before anything is overwritten, so a full disk leaves the old text (cut back);
//   2. the new text over the start, padded with line ends to the old length, in one write
//      (a kill never parts a write within one page, and a setting file is far less);
//   3. the file cut to the new text's length.
// A step that fails puts the old text back the same way round (padded, then cut).
bool rewriteInPlace(const QByteArray &name, const QByteArray &bytes, bool linked, Reason *why)
{
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES && ::access(name.constData(), W_OK) == 0)
            return refuse(why, linked ? Reason(QT_TRANSLATE_NOOP(
                                            "FileReason", "the file has other names (hard links) "
                                                          "and cannot be read back, so it cannot "
                                                          "be replaced safely"))
                                      : Reason(QT_TRANSLATE_NOOP(
                                            "FileReason", "the folder is closed to you and the "
                                                          "file cannot be read back, so it cannot "
                                                          "be replaced safely")));
        return fail(why, errno);
    }
    struct stat st
    {
    };
    QByteArray old;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(why, notRegular());
    }
    if (!readAll(fd, st.st_size, &old)) {
        const int error = errno;
        ::close(fd);
        return fail(why, error);
    }
    const qsizetype oldSize = old.size();
    const qsizetype size = qMax(oldSize, bytes.size());

    if (!writeAll(fd, QByteArray(bytes.size(), '\n'), off_t(oldSize)) || !sync(fd)) {
        const int error = errno;
        const bool restored = ::ftruncate(fd, off_t(oldSize)) == 0 && ::fsync(fd) == 0;
        ::close(fd);
        if (!restored)
            return refuse(
                why, Reason(QT_TRANSLATE_NOOP("FileReason", "%1, and the file could not be cut "
                                                            "back to its old length"),
                            {Reason::ofError(error)}));
        return fail(why, error);
    }
    if (!writeAll(fd, paddedTo(bytes, size), 0) || !sync(fd) ||
        !truncateTo(fd, off_t(bytes.size())) || !sync(fd)) {
        const int error = errno;
        const bool restored = writeAll(fd, paddedTo(old, size), 0) &&
                              ::ftruncate(fd, off_t(oldSize)) == 0 && ::fsync(fd) == 0;
        ::close(fd);
        if (!restored)
            return refuse(
                why, Reason(QT_TRANSLATE_NOOP("FileReason", "%1, and the old content could not "
                                                            "be put back"),
                            {Reason::ofError(error)}));
        return fail(why, error);
    }
    ::close(fd);
    return true;
}

#endif

} // namespace

#ifndef Q_OS_WIN
bool writeInto(int fd, const QByteArray &bytes, Reason *why)
{
    if (!writeAll(fd, bytes, -1))
        return fail(why, errno);
    return true;
}
#endif

QString reason(int error)
{
    return Reason::ofError(error).english();
}

bool write(const QString &path, const QByteArray &bytes, QString *why)
{
    Reason reason;
    const bool done = write(path, bytes, &reason);
    if (!done && why)
        *why = reason.english();
    return done;
}

bool write(const QString &path, const QByteArray &bytes, Reason *why)
{
    QFileInfo info(path);
    if (info.isSymLink())
        info.setFile(info.exists() ? info.canonicalFilePath() : info.symLinkTarget());
    if (info.isDir())
        return refuse(why, Reason(QT_TRANSLATE_NOOP("FileReason", "it is a folder")));
    if (info.exists() && !info.isFile())
        return refuse(why, notRegular());
    const QString target = info.absoluteFilePath();

#ifdef Q_OS_WIN
    QSaveFile file(target);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        const QString text = file.errorString();
        file.cancelWriting();
        return refuse(why, Reason::plain(text));
    }
    return file.commit() || refuse(why, Reason::plain(file.errorString()));
#else
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old
    {
    };
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    // Replaced by a rename, a read-only file would go all the same.
    if (exists && ::access(targetName.constData(), W_OK) != 0)
        return fail(why, errno);

    // Replaced by a rename, a file with other names would leave them on the old content.
    if (exists && old.st_nlink > 1)
        return rewriteInPlace(targetName, bytes, true, why);

    QByteArray tempName;
    const int fd = createBeside(target, &tempName);
    if (fd < 0) {
        const int error = errno;
        if (exists && (error == EACCES || error == EPERM))
            return rewriteInPlace(targetName, bytes, false, why);
        return fail(why, error);
    }
    if (exists) {
        // The new file as the old one was; a user who may not give it away keeps it.
        const bool sameOwner = ::fchown(fd, old.st_uid, old.st_gid) == 0;
        const bool sameMode = ::fchmod(fd, old.st_mode & 07777) == 0;
        Q_UNUSED(sameOwner);
        Q_UNUSED(sameMode);
    }
    bool done = writeAll(fd, bytes, 0) && sync(fd);
    int error = errno;
    const bool closed = ::close(fd) == 0;
    point();
    if (injected(Step::Close) || !closed) {
        if (done)
            error = errno;
        done = false;
    }
    if (done &&
        (injected(Step::Rename) || ::rename(tempName.constData(), targetName.constData()) != 0)) {
        error = errno;
        done = false;
    }
    point();
    if (!done) {
        ::unlink(tempName.constData());
        return fail(why, error);
    }
    // The rename itself on disk; a folder that cannot be synced does not undo the save.
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
#endif
}

} // namespace GuardedFile
