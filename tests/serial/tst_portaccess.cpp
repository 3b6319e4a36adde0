#include "VirtualReader.h"
#include "comm/MSComm.h"
#include "serial/PortAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <grp.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// What this user may do with a device: the advice when it may not open it, and a lock file
// that is no regular file refusing the utility's open instead of hanging it.
class TestPortAccess : public QObject
{
    Q_OBJECT
private slots:
    void accessHint_data();
    void accessHint();
    void lockNotRegular_data();
    void lockNotRegular();
    void holderWithoutLockFile();
};

void TestPortAccess::holderWithoutLockFile()
{
    // A program that takes no lock file but has the device open is the holder all the same;
    // the reader on the other side of the pty is not.
    VirtualReader reader;
    QVERIFY(reader.isValid());
    QCOMPARE(PortAccess::holder(reader.devicePath()), 0);
    QProcess other;
    other.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("exec sleep 600 3<>\"$0\""), reader.devicePath()});
    QVERIFY(other.waitForStarted());
    QTRY_COMPARE(PortAccess::holder(reader.devicePath()), other.processId());
    QCOMPARE(PortAccess::processName(other.processId()), QStringLiteral("sleep"));
    other.kill();
    QVERIFY(other.waitForFinished());
    QCOMPARE(PortAccess::holder(reader.devicePath()), 0);
}

// Reading the fifo would block with no writer, and reading the tty with no input; a folder cannot
// be read as a file at all.
void TestPortAccess::lockNotRegular_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("symlink to a tty") << "symlink";
    QTest::newRow("folder") << "folder";
}

void TestPortAccess::lockNotRegular()
{
    QFETCH(QString, kind);
    if (!QFileInfo(QStringLiteral("/var/lock")).isWritable())
        QSKIP("the lock folder is not writable here");
    VirtualReader reader;
    VirtualReader other;
    // Qt's name for the pty's lock (measured): /dev/pts/3 -> LCK..pts_3.
    const QString lock =
        QStringLiteral("/var/lock/LCK..") + reader.devicePath().mid(5).replace(u'/', u'_');
    const QByteArray path = QFile::encodeName(lock);
    struct Remove
    {
        QByteArray path;
        ~Remove()
        {
            // unlink fails on a folder, which rmdir then takes. The guard is declared before the
            // entry is made, so it also cleans up when a check returns early.
            if (::unlink(path.constData()) != 0)
                ::rmdir(path.constData());
        }
    } remove{path};
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(path.constData(), 0644), 0);
    else if (kind == u"symlink")
        QCOMPARE(::symlink(QFile::encodeName(other.devicePath()).constData(), path.constData()), 0);
    else
        QVERIFY(QDir().mkdir(lock));

    struct Outcome
    {
        bool opened = false;
        int number = 0;
        QString description;
    };
    // In a thread of its own, so that a hang is a failure and can be undone.
    std::packaged_task<Outcome()> task([&reader] {
        // The port lives and dies on this thread; only the plain values in Outcome cross over.
        MSComm port;
        Outcome o;
        o.opened = port.setCommDevice(reader.devicePath()) && port.setPortOpen(true);
        o.number = port.errorNumber();
        o.description = port.errorDescription();
        return o;
    });
    // Fetched before the task is moved into the thread, since afterwards task holds nothing.
    std::future<Outcome> result = task.get_future();
    std::thread opener(std::move(task));
    if (result.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
        // Let the blocked read go: a writer for the fifo, the tty hung up.
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK the open fails at once when nobody reads the fifo, so fd may be
        // negative.
        if (fd >= 0)
            ::close(fd);
        other.vanish();
        // QFAIL returns, and destroying a joinable thread ends the program, so the join comes
        // first.
        opener.join();
        QFAIL("the open hung on the lock file");
    }
    opener.join();
    const Outcome o = result.get();
    QVERIFY(!o.opened);
    QCOMPARE(o.number, int(MSComm::PortAlreadyOpen));
    QCOMPARE(o.description,
             QStringLiteral("Port already open: %1 is busy: the lock file %2 is not a regular "
                            "file; remove it")
                 .arg(reader.devicePath(), lock));
    // Neither the device nor the tty behind the symlink got a byte.
    QCOMPARE(reader.received().size(), 0);
    QCOMPARE(other.received().size(), 0);
}

void TestPortAccess::accessHint_data()
{
    // Joining a group is advised for dialout when its bits allow both reading and writing: 620
    // lets it write alone, 660 lets it do both. The group root is not offered, even with 660.
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("advice"); // DEVICE and LOGIN stand for the device and the user
    QTest::newRow("root's, 600") << "root" << 0600
                                 << "Permission denied for DEVICE. Ask the administrator for "
                                    "access to DEVICE (owner root, mode 600).";
    QTest::newRow("root's, 660") << "root" << 0660
                                 << "Permission denied for DEVICE. Ask the administrator for "
                                    "access to DEVICE (owner root, mode 660).";
    QTest::newRow("dialout may write only") << "dialout" << 0620
                                            << "Permission denied for DEVICE. Ask the "
                                               "administrator for access to DEVICE (owner root, "
                                               "mode 620).";
    QTest::newRow("dialout may read and write")
        << "dialout" << 0660
        << "Permission denied for DEVICE. Ask the administrator to add you to the group "
           "'dialout' (sudo adduser LOGIN dialout), then log out and in again.";
}

void TestPortAccess::accessHint()
{
    QFETCH(QString, group);
    QFETCH(int, mode);
    QFETCH(QString, advice);
    const struct group *g = ::getgrnam(group.toLocal8Bit().constData());
    if (::geteuid() != 0 || !g)
        QSKIP("needs root and the group to set the device's group");
    VirtualReader reader;
    const QByteArray device = QFile::encodeName(reader.devicePath());
    // Owner 0 matches the "owner root" in the expected advice.
    QCOMPARE(::chown(device.constData(), 0, g->gr_gid), 0);
    QCOMPARE(::chmod(device.constData(), mode_t(mode)), 0);
    advice.replace(QLatin1String("DEVICE"), reader.devicePath());
    advice.replace(QLatin1String("LOGIN"), PortAccess::loginName());
    // Root may open the device whatever its mode, so the hint is asked for directly instead of
    // provoking a failed open.
    QCOMPARE(PortAccess::accessHint(reader.devicePath()), advice);
}

QTEST_GUILESS_MAIN(TestPortAccess)
#include "tst_portaccess.moc"
