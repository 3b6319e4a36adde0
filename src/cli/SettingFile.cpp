#include "cli/SettingFile.h"

#include "session/SignalWatch.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Whether the program was started with a standard input. Looked at before main(): once the
// event loop exists, one of its own descriptors may have taken the free number 0.
#ifndef Q_OS_WIN
const bool StandardInputWasOpen = ::fcntl(STDIN_FILENO, F_GETFD) != -1;
#else
const bool StandardInputWasOpen = true;
#endif

// The names shown for the descriptor paths settingFileArgument() made.
QHash<QString, QString> &shownNames()
{
    static QHash<QString, QString> names;
    return names;
}

// Files written under a stand-in name: the folder's descriptor and the real name's bytes.
// linked: the stand-in is one more name of the existing file, which the write rewrites in
// place; it goes once written.
struct Rename
{
    int folder;
    QByteArray name;
    bool linked = false;
};
QHash<QString, Rename> &renames()
{
    static QHash<QString, Rename> pending;
    return pending;
}

bool isUtf8(const QByteArray &bytes)
{
    // Invalid bytes decode to U+FFFD, which encodes as three bytes, so the round trip differs: a
    // lone E9 comes back as EF BF BD.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

QString escapedName(const QByteArray &raw)
{
    QString shown;
    for (char c : raw) {
        // char may be signed; without the cast the byte E9 would be negative and count as below
        // 0x80. With it, E9 is shown as \xE9.
        const auto byte = uchar(c);
        shown += byte < 0x80 ? QString(QChar(byte))
                             : QStringLiteral("\\x") +
                                   QString::number(byte, 16).toUpper().rightJustified(2, u'0');
    }
    return shown;
}

} // namespace

std::optional<LoadedSettings> loadSettingArgument(const QString &path, QString *why)
{
    // Every file is read before a port is opened.
    const SignalWatch::EndAtOnce endAtOnce;
    if (path != QLatin1String("-"))
        return loadSettingFile(path, why, shownNames().value(path, path));
    SetFile::ReadResult file;
    QFile in;
    if (!StandardInputWasOpen) {
        file.reason = Reason::plain(QStringLiteral("standard input is closed"));
    } else if (!in.open(stdin, QIODevice::ReadOnly)) {
        file.reason = Reason::plain(in.errorString());
    } else {
        file = SetFile::read(static_cast<QIODevice &>(in));
    }
    return loadedSettings(file, QStringLiteral("standard input"), why);
}

QString settingFileArgument(const std::string &bytes)
{
    const QByteArray raw = QByteArray::fromStdString(bytes);
    const QString text = QString::fromUtf8(raw);
#ifdef Q_OS_LINUX
    if (isUtf8(raw))
        return text;
    const QString shown = escapedName(raw);
    // O_PATH reads nothing and blocks on nothing (a fifo stays unopened until Open's checks).
    const int fd = ::open(raw.constData(), O_PATH | O_CLOEXEC);
    // The descriptor path is plain ASCII and holds while the descriptor stays open. If the open
    // failed, the decoded text with its replacement characters serves as the path, and messages
    // still show the escaped bytes.
    const QString path = fd < 0 ? text : QStringLiteral("/proc/self/fd/%1").arg(fd);
    shownNames().insert(path, shown);
    return path;
#else
    return text;
#endif
}

QString outputFileArgument(const std::string &bytes)
{
    const QByteArray raw = QByteArray::fromStdString(bytes);
    const QString text = QString::fromUtf8(raw);
#ifdef Q_OS_LINUX
    if (isUtf8(raw))
        return text;
    const qsizetype slash = raw.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : raw.left(qMax<qsizetype>(slash, 1));
    const QByteArray name = raw.mid(slash + 1);
    const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || name.isEmpty()) {
        shownNames().insert(text, escapedName(raw));
        return text;
    }
    const QString through = QStringLiteral("/proc/self/fd/%1/").arg(fd);
    QString path;
    if (isUtf8(name)) {
        path = through + QString::fromUtf8(name);
    } else {
        const QString standIn = QStringLiteral(".qk4710-%1.set").arg(::getpid());
        path = through + standIn;
        // A file with other names is to be rewritten, not replaced: the stand-in is made one
        // more of its names, and the writer rewrites a file of several names in place.
        struct stat st;
        const bool linked = ::fstatat(fd, name.constData(), &st, 0) == 0 && S_ISREG(st.st_mode) &&
                            st.st_nlink > 1 &&
                            ::linkat(fd, name.constData(), fd, QFile::encodeName(standIn), 0) == 0;
        renames().insert(path, {fd, name, linked});
    }
    shownNames().insert(path, escapedName(raw));
    return path;
#else
    return text;
#endif
}

bool finishOutput(const QString &path, QString *why)
{
#ifdef Q_OS_LINUX
    if (!renames().contains(path))
        return true;
    const Rename rename = renames().take(path);
    const QByteArray standIn = QFile::encodeName(path.mid(path.lastIndexOf(u'/') + 1));
    if (rename.linked) {
        ::unlinkat(rename.folder, standIn.constData(), 0);
        return true;
    }
    struct stat st;
    // SetFile::write writes into a device or pipe in place; a rename would replace it.
    if (::fstatat(rename.folder, rename.name.constData(), &st, 0) == 0 && !S_ISREG(st.st_mode)) {
        ::unlinkat(rename.folder, standIn.constData(), 0);
        *why = QStringLiteral("it is not a regular file");
        return false;
    }
    if (::renameat(rename.folder, standIn.constData(), rename.folder, rename.name.constData()) !=
        0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        ::unlinkat(rename.folder, standIn.constData(), 0);
        return false;
    }
#else
    Q_UNUSED(path);
    Q_UNUSED(why);
#endif
    return true;
}

void abandonOutput(const QString &path)
{
#ifdef Q_OS_LINUX
    const auto it = renames().constFind(path);
    if (it != renames().cend() && it->linked)
        ::unlinkat(it->folder, QFile::encodeName(path.mid(path.lastIndexOf(u'/') + 1)).constData(),
                   0);
    renames().remove(path);
#else
    Q_UNUSED(path);
#endif
}

QString shownFileName(const QString &path)
{
    return shownNames().value(path, path);
}
