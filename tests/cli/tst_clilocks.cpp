#include "CliProcess.h"
#include "VirtualReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using Behaviour = VirtualReader::Behaviour;

// What lies in the lock folder, which everyone may write to, must neither hang the program nor
// make the listing and an open disagree; what a reader sends must not reach a terminal raw.
class tst_CliLocks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void craftedLocks_data();
    void craftedLocks();
    void interrupted_data();
    void interrupted();
    void answerEscaped_data();
    void answerEscaped();
    void vanishedInWords();

private:
    QTemporaryDir m_dir;
};

namespace {

// The lock Qt takes for a pty: "/var/lock/LCK..pts_3" for /dev/pts/3 (measured).
QString lockOf(const QString &device)
{
    QString name = device;
    name.remove(0, 5).replace(u'/', u'_');
    return QStringLiteral("/var/lock/LCK..") + name;
}

// Every entry planted in the lock folder goes again, also when a check failed.
struct Planted
{
    QStringList paths;
    ~Planted()
    {
        for (const QString &path : std::as_const(paths)) {
            const QByteArray name = QFile::encodeName(path);
            if (::unlink(name.constData()) != 0)
                ::rmdir(name.constData());
        }
    }
};

// A live process of another program than the lock names.
struct Sleeper
{
    QProcess process;
    Sleeper() { process.start(QStringLiteral("sleep"), {QStringLiteral("60")}); }
    ~Sleeper()
    {
        process.kill();
        process.waitForFinished();
    }
};

QJsonObject firstRow(const CliRun &run)
{
    return QJsonDocument::fromJson(run.out).array().at(0).toObject();
}

} // namespace

void tst_CliLocks::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (!QFileInfo(QStringLiteral("/var/lock")).isWritable())
        QSKIP("the lock folder is not writable here");
}

void tst_CliLocks::craftedLocks_data()
{
    QTest::addColumn<QString>("kind");       // file, folder, fifo, symlink, device
    QTest::addColumn<QByteArray>("content"); // a file's content; a symlink's target
    QTest::addColumn<int>("ageS");           // how old the file is
    QTest::addColumn<QString>("state");      // what ports says, and so what find finds
    QTest::addColumn<QString>("reason");     // in ports' words, after "busy"

    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray selfName =
        QFile::encodeName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    const QString notRegular =
        QStringLiteral("the lock file LOCK is not a regular file; remove it");
    // Qt vouches for no content it cannot read: such a lock counts for 30 s.
    QTest::newRow("empty") << "file" << QByteArray() << 0 << "busy"
                           << "held by the lock file LOCK";
    QTest::newRow("garbage") << "file" << QByteArray("not a pid\n") << 0 << "busy"
                             << "held by the lock file LOCK";
    QTest::newRow("-1") << "file" << QByteArray("-1\n") << 0 << "busy"
                        << "held by the lock file LOCK";
    QTest::newRow("garbage, a minute old") << "file" << QByteArray("not a pid\n") << 60 << "free"
                                           << "";
    QTest::newRow("pid above pid_max") << "file" << QByteArray("99999999\nqk4710\n") << 0 << "free"
                                       << "";
    // 2^32 + 1: pid 1 to kill(), no such process in /proc.
    QTest::newRow("pid beyond the range")
        << "file" << QByteArray("4294967297\nqk4710\n") << 0 << "free"
        << "";
    QTest::newRow("live unrelated process")
        << "file" << QByteArray("SLEEPER\nqk4710\n") << 0 << "free"
        << "";
    const QString selfHolder =
        QStringLiteral("held by process %1 (%2)").arg(QString(self), QFile::decodeName(selfName));
    QTest::newRow("live holder") << "file" << (self + '\n' + selfName + '\n') << 0 << "busy"
                                 << selfHolder;
    // A lock that names a live process is held, however old it is.
    QTest::newRow("live holder, a minute old")
        << "file" << (self + '\n' + selfName + '\n') << 60 << "busy" << selfHolder;
    QTest::newRow("another host") << "file" << QByteArray("SLEEPER\nqk4710\nelsewhere\n") << 0
                                  << "busy"
                                  << "held by process SLEEPER (qk4710) on elsewhere";
    // The formats other programs write: "%10d\n" (HDB), "%10d program user\n" (minicom), the
    // pid as 4 binary bytes (old UUCP). Qt reads none of them and counts them for 30 s only.
    QTest::newRow("minicom's format, live")
        << "file" << QByteArray("SLEEPER10 minicom root\n") << 0 << "busy"
        << "held by process SLEEPER (minicom)";
    QTest::newRow("minicom's format, live, a minute old")
        << "file" << QByteArray("SLEEPER10 minicom root\n") << 60 << "busy"
        << "held by process SLEEPER (minicom)";
    QTest::newRow("minicom's format, its process gone, a minute old")
        << "file" << QByteArray("  99999999 minicom root\n") << 60 << "free"
        << "";
    QTest::newRow("HDB format, live, a minute old")
        << "file" << QByteArray("SLEEPER10\n") << 60 << "busy"
        << "held by process SLEEPER (sleep)";
    QTest::newRow("HDB format, its process gone, a minute old")
        << "file" << QByteArray("  99999999\n") << 60 << "free"
        << "";
    // Whatever the lock folder holds never reaches the terminal raw.
    QTest::newRow("minicom's format, live, control characters in its name")
        << "file"
        << QByteArray("SLEEPER10 mini\x1b[2J\x9b"
                      "com root\n")
        << 0 << "busy"
        << "held by process SLEEPER (mini?[2J?com)";
    QTest::newRow("binary format, live, a minute old")
        << "file" << QByteArray("BINARY") << 60 << "busy"
        << "held by process SLEEPER (sleep)";
    // Qt removes a stale lock under a lock of its own, which it reads as blindly.
    QTest::newRow("stale, a fifo for its removal lock")
        << "file, fifo .rmlock" << QByteArray("not a pid\n") << 60 << "busy"
        << QStringLiteral("the lock file LOCK.rmlock is not a regular file; remove it");
    QTest::newRow("folder") << "folder" << QByteArray() << 0 << "busy" << notRegular;
    QTest::newRow("fifo") << "fifo" << QByteArray() << 0 << "busy" << notRegular;
    QTest::newRow("symlink to /dev/zero")
        << "symlink" << QByteArray("/dev/zero") << 0 << "busy" << notRegular;
    QTest::newRow("symlink to a tty")
        << "symlink" << QByteArray("TTY") << 0 << "busy" << notRegular;
    QTest::newRow("device") << "device" << QByteArray() << 0 << "busy" << notRegular;
}

// ports says busy or free exactly as an open finds it, and neither blocks.
void tst_CliLocks::craftedLocks()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(int, ageS);
    QFETCH(QString, state);
    QFETCH(QString, reason);

    VirtualReader reader;
    VirtualReader other; // its tty, for a symlink to lead to
    Sleeper sleeper;
    QVERIFY(sleeper.process.waitForStarted());
    const QByteArray sleeperPid = QByteArray::number(sleeper.process.processId());
    const qint32 binaryPid = qint32(sleeper.process.processId());
    content.replace("BINARY", QByteArray(reinterpret_cast<const char *>(&binaryPid), 4));
    content.replace("SLEEPER10", sleeperPid.rightJustified(10, ' '));
    content.replace("SLEEPER", sleeperPid);
    reason.replace(QLatin1String("SLEEPER"), QString::fromLatin1(sleeperPid));
    content.replace("TTY", QFile::encodeName(other.devicePath()));

    const QString lock = lockOf(reader.devicePath());
    reason.replace(QLatin1String("LOCK"), lock);
    const QByteArray path = QFile::encodeName(lock);
    Planted planted;
    planted.paths << lock;
    QVERIFY2(!QFileInfo::exists(lock) && !QFileInfo(lock).isSymLink(), qPrintable(lock));
    if (kind.startsWith(u"file")) {
        QFile f(lock);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        f.close();
        if (ageS > 0)
            QVERIFY(f.open(QIODevice::ReadWrite) &&
                    f.setFileTime(QDateTime::currentDateTime().addSecs(-ageS),
                                  QFileDevice::FileModificationTime));
        if (kind.endsWith(u"fifo .rmlock")) {
            planted.paths << lock + QStringLiteral(".rmlock");
            QCOMPARE(::mkfifo(path + ".rmlock", 0644), 0);
        }
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(lock));
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(path.constData(), 0644), 0);
    } else if (kind == u"symlink") {
        QCOMPARE(::symlink(content.constData(), path.constData()), 0);
    } else if (kind == u"device") {
        if (::mknod(path.constData(), S_IFCHR | 0644, makedev(1, 3)) != 0) // as /dev/null
            QSKIP("needs root to make a device node");
    }

    const QMap<int, QString> com = {{1, reader.devicePath()}};
    const CliRun ports = runCli({"ports", "--json"}, com, {}, 5000);
    QCOMPARE(ports.status, 0);
    QCOMPARE(firstRow(ports).value("state").toString(), state);
    const CliRun words = runCli({"ports"}, com, {}, 5000);
    QCOMPARE(words.status, 0);
    const QString line = words.outText().split(u'\n').value(1);
    QVERIFY2(line.contains(QStringLiteral("  %1  ").arg(state)) &&
                 (reason.isEmpty() ? line.trimmed().endsWith(state) : line.endsWith(reason)),
             qPrintable(line));
    // Listing opened nothing.
    QCOMPARE(reader.received().size(), 0);
    QCOMPARE(reader.lineSpeed(), 0);

    const CliRun find = runCli({"find", "--port", "com1", "--baud", "9600"}, com, {}, 5000);
    QCOMPARE(find.status, state == u"free" ? 0 : 5); // a named port that cannot be used
    if (state == u"busy") {
        const QString why =
            kind == u"file"
                ? QStringLiteral("%1 is in use by another program: ").arg(reader.devicePath()) +
                      reason
                : QStringLiteral("%1 is busy: ").arg(reader.devicePath()) + reason;
        QCOMPARE(find.errText(), QStringLiteral("qk4710: no QK-4710 answered (%1)\n").arg(why));
        QCOMPARE(reader.received().size(), 0); // not opened at all
    }
    if (kind == u"file" && state == u"busy") { // left as it was
        QFile f(lock);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
    // Qt's own verdict on a regular lock file, without the program's check before it (a free
    // one Qt met in find already, and removed as stale). Qt gives up on a lock after 30 s, also
    // on one that names a live process; the program does not.
    if (kind == u"file" && state == u"busy" && ageS == 0) {
        QSerialPort bare;
        bare.setPortName(reader.devicePath());
        QVERIFY(!bare.open(QIODevice::ReadWrite));
        QCOMPARE(bare.error(), QSerialPort::PermissionError);
    }
    // Nothing was followed or read through the entry.
    QCOMPARE(other.received().size(), 0);
    QCOMPARE(other.lineSpeed(), 0);
}

void tst_CliLocks::interrupted_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("signal");
    QTest::newRow("find, Ctrl+C") << QStringList{"find", "--port", "com1", "--port", "com2"}
                                  << SIGINT;
    QTest::newRow("find, SIGTERM")
        << QStringList{"find", "--port", "com1", "--port", "com2"} << SIGTERM;
    QTest::newRow("write, Ctrl+C")
        << QStringList{"write", "FILE", "--port", "com1", "--port", "com2"} << SIGINT;
}

// A FIFO for a lock file neither blocks the program nor keeps Ctrl+C and SIGTERM from ending it
// within a second, while another port is still being searched.
void tst_CliLocks::interrupted()
{
    QFETCH(QStringList, args);
    QFETCH(int, signal);
    VirtualReader fifoLocked;
    VirtualReader silent;
    silent.setBehaviour(Behaviour::Silent);
    const QString lock = lockOf(fifoLocked.devicePath());
    Planted planted;
    planted.paths << lock;
    QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0644), 0);
    const QString file = m_dir.filePath(QStringLiteral("reader.set"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("1b 1d 00 10 1d 06 00 00 00 10 02 41 42 ff ff ff ff ff 01 2F ff ff ff ff ff ff 01 2D "
            "ff ff ff ff ff ff \r\n");
    f.close();
    args.replaceInStrings(QStringLiteral("FILE"), file);

    QProcess process;
    startCli(process, args, {{1, fifoLocked.devicePath()}, {2, silent.devicePath()}});
    QVERIFY(process.waitForStarted());
    silent.waitForReceived(3, 10000); // searching the other port (unless blocked before)
    QTest::qWait(200);
    QVERIFY(signalCli(process, signal));
    const CliRun run = finishCli(process, 1000);
    QCOMPARE(run.status, 128 + signal);
    QCOMPARE(fifoLocked.received().size(), 0);
}

void tst_CliLocks::answerEscaped_data()
{
    QTest::addColumn<QByteArray>("answer"); // what the reader sends (CR LF follows; "0" marks it)
    QTest::addColumn<QString>("shown");     // between the quotes of find's line
    QTest::newRow("escape and bell")
        << QByteArray("QK4710\x1b[2J\x07V1.3") << "QK4710\\e[2J\\x07V1.3";
    QTest::newRow("8-bit CSI") << QByteArray("QK4710\x9b"
                                             "31mV1")
                               << "QK4710\\x9B31mV1";
    QTest::newRow("backslash and tab") << QByteArray("Q\\e\tK4710") << "Q\\\\e\\tK4710";
}

// What a reader sends shows escaped in the human output; JSON escapes as JSON does.
void tst_CliLocks::answerEscaped()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    VirtualReader reader;
    reader.setIdAnswer(answer + "\r\n");
    const QMap<int, QString> com = {{1, reader.devicePath()}};
    const CliRun words = runCli({"find", "--port", "com1", "--baud", "9600"}, com);
    QCOMPARE(words.status, 0);
    QCOMPARE(words.outText(),
             QStringLiteral("%1  COM1  9600  found  \"%2\"\n").arg(reader.devicePath(), shown));

    const CliRun json = runCli({"find", "--port", "com1", "--baud", "9600", "--json"}, com);
    QCOMPARE(json.status, 0);
    for (const char c : json.out.chopped(1))
        QVERIFY2(uchar(c) >= 0x20, json.out.constData());
    const QJsonObject found =
        QJsonDocument::fromJson(json.out).object().value("found").toArray().at(0).toObject();
    QCOMPARE(found.value("answer").toString(), QString::fromLatin1(answer));
}

// A reader that goes away is told in words, not in the system's ("Inappropriate ioctl").
void tst_CliLocks::vanishedInWords()
{
    VirtualReader reader(1200);
    reader.setBehaviour(Behaviour::NoAck);
    std::thread unplug([&reader] {
        if (reader.waitForReceived(3 + 34, 10000))
            reader.vanish();
    });
    const QString file = m_dir.filePath(QStringLiteral("vanish.set"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("1b 1d 00 10 1d 06 00 00 00 10 02 41 42 ff ff ff ff ff 01 2F ff ff ff ff ff ff 01 2D "
            "ff ff ff ff ff ff \r\n");
    f.close();
    const CliRun run =
        runCli({"write", file, "--port", reader.devicePath(), "--baud", "1200", "--json"});
    unplug.join();
    QCOMPARE(run.status, 5);
    const QJsonObject o =
        QJsonDocument::fromJson(run.out).object().value("results").toArray().first().toObject();
    // In words, not the system's "Inappropriate ioctl for device".
    QCOMPARE(o.value("message").toString(),
             reader.devicePath() + QStringLiteral(" went away after the settings were sent"));
    QVERIFY2(run.errText().contains(QStringLiteral("serial-error: ")) &&
                 run.errText().contains(QStringLiteral("went away")) &&
                 !run.errText().contains(QStringLiteral("ioctl")),
             run.err);
}

QTEST_GUILESS_MAIN(tst_CliLocks)
#include "tst_clilocks.moc"
