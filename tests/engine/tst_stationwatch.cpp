#include "VirtualReader.h"
#include "engine/ReaderJob.h"
#include "reader/Protocol.h"
#include "serial/DeviceWatch.h"
#include "support/ComPorts.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Behaviour = VirtualReader::Behaviour;

// The station's watch in-process: virtual readers at stable links in a temporary folder, a
// reader that goes takes its link with it, a new one at the same link is a replug.
class TestStationWatch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void comesAndGoes();
    void presentAtStartAppears();
    void twoPathsOneDevice();
    void flappingLinkIsNoDevice();
    void reappearsWhileItsJobRuns();

private:
    MappedPorts m_ports; // no adapters are listed here, and nothing is opened by the watch
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestStationWatch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestStationWatch::comesAndGoes()
{
    const Target target{QString(), path(QStringLiteral("ttyQK0"))};
    DeviceWatch watch;
    QSignalSpy appeared(&watch, &DeviceWatch::appeared);
    QSignalSpy vanished(&watch, &DeviceWatch::vanished);
    watch.start({target}, false);
    QTest::qWait(DeviceWatch::StationPollMs);
    QCOMPARE(appeared.count(), 0);

    auto reader = std::make_unique<VirtualReader>();
    QVERIFY(reader->linkAt(target.device));
    QVERIFY(appeared.wait(DeviceWatch::SettleMs + 3 * DeviceWatch::StationPollMs));
    QCOMPARE(appeared.first().at(0).value<Target>(), target);
    const QString node = appeared.first().at(1).toString();
    QVERIFY(!node.isEmpty());

    reader->vanish();
    QVERIFY(vanished.wait(3 * DeviceWatch::StationPollMs));
    QCOMPARE(vanished.first().at(0).toString(), node);
    QCOMPARE(appeared.count(), 1);
}

void TestStationWatch::presentAtStartAppears()
{
    VirtualReader reader;
    const Target target{QStringLiteral("COM2"), path(QStringLiteral("ttyQK2"))};
    QVERIFY(reader.linkAt(target.device));
    DeviceWatch watch;
    QSignalSpy appeared(&watch, &DeviceWatch::appeared);
    watch.start({target}, false);
    QVERIFY(appeared.wait(DeviceWatch::SettleMs + 3 * DeviceWatch::StationPollMs));
    QCOMPARE(appeared.first().at(0).value<Target>(), target);
    // Nothing is opened to tell a device is there.
    QTest::qWait(DeviceWatch::StationPollMs);
    QCOMPARE(reader.lineSpeed(), 0);
    QCOMPARE(appeared.count(), 1);
}

void TestStationWatch::twoPathsOneDevice()
{
    VirtualReader reader;
    const Target link{QString(), path(QStringLiteral("ttyQK1"))};
    const Target own{QString(), reader.devicePath()};
    QVERIFY(reader.linkAt(link.device));
    // The first path watched that leads to it names it, whichever order the two are in.
    for (const QList<Target> &paths : {QList<Target>{link, own}, QList<Target>{own, link}}) {
        DeviceWatch watch;
        QSignalSpy appeared(&watch, &DeviceWatch::appeared);
        watch.start(paths, false);
        QVERIFY(appeared.wait(DeviceWatch::SettleMs + 3 * DeviceWatch::StationPollMs));
        QTest::qWait(2 * DeviceWatch::StationPollMs);
        QCOMPARE(appeared.count(), 1);
        QCOMPARE(appeared.first().at(0).value<Target>(), paths.first());
    }
}

void TestStationWatch::flappingLinkIsNoDevice()
{
    VirtualReader reader;
    const QString link = path(QStringLiteral("ttyQK3"));
    DeviceWatch watch;
    QSignalSpy appeared(&watch, &DeviceWatch::appeared);
    watch.start({{QString(), link}}, false);
    // Made and taken away again faster than it settles, several times over.
    for (int i = 0; i < 4; ++i) {
        QVERIFY(QFile::link(reader.devicePath(), link));
        QTest::qWait(DeviceWatch::SettleMs / 4);
        QVERIFY(QFile::remove(link));
        QTest::qWait(DeviceWatch::SettleMs / 4);
    }
    QTest::qWait(DeviceWatch::SettleMs + DeviceWatch::StationPollMs);
    QCOMPARE(appeared.count(), 0);
}

void TestStationWatch::reappearsWhileItsJobRuns()
{
    // As the station: a job per device that appears. The reader is unplugged while the job
    // waits for the acknowledgement, and another is plugged in at the same link at once.
    const Target target{QString(), path(QStringLiteral("ttyQK0"))};
    auto first = std::make_unique<VirtualReader>();
    first->setBehaviour(Behaviour::LateAck);
    first->setAckDelayMs(3000);
    QVERIFY(first->linkAt(target.device));
    DeviceWatch watch;
    QSignalSpy appeared(&watch, &DeviceWatch::appeared);
    QSignalSpy vanished(&watch, &DeviceWatch::vanished);
    watch.start({target}, false);
    QVERIFY(appeared.wait(DeviceWatch::SettleMs + 3 * DeviceWatch::StationPollMs));

    ReaderJob::Options o;
    o.targets = {target};
    o.rates = {0};
    o.command = QByteArray::fromHex("1b 1d 00 10 1d 06 00 00 00 10 01 51 ff ff ff ff ff ff 00 "
                                    "ff ff ff ff ff ff ff 00 ff ff ff ff ff ff ff");
    o.named = true;
    ReaderJob job(o);
    std::unique_ptr<VirtualReader> second;
    connect(&job, &ReaderJob::phaseChanged, this, [&] {
        if (!second && job.phaseText() == QLatin1String("waiting for the acknowledgement")) {
            first->vanish();
            second = std::make_unique<VirtualReader>();
            QVERIFY(second->linkAt(target.device));
        }
    });
    QSignalSpy finished(&job, &ReaderJob::finished);
    job.start();
    QVERIFY(finished.wait(10000));
    QVERIFY(second);
    QCOMPARE(job.result().status, JobResult::Status::SerialError);
    QCOMPARE(job.result().message,
             QStringLiteral("%1 went away after the settings were sent").arg(target.device));
    // The new reader is another device at the same path: gone first, then come.
    QTRY_COMPARE_WITH_TIMEOUT(appeared.count(), 2,
                              DeviceWatch::SettleMs + 4 * DeviceWatch::StationPollMs);
    QCOMPARE(vanished.count(), 1);
    QCOMPARE(vanished.first().at(0).toString(), appeared.first().at(1).toString());
    QCOMPARE(appeared.last().at(0).value<Target>(), target);
    QVERIFY(appeared.last().at(1).toString() != appeared.first().at(1).toString());
    // Nothing of the first job reached the second reader.
    QCOMPARE(second->receivedBytes(), QByteArray());
}

QTEST_GUILESS_MAIN(TestStationWatch)
#include "tst_stationwatch.moc"
