/*
 * Tests MSComm on the devices of virtual readers, from opening and the ways it is refused, through
 * input, output and events, to a device that disappears while in use. Some tests go through the
 * COM number map, which is cleared after each of them, and others name the device path directly.
 * Failures are checked twice, by the returned value and by errorNumber, because the number stays
 * until it is cleared. Where bytes, events or a speed change arrive from the other side, the
 * checks retry while the event loop runs.
 */
#include "VirtualReader.h"
#include "comm/MSComm.h"
#include "comm/Module1.h"
#include "serial/ComPortMap.h"
#include "support/ComPorts.h"
#include "support/Sanitizers.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <chrono>
#include <thread>

namespace {

// Opens port on the reader's device at 9600,n,8,1.
bool openOn(MSComm &port, const VirtualReader &reader)
{
    // No settings are given because 9600,n,8,1 is what a new port starts with; badSettings checks
    // that same default.
    return port.setCommDevice(reader.devicePath()) && port.setPortOpen(true);
}

// User and system time of the whole process, with all its threads, in seconds: 1 s and 500000 µs
// give 1.5. Only the difference between two calls is of use.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

class TestMSComm : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void comPortMap();
    void openFailsWithoutDevice_data();
    void openFailsWithoutDevice();
    void deviceInUse();
    void oldLockOfALiveProgram();
    void operationsOnClosedPort_data();
    void operationsOnClosedPort();
    void badSettings();
    void outputArrivesUnchanged();
    void inputModesAndEmptying();
    void openStartsWithAnEmptyLine();
    void onCommOnArrival();
    void overflowEvent();
    void speedSeenByPeer();
    void vanishedDeviceClosesPort();
    void vanishedDuringWait();

private:
    QTemporaryDir m_dir;
    MappedPorts m_ports;
};

// Runs after every test function and every data row, failed ones included, so a mapping does not
// reach the next test.
void TestMSComm::cleanup()
{
    unmapPorts();
}

void TestMSComm::comPortMap()
{
    VirtualReader reader;
    mapPorts({{2, reader.devicePath()}});
    QCOMPARE(ComPortMap::deviceFor(2), reader.devicePath());
    QCOMPARE(ComPortMap::deviceFor(0), QString());
    QVERIFY(ComPortMap::describe(2).startsWith(QStringLiteral("COM2: ") + reader.devicePath()));
    // Only COM2 was mapped above. COM3 must show a path that does not exist and not a serial port
    // of the machine running the tests.
    QVERIFY(ComPortMap::describe(3).contains(QStringLiteral("/nonexistent/ttyQK")));

    // A typed device path names a device only when it is one.
    QCOMPARE(ComPortMap::resolveDeviceName(QStringLiteral("  ") + reader.devicePath()),
             reader.devicePath());
    QCOMPARE(ComPortMap::resolveDeviceName(QStringLiteral("/etc/hostname")), QString());
    QCOMPARE(ComPortMap::resolveDeviceName(QStringLiteral("/nonexistent/ttyUSB0")), QString());
    // A text that merely begins like a port name must not be taken for one.
    QCOMPARE(ComPortMap::resolveDeviceName(QStringLiteral("com3; rm -rf")), QString());

    // The port opens the mapped device.
    MSComm port;
    QVERIFY(port.setCommPort(2));
    QVERIFY2(port.setPortOpen(true), qPrintable(port.errorDescription()));
    QCOMPARE(port.deviceName(), reader.devicePath());
}

void TestMSComm::openFailsWithoutDevice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing path") << "missing";
    QTest::newRow("regular file") << "file";
    QTest::newRow("directory") << "directory";
    QTest::newRow("dangling link") << "link";
}

void TestMSComm::openFailsWithoutDevice()
{
    QFETCH(QString, kind);
    // For the "missing" row nothing is created, so the path stays without a file. The other rows
    // put something there that exists or half exists but is no serial device: an empty file, the
    // temporary folder itself, and a link whose target is absent.
    QString path = m_dir.filePath(kind);
    if (kind == QLatin1String("file")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("directory")) {
        path = m_dir.path();
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("gone")), path));
    }
    mapPorts({{2, path}});
    MSComm port;
    QVERIFY(port.setCommPort(2));
    QVERIFY(!port.setPortOpen(true));
    QCOMPARE(port.errorNumber(), int(MSComm::PortInvalid));
    QVERIFY(!port.errorDescription().isEmpty());
    QVERIFY(!port.PortOpen());
}

void TestMSComm::deviceInUse()
{
    VirtualReader reader;
    mapPorts({{3, reader.devicePath()}});
    MSComm first;
    MSComm second;
    QVERIFY(first.setCommPort(3));
    QVERIFY(second.setCommPort(3));
    QVERIFY2(first.setPortOpen(true), qPrintable(first.errorDescription()));

    QVERIFY(!second.setPortOpen(true)); // held by another port object
    QCOMPARE(second.errorNumber(), int(MSComm::PortAlreadyOpen));
    QVERIFY(!second.PortOpen());

    QVERIFY(!first.setPortOpen(true)); // already open here
    QCOMPARE(first.errorNumber(), int(MSComm::PortAlreadyOpen));
    // The refused second open must leave the port that is already open as it was.
    QVERIFY(first.PortOpen());

    // Errors stay until cleared, as with the classic control.
    QVERIFY(first.Output(QByteArray("x")));
    QCOMPARE(first.errorNumber(), int(MSComm::PortAlreadyOpen));
    first.clearError();
    QCOMPARE(first.errorNumber(), 0);

    // Closing the first port has to release the device completely, so that the second object can
    // open it in spite of its earlier error.
    first.setPortOpen(false);
    QVERIFY2(second.setPortOpen(true), qPrintable(second.errorDescription()));
}

// Another program's lock in its own format (minicom's "%10d minicom user"), older than the 30 s
// after which Qt would remove it: the port stays that program's, and its lock stays.
void TestMSComm::oldLockOfALiveProgram()
{
    QK_SKIP_PROCESSES_UNDER_TSAN();
    if (!QFileInfo(QStringLiteral("/var/lock")).isWritable())
        QSKIP("the lock folder is not writable here");
    VirtualReader reader;
    QProcess holder; // a live process for the lock to name
    holder.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(holder.waitForStarted());
    const qint64 pid = holder.processId();
    // Follows the usual naming of serial lock files: /dev/ is cut off and the remaining slashes
    // become underscores, so /dev/pts/3 has the lock LCK..pts_3.
    const QString lock =
        QStringLiteral("/var/lock/LCK..") + reader.devicePath().mid(5).replace(u'/', u'_');
    // The process number is padded to ten characters, so 1234 is written with six blanks in front.
    const QByteArray content = QByteArray::number(pid).rightJustified(10, ' ') + " minicom root\n";
    QFile f(lock);
    // NewOnly fails if the file exists, so the test cannot overwrite a lock that a real program
    // holds.
    QVERIFY2(f.open(QIODevice::NewOnly | QIODevice::ReadWrite), qPrintable(lock));
    QCOMPARE(f.write(content), content.size());
    QVERIFY(f.flush()); // the write would make it new again
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                          QFileDevice::FileModificationTime));
    f.close();

    MSComm port;
    // The results are collected first, and the lock and the child process are removed before
    // anything is checked. A failing QVERIFY leaves the function at once and would otherwise leave
    // the lock behind in the system's folder.
    const bool opened = openOn(port, reader);
    QFile left(lock);
    const bool kept = left.open(QIODevice::ReadOnly) && left.readAll() == content;
    QFile::remove(lock);
    holder.kill();
    holder.waitForFinished();
    QVERIFY(!opened);
    QVERIFY(kept);
    QCOMPARE(port.errorNumber(), int(MSComm::PortAlreadyOpen));
    QVERIFY2(
        port.errorDescription().endsWith(QStringLiteral("held by process %1 (minicom)").arg(pid)),
        qPrintable(port.errorDescription()));
    QCOMPARE(reader.lineSpeed(), 0); // never opened
}

void TestMSComm::operationsOnClosedPort_data()
{
    // The numbers select the case in the test's switch, so a new row needs a case of its own.
    QTest::addColumn<int>("operation");
    QTest::newRow("output text") << 0;
    QTest::newRow("output bytes") << 1;
    QTest::newRow("input") << 2;
    QTest::newRow("wait") << 3;
}

void TestMSComm::operationsOnClosedPort()
{
    QFETCH(int, operation);
    MSComm port;
    // Starts as true, so that a number without a case fails the check below instead of passing.
    bool ok = true;
    switch (operation) {
    case 0:
        ok = port.Output(QStringLiteral("abc"));
        break;
    case 1:
        ok = port.Output(QByteArray("\x1b\x00\x0d", 3));
        break;
    case 2:
        // A closed port gives an invalid QVariant, which differs from the valid but empty text an
        // open port returns when nothing has arrived.
        ok = port.Input().isValid();
        break;
    case 3:
        ok = port.waitForInput(10);
        break;
    }
    QVERIFY(!ok);
    QVERIFY(port.errorNumber() != 0);
    // The exact error is left open here, but it must not be one of the two that tell why opening
    // failed.
    QVERIFY(port.errorNumber() != MSComm::PortInvalid);
    QVERIFY(port.errorNumber() != MSComm::PortAlreadyOpen);
    // Closing a closed port is harmless.
    QVERIFY(port.setPortOpen(false));
}

void TestMSComm::badSettings()
{
    MSComm port;
    QVERIFY(!port.setSettings(QStringLiteral("fast,n,8,1")));
    QCOMPARE(port.errorNumber(), int(MSComm::InvalidPropertyValue));
    // A refused value must leave the previous settings in force, and the same goes for the input
    // mode below.
    QCOMPARE(port.Settings(), QStringLiteral("9600,n,8,1"));
    QVERIFY(!port.setInputMode(2));
    QCOMPARE(port.InputMode(), 0);
}

void TestMSComm::outputArrivesUnchanged()
{
    VirtualReader reader;
    reader.setBehaviour(VirtualReader::Behaviour::Silent);
    MSComm port;
    QVERIFY2(openOn(port, reader), qPrintable(port.errorDescription()));
    QSignalSpy written(&port, &MSComm::outputWritten);

    // Each character from 0 to 255 must leave as the one byte of the same number, zero and the
    // upper half included; an encoding such as UTF-8 would send two bytes from 128 on. With the
    // five bytes of the second call the reader gets 261.
    QString text;
    QByteArray expected;
    for (int c = 0; c < 256; ++c) {
        text.append(QChar(c));
        expected.append(char(c));
    }
    QVERIFY(port.Output(text));
    const QByteArray bytes("\x1b\x1d\x00\x10\x1d", 5);
    QVERIFY(port.Output(bytes));
    expected += bytes;
    // On their way already when Output returns: closing at once loses nothing.
    port.setPortOpen(false);
    QVERIFY(reader.waitForReceived(expected.size(), 3000));
    QCOMPARE(reader.receivedBytes(), expected);
    // One signal for each Output call, whatever its length.
    QCOMPARE(written.count(), 2);
}

void TestMSComm::inputModesAndEmptying()
{
    VirtualReader reader;
    reader.setBehaviour(VirtualReader::Behaviour::Silent);
    MSComm port;
    QVERIFY2(openOn(port, reader), qPrintable(port.errorDescription()));

    // The zero byte in the middle must not end the text: four bytes in, four characters out, each
    // with the number of its byte. The length is given for the same reason.
    reader.send(QByteArray("A\xAA\x00Z", 4));
    QTRY_COMPARE(port.InBufferCount(), qint64(4));
    const QVariant text = port.Input();
    QCOMPARE(text.typeId(), int(QMetaType::QString));
    QCOMPARE(text.toString(), QString::fromLatin1("A\xAA\x00Z", 4));
    QCOMPARE(port.Input().toString(), QString()); // emptied

    // From here on Input returns bytes instead of text, and the switch is made while the port is
    // open.
    QVERIFY(port.setInputMode(1));
    reader.send(QByteArray("\x80\xFF", 2));
    QTRY_COMPARE(port.InBufferCount(), qint64(2));
    const QVariant bytes = port.Input();
    QCOMPARE(bytes.typeId(), int(QMetaType::QByteArray));
    QCOMPARE(bytes.toByteArray(), QByteArray("\x80\xFF", 2));
    QCOMPARE(port.Input().toByteArray(), QByteArray());
}

void TestMSComm::openStartsWithAnEmptyLine()
{
    // A token read waits in the line before the port is opened: a port closed and opened again
    // starts empty, so only what comes after the open is input.
    VirtualReader reader;
    reader.setBehaviour(VirtualReader::Behaviour::TokenWaiting);
    MSComm port;
    QVERIFY2(openOn(port, reader), qPrintable(port.errorDescription()));
    reader.send("Z");
    QString input;
    // Input empties the buffer at each attempt, so the pieces are added up. Waiting for the Z
    // means that anything left from before the open would stand in front of it and fail the
    // comparison.
    QTRY_VERIFY((input += port.Input().toString()).contains(u'Z'));
    QCOMPARE(input, QStringLiteral("Z"));
}

void TestMSComm::onCommOnArrival()
{
    VirtualReader reader;
    reader.setBehaviour(VirtualReader::Behaviour::Silent);
    MSComm port;
    QVERIFY2(openOn(port, reader), qPrintable(port.errorDescription()));
    QList<int> events;
    // CommEvent is read inside the handler, while it still tells of this event. The input is taken
    // there too, as a program using the port would do.
    connect(&port, &MSComm::OnComm, this, [&] {
        events.append(port.CommEvent());
        port.Input();
    });
    reader.send("x");
    QTRY_VERIFY(!events.isEmpty());
    QCOMPARE(events.constFirst(), int(MSComm::EvReceive));
}

void TestMSComm::overflowEvent()
{
    VirtualReader reader;
    reader.setBehaviour(VirtualReader::Behaviour::Silent);
    MSComm port;
    QVERIFY2(openOn(port, reader), qPrintable(port.errorDescription()));
    QList<int> events;
    // Unlike the handler in onCommOnArrival, this one reads nothing, so the input piles up beyond
    // InBufferSize.
    connect(&port, &MSComm::OnComm, this, [&] { events.append(port.CommEvent()); });
    reader.send(QByteArray(int(MSComm::InBufferSize) + 4096, 'z'));
    QTRY_VERIFY_WITH_TIMEOUT(events.contains(int(MSComm::EvRxOver)), 10000);
    // The event marks the passing of the limit, so it comes once and not for each block that
    // arrives after that.
    QCOMPARE(events.count(int(MSComm::EvRxOver)), 1);
    // Nothing was dropped.
    QTRY_COMPARE(port.InBufferCount(), MSComm::InBufferSize + 4096);
}

void TestMSComm::speedSeenByPeer()
{
    VirtualReader reader;
    MSComm port;
    QVERIFY(port.setCommDevice(reader.devicePath()));
    QVERIFY(port.setSettings(QStringLiteral("1200,n,8,1")));
    QVERIFY(port.setPortOpen(true));
    // The reader notices a new speed a little later, so the comparison is retried. The second
    // change shows that settings reach a port that is already open, without closing it.
    QTRY_COMPARE(reader.lineSpeed(), 1200);
    QVERIFY(port.setSettings(QStringLiteral("115200,n,8,1"))); // while open
    QTRY_COMPARE(reader.lineSpeed(), 115200);
    QCOMPARE(port.baudRate(), 115200);
}

void TestMSComm::vanishedDeviceClosesPort()
{
    VirtualReader reader;
    MSComm port;
    QVERIFY2(openOn(port, reader), qPrintable(port.errorDescription()));
    QSignalSpy lost(&port, &MSComm::deviceLost);
    // Taken before the device goes, so that the cost of noticing the loss is counted as well.
    const double cpuBefore = cpuSeconds();
    reader.vanish();
    QVERIFY(lost.wait(5000));
    QVERIFY(!port.PortOpen());
    QVERIFY(lost.constFirst().constFirst().toString().contains(reader.devicePath()));
    // Not left spinning: a second of the event loop costs next to nothing.
    QTest::qWait(1000);
    // At least one second has passed by now. A loop woken again and again by the dead device would
    // have used close to a full second of processor time, well over the limit of half a second.
    QVERIFY2(cpuSeconds() - cpuBefore < 0.5, "the lost port keeps the loop busy");
    // Checked after the wait, so a loss that is reported again and again would show here.
    QCOMPARE(lost.count(), 1);
    QVERIFY(!port.Output(QByteArray("x")));
    QCOMPARE(port.errorNumber(), int(MSComm::PortNotOpen));
}

void TestMSComm::vanishedDuringWait()
{
    VirtualReader reader;
    reader.setBehaviour(VirtualReader::Behaviour::Silent);
    MSComm port;
    QVERIFY2(openOn(port, reader), qPrintable(port.errorDescription()));
    QSignalSpy lost(&port, &MSComm::deviceLost);
    // WaitReply blocks this thread and serves no events, so the device has to be removed from
    // another one. After 200 ms of the 3000 the wait is well under way.
    std::thread unplug([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        reader.vanish();
    });
    const std::optional<QString> reply = Module1::WaitReply(port, QStringLiteral("0"), 3000);
    // Joined before any check, because a failing QVERIFY returns at once, and destroying a thread
    // that was not joined ends the whole program. The thread also uses reader by reference.
    unplug.join();
    // Either the failed read or a timeout; never a hang, and the port is closed.
    QVERIFY(!reply.has_value() || reply->isEmpty());
    // If the wait ended without closing the port, the loss is noticed once the event loop runs
    // again, which the retries allow for. Either way it may be reported only once.
    QTRY_VERIFY(!port.PortOpen());
    QTRY_COMPARE(lost.count(), 1);
}

QTEST_MAIN(TestMSComm)
#include "tst_mscomm.moc"
