/*
 * Checks how a device is recognised and how its return is noticed. The first half calls
 * DeviceIdentity's functions on table rows: the USB port in a sysfs path, whether two identities
 * are the same adapter, and the node or key behind a path. The second half starts a DeviceWatch on
 * a path in a temporary folder, then puts a VirtualReader link or a plain file there and counts
 * the signals with a QSignalSpy. Time limits are built from the watch's own constants, and the
 * waits run the event loop so that its signals can come.
 */
#include "VirtualReader.h"
#include "serial/DeviceWatch.h"
#include "support/ComPorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <memory>

// The watch for a vanished device, with virtual readers at a stable link: a reader that goes
// takes its link with it, a new one at the same link is the device plugged back in.
class TestDeviceWatch : public QObject
{
    Q_OBJECT

private slots:
    void usbPortOf_data();
    void usbPortOf();
    void sameAdapter_data();
    void sameAdapter();
    void ptyIsKnownByItsPath();
    void nodeOf_data();
    void nodeOf();
    void canReturn_data();
    void canReturn();
    void returnAtTheSameLink();
    void folderMadeAfterTheLoss();
    void aFileIsNoDevice();
    void returnBesideStation();

private:
    MappedPorts m_ports; // nothing here opens a port; listing them opens none either
};

// The port is the name in front of the colon in the interface folder: 1-2:1.0 gives 1-2. Behind
// hubs the path holds several ports, 3-1, 3-1.4 and 3-1.4.2, and the deepest one counts. A path
// without a USB part, or an empty one, gives an empty port.
void TestDeviceWatch::usbPortOf_data()
{
    QTest::addColumn<QString>("sysfs");
    QTest::addColumn<QString>("port");
    QTest::newRow("ftdi") << "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0"
                          << "1-2";
    QTest::newRow("behind a hub")
        << "/sys/devices/pci0000:00/0000:00:14.0/usb3/3-1/3-1.4/3-1.4.2/3-1.4.2:1.0/tty/ttyACM0"
        << "3-1.4.2";
    QTest::newRow("built-in") << "/sys/devices/platform/serial8250/tty/ttyS0"
                              << "";
    QTest::newRow("none") << ""
                          << "";
}

void TestDeviceWatch::usbPortOf()
{
    QFETCH(QString, sysfs);
    QFETCH(QString, port);
    QCOMPARE(DeviceIdentity::usbPortOf(sysfs), port);
}

// The product must agree even when serial number and port do. After that the serial number decides
// where there is one, so a moved adapter still matches and another one in its place does not.
// Without serial numbers the USB port decides, and two unknown ports are no match, since taking
// empty as equal to empty would make strangers the same.
void TestDeviceWatch::sameAdapter_data()
{
    QTest::addColumn<QString>("serialA");
    QTest::addColumn<QString>("portA");
    QTest::addColumn<int>("pidB");
    QTest::addColumn<QString>("serialB");
    QTest::addColumn<QString>("portB");
    QTest::addColumn<bool>("same");
    // A: 0403:6001 with the serial number and port given; B: 0403:pidB.
    QTest::newRow("same serial, other port") << "A9X1"
                                             << "1-2" << 0x6001 << "A9X1"
                                             << "1-3" << true;
    QTest::newRow("other serial, same port") << "A9X1"
                                             << "1-2" << 0x6001 << "B7Q2"
                                             << "1-2" << false;
    QTest::newRow("no serial, same port") << ""
                                          << "1-2" << 0x6001 << ""
                                          << "1-2" << true;
    QTest::newRow("no serial, other port") << ""
                                           << "1-2" << 0x6001 << ""
                                           << "1-3" << false;
    QTest::newRow("no serial, no port known") << ""
                                              << "" << 0x6001 << ""
                                              << "" << false;
    QTest::newRow("other product") << "A9X1"
                                   << "1-2" << 0x6015 << "A9X1"
                                   << "1-2" << false;
}

void TestDeviceWatch::sameAdapter()
{
    QFETCH(QString, serialA);
    QFETCH(QString, portA);
    QFETCH(int, pidB);
    QFETCH(QString, serialB);
    QFETCH(QString, portB);
    QFETCH(bool, same);
    DeviceIdentity a;
    a.path = QStringLiteral("/dev/ttyUSB0");
    a.hasUsbIds = true;
    a.vendorId = 0x0403;
    a.productId = 0x6001;
    a.serialNumber = serialA;
    a.usbPort = portA;
    // b starts as a copy, so the vendor stays equal; its path differs in each row, so no match can
    // come from the path.
    DeviceIdentity b = a;
    b.path = QStringLiteral("/dev/ttyUSB1");
    b.productId = quint16(pidB);
    b.serialNumber = serialB;
    b.usbPort = portB;
    QCOMPARE(a.sameAdapter(b), same);
    QCOMPARE(b.sameAdapter(a), same);
    DeviceIdentity pty;
    // Same path as a but no USB ids set: a shared path alone does not make two devices one
    // adapter.
    pty.path = a.path;
    QVERIFY(!a.sameAdapter(pty));
}

void TestDeviceWatch::ptyIsKnownByItsPath()
{
    VirtualReader reader;
    // There is no USB adapter behind a pty, so of() has neither ids nor a serial number to fill
    // in.
    const DeviceIdentity id = DeviceIdentity::of(reader.devicePath());
    QCOMPARE(id.path, reader.devicePath());
    QVERIFY(!id.hasUsbIds);
    QVERIFY(id.serialNumber.isEmpty());
}

void TestDeviceWatch::nodeOf_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("node"); // "same" as the reader's pty, "other" device, "none"
    QTest::newRow("the pty") << "pty"
                             << "same";
    QTest::newRow("a link") << "link"
                            << "same";
    QTest::newRow("a link to a link") << "link2"
                                      << "same";
    QTest::newRow("a node of its own") << "mknod"
                                       << "same";
    QTest::newRow("another reader") << "other"
                                    << "other";
    QTest::newRow("a file") << "file"
                            << "none";
    QTest::newRow("a folder") << "folder"
                              << "none";
    QTest::newRow("a dangling link") << "dangling"
                                     << "none";
    QTest::newRow("nothing") << "missing"
                             << "none";
}

void TestDeviceWatch::nodeOf()
{
    QFETCH(QString, kind);
    QFETCH(QString, node);
    QTemporaryDir dir;
    VirtualReader reader, other;
    const QString pty = reader.devicePath();
    QString path = dir.filePath(QStringLiteral("com1"));
    const QString link = dir.filePath(QStringLiteral("link"));
    const QByteArray name = QFile::encodeName(path);
    struct stat st
    {
    };
    // stat() follows links and gives in st_rdev the number of the device itself, from which the
    // expected node and the mknod row are built.
    QVERIFY(::stat(QFile::encodeName(pty).constData(), &st) == 0);
    bool made = true;
    // The kinds put different things at path, except that the pty row points path at the pty
    // itself. The missing row matches no branch, so made stays true and nothing is there. Making a
    // device node needs privileges, so a refusal skips the row instead of failing it.
    if (kind == QLatin1String("pty"))
        path = pty;
    else if (kind == QLatin1String("link"))
        made = QFile::link(pty, path);
    else if (kind == QLatin1String("link2"))
        made = QFile::link(pty, link) && QFile::link(link, path);
    else if (kind == QLatin1String("mknod") &&
             ::mknod(name.constData(), S_IFCHR | 0600, st.st_rdev) != 0)
        QSKIP("cannot make a device node here");
    else if (kind == QLatin1String("other"))
        made = QFile::link(other.devicePath(), path);
    else if (kind == QLatin1String("file"))
        made = QFile(path).open(QIODevice::WriteOnly);
    else if (kind == QLatin1String("folder"))
        made = QDir().mkpath(path);
    else if (kind == QLatin1String("dangling"))
        made = QFile::link(dir.filePath(QStringLiteral("gone")), path);
    QVERIFY(made);

    const QString own = DeviceIdentity::nodeOf(pty);
    // Major and minor number in decimal: 136 and 3 would read "136:3".
    QCOMPARE(own, QStringLiteral("%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev)));
    const QString found = DeviceIdentity::nodeOf(path);
    if (node == QLatin1String("same"))
        QCOMPARE(found, own);
    else if (node == QLatin1String("other"))
        QVERIFY(!found.isEmpty() && found != own);
    else
        QCOMPARE(found, QString());
    // The key that tells devices apart: the node wherever there is one, else where the path
    // leads, else the path.
    const QString key = DeviceIdentity::keyOf(path);
    // A file or folder exists without being a device, so its resolved path is the key.
    // canonicalFilePath() is empty for a dangling link or a missing name, so there the key is the
    // path as given.
    if (!found.isEmpty())
        QCOMPARE(key, QStringLiteral("node ") + found);
    else if (kind == QLatin1String("file") || kind == QLatin1String("folder"))
        QCOMPARE(key, QFileInfo(path).canonicalFilePath());
    else
        QCOMPARE(key, path);
}

// A pty's number is handed out anew, so whatever next sits at /dev/pts/3 may be something else,
// while a link or an adapter's name can come back for the same device. The test makes none of
// these paths, so the answer may not depend on their being there.
void TestDeviceWatch::canReturn_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("can");
    QTest::newRow("pty") << "/dev/pts/3" << false;
    QTest::newRow("link to a pty") << "/tmp/qk4710-com1" << true;
    QTest::newRow("adapter") << "/dev/ttyUSB0" << true;
    QTest::newRow("by id") << "/dev/serial/by-id/usb-FTDI_FT232R_A9X1-if00-port0" << true;
    QTest::newRow("none") << "" << false;
}

void TestDeviceWatch::canReturn()
{
    QFETCH(QString, path);
    QFETCH(bool, can);
    QCOMPARE(DeviceWatch::canReturn(path), can);
}

void TestDeviceWatch::returnAtTheSameLink()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("com1"));
    auto reader = std::make_unique<VirtualReader>();
    QVERIFY(reader->linkAt(link));
    reader->vanish();
    // exists() follows the link and is also false for a dangling one; the isSymLink() check makes
    // sure the link itself is gone.
    QVERIFY(!QFileInfo::exists(link));
    QVERIFY(!QFileInfo(link).isSymLink());

    DeviceWatch watch;
    DeviceIdentity id;
    id.path = link;
    QSignalSpy returned(&watch, &DeviceWatch::appeared);
    watch.start(id);
    QVERIFY(watch.isWatching());
    QTest::qWait(2 * DeviceWatch::ReturnPollMs);
    QCOMPARE(returned.count(), 0);

    auto back = std::make_unique<VirtualReader>();
    QVERIFY(back->linkAt(link));
    QVERIFY(returned.wait(DeviceWatch::ReturnPollMs * 2));
    // The signal carries the link that was watched, not the pty path it leads to, which may differ
    // for the new reader.
    QCOMPARE(returned.first().first().value<Target>().device, link);
    // Said again while the watch goes on (the device may not open at first), until stopped.
    QTRY_VERIFY_WITH_TIMEOUT(returned.count() >= 2, DeviceWatch::ReturnPollMs * 3);
    watch.stop();
    // No event loop runs between stop() and this count, so a signal from a later poll would show
    // as a difference.
    const int said = int(returned.count());
    QTest::qWait(2 * DeviceWatch::ReturnPollMs);
    QCOMPARE(returned.count(), said);
}

void TestDeviceWatch::folderMadeAfterTheLoss()
{
    // Such as /dev/serial/by-id, which goes with the last adapter.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("by-id"));
    const QString link = folder + QStringLiteral("/reader");
    DeviceWatch watch;
    DeviceIdentity id;
    id.path = link;
    QSignalSpy returned(&watch, &DeviceWatch::appeared);
    watch.start(id);
    // One poll period passes while even the parent folder is missing; the watch has to bear that
    // and still find the link made later.
    QTest::qWait(DeviceWatch::ReturnPollMs);
    QVERIFY(QDir().mkpath(folder));
    VirtualReader reader;
    QVERIFY(reader.linkAt(link));
    QVERIFY(returned.wait(DeviceWatch::ReturnPollMs * 3));
    QCOMPARE(returned.first().first().value<Target>().device, link);
}

void TestDeviceWatch::aFileIsNoDevice()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("com1"));
    DeviceWatch watch;
    DeviceIdentity id;
    id.path = path;
    QSignalSpy returned(&watch, &DeviceWatch::appeared);
    watch.start(id);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The file stays in place for three poll periods, time enough for a device to be reported.
    QTest::qWait(3 * DeviceWatch::ReturnPollMs);
    QCOMPARE(returned.count(), 0);
}

void TestDeviceWatch::returnBesideStation()
{
    // The reconnect's watch of one device beside a station's of many, in one process and one
    // folder: each keeps its own rules.
    QTemporaryDir dir;
    const Target com1{QString(), dir.filePath(QStringLiteral("com1"))};
    const Target com2{QString(), dir.filePath(QStringLiteral("com2"))};
    // back and fileBack watch one identity each and repeat appeared while a device is there.
    // station takes a list, reports an arrival once together with a key, and also tells when
    // something has gone.
    DeviceWatch back, fileBack, station;
    DeviceIdentity id, fileId;
    id.path = com1.device;
    fileId.path = com2.device;
    QSignalSpy returned(&back, &DeviceWatch::appeared);
    QSignalSpy fileReturned(&fileBack, &DeviceWatch::appeared);
    QSignalSpy appeared(&station, &DeviceWatch::appeared);
    QSignalSpy vanished(&station, &DeviceWatch::vanished);
    back.start(id);
    fileBack.start(fileId);
    station.start({com1, com2}, false);

    auto reader = std::make_unique<VirtualReader>();
    QVERIFY(reader->linkAt(com1.device));
    QFile file(com2.device);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Told again while it is there, to the reconnect only; a file is no device to it, but is
    // something at a station's path.
    QTRY_VERIFY_WITH_TIMEOUT(returned.count() >= 2, 3 * DeviceWatch::ReturnPollMs);
    for (const QList<QVariant> &args : std::as_const(returned))
        QCOMPARE(args.first().value<Target>(), com1);
    QTRY_COMPARE_WITH_TIMEOUT(appeared.count(), 2,
                              DeviceWatch::SettleMs + 3 * DeviceWatch::StationPollMs);
    // Two more polls show that the station does not repeat an arrival, where back does.
    QTest::qWait(2 * DeviceWatch::StationPollMs);
    QCOMPARE(appeared.count(), 2);
    QCOMPARE(fileReturned.count(), 0);
    // The two arrivals may come in either order, so com1's key is looked up by its place in the
    // list. It is kept because vanished names the key, not the path.
    const QList<Target> came{appeared.at(0).first().value<Target>(),
                             appeared.at(1).first().value<Target>()};
    QVERIFY(came.contains(com1) && came.contains(com2));
    const QString readerKey = appeared.at(came.indexOf(com1)).at(1).toString();

    // The reconnect's watch ends once its port is open; the station's goes on.
    back.stop();
    reader->vanish();
    QVERIFY(vanished.wait(3 * DeviceWatch::StationPollMs));
    QCOMPARE(vanished.first().first().toString(), readerKey);
}

QTEST_GUILESS_MAIN(TestDeviceWatch)
#include "tst_devicewatch.moc"
