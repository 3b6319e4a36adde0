#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A real disk of a few kilobytes: a tmpfs mounted on a temporary folder. Mounting needs root;
// elsewhere isMounted() is false and why() says so, for the test's QSKIP.
class SmallDisk
{
public:
    explicit SmallDisk(int kilobytes = 16)
    {
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary folder for the mount point");
            return;
        }
        if (::geteuid() != 0) {
            m_why = QStringLiteral("mounting a small tmpfs needs root");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                    options.constData()) != 0) {
            m_why = QStringLiteral("mount of a tmpfs refused: %1").arg(qt_error_string(errno));
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Takes every free byte with a file of this name; true once the disk says it is full.
    bool fill(const QString &name = QStringLiteral("filler"))
    {
        const int fd = ::open(QFile::encodeName(filePath(name)).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(512, 'f');
        bool full = false;
        for (int i = 0; i < 100000 && !full; ++i) {
            if (::write(fd, block.constData(), block.size()) < 0)
                full = errno == ENOSPC;
        }
        for (int i = 0; i < 512 && full; ++i) { // the last part of a block
            if (::write(fd, block.constData(), 1) < 0 && errno != ENOSPC)
                full = false;
        }
        ::close(fd);
        return full;
    }

    // The files in it, for a check that no temporary file was left behind.
    QStringList files() const
    {
        return QDir(path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};
