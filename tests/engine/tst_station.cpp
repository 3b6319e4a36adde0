#include "VirtualReader.h"
#include "engine/ResultWords.h"
#include "engine/Station.h"
#include "reader/Protocol.h"
#include "reader/SearchOrder.h"
#include "support/ComPorts.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

using Behaviour = VirtualReader::Behaviour;
using Status = JobResult::Status;

namespace {

// A whole command (prefix "Q") giving the reader 19200 baud.
QByteArray command()
{
    QByteArray bytes =
        QByteArray::fromHex("1b 1d 00 10 1d 06 00 00 00 10 01 51 ff ff ff ff ff ff 00 "
                            "ff ff ff ff ff ff ff 00 ff ff ff ff ff ff ff");
    bytes[Protocol::BaudCodeByte] = char(Protocol::rateCode(19200));
    return bytes;
}

// Long enough for anything a job does here, on a busy machine too.
constexpr int ResultMs = 60000;

// What a station told, in order.
struct Told
{
    QStringList seen;    // nodes, at each deviceSeen
    QStringList started; // nodes, at each jobStarted
    QStringList gone;
    QList<JobResult> results;
    QStringList resultNodes;
    QList<JobResult> cut;
    QHash<QString, QStringList> phases; // by node, the words in order
    QHash<QString, QList<int>> bauds;
    QHash<QString, QList<int>> attempts;
    QList<int> totals;
    int stopped = 0;

    explicit Told(Station &station)
    {
        QObject::connect(&station, &Station::deviceSeen, &station,
                         [this](const QString &node, const Target &) { seen << node; });
        QObject::connect(&station, &Station::jobStarted, &station,
                         [this](const QString &node, const Target &) { started << node; });
        QObject::connect(&station, &Station::deviceGone, &station,
                         [this](const QString &node) { gone << node; });
        QObject::connect(
            &station, &Station::phaseChanged, &station,
            [this](const QString &node, ReaderJob::Phase, int baud, const QString &text) {
                phases[node] << text;
                bauds[node] << baud;
            });
        QObject::connect(&station, &Station::progress, &station,
                         [this](const QString &node, int attempt, int total) {
                             attempts[node] << attempt;
                             totals << total;
                         });
        QObject::connect(&station, &Station::resultReady, &station,
                         [this](const QString &node, const JobResult &r) {
                             results << r;
                             resultNodes << node;
                         });
        QObject::connect(&station, &Station::jobCut, &station,
                         [this](const QString &, const JobResult &r) { cut << r; });
        QObject::connect(&station, &Station::stopped, &station, [this] { ++stopped; });
    }
    QString lines() const
    {
        QStringList all;
        for (const JobResult &r : results)
            all << Results::writeLine(r);
        return all.join(u'\n');
    }
    int resultsFor(const QString &device) const
    {
        int n = 0;
        for (const JobResult &r : results)
            n += r.target.device == device ? 1 : 0;
        return n;
    }
};

// The words of a job on a reader at baud: the search up to its rate, in the write's order,
// then the write.
QStringList phasesAt(qint32 baud)
{
    QStringList words;
    for (int code : ReaderJob::writeOrder(SearchOrder::searchRates(), command())) {
        words << QStringLiteral("searching at %1 baud").arg(Protocol::rateText(code));
        if (Protocol::rateText(code).toInt() == baud)
            break;
    }
    return words << QStringLiteral("waiting for the acknowledgement")
                 << QStringLiteral("confirming at 19200 baud");
}

} // namespace

// The station in-process: a real DeviceWatch on links in a temporary folder, virtual readers on
// pseudo-terminals behind them; plugging in is making the link, unplugging removing it.
class TestStation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void eachConfiguredOnce_data();
    void eachConfiguredOnce();
    void pluggedAgainWhileItsJobRuns();
    void failuresToldOnceWithACount_data();
    void failuresToldOnceWithACount();
    void stop_data();
    void stop();

private:
    MappedPorts m_ports; // no COM number names anything of this machine
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestStation::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestStation::eachConfiguredOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("spreadMs"); // plugged in at random moments over this long
    QTest::newRow("one") << 1 << 0;
    QTest::newRow("six at once") << 6 << 0;
    QTest::newRow("eight at random moments") << 8 << 3000;
}

void TestStation::eachConfiguredOnce()
{
    QFETCH(int, count);
    QFETCH(int, spreadMs);
    const qint32 rates[] = {9600, 1200, 19200, 2400};
    std::vector<std::unique_ptr<VirtualReader>> readers;
    QList<Target> paths;
    for (int i = 0; i < count; ++i) {
        readers.push_back(std::make_unique<VirtualReader>(rates[i % 4]));
        paths << Target{QString(), path(QStringLiteral("reader%1").arg(i))};
    }
    Station station(command());
    Told told(station);
    QVERIFY(station.start(paths, false));
    QVERIFY(!station.start(paths, false)); // one session at a time
    QRandomGenerator random(4710 + count);
    QList<int> order;
    for (int i = 0; i < count; ++i)
        order.insert(random.bounded(int(order.size()) + 1), i);
    for (int i : std::as_const(order)) {
        if (spreadMs > 0)
            QTest::qWait(random.bounded(spreadMs / count));
        QVERIFY(QFile::link(readers[i]->devicePath(), paths[i].device));
    }
    QTRY_COMPARE_WITH_TIMEOUT(told.results.size(), count, ResultMs);
    // Staying plugged in: not again.
    QTest::qWait(DeviceWatch::SettleMs + 3 * DeviceWatch::StationPollMs);
    QCOMPARE(told.results.size(), count);
    QCOMPARE(told.seen.size(), count);
    QCOMPARE(told.started.size(), count);
    for (int i = 0; i < count; ++i) {
        const VirtualReader &reader = *readers[i];
        QCOMPARE(told.resultsFor(paths[i].device), 1);
        QVERIFY2(reader.configurationCount() == 1, qPrintable(told.lines()));
    }
    for (qsizetype k = 0; k < told.results.size(); ++k) {
        const JobResult &r = told.results[k];
        const QString &node = told.resultNodes[k];
        QVERIFY2(r.status == Status::Ok, qPrintable(Results::writeLine(r)));
        const int i = int(paths.indexOf(r.target)); // the path it came under, as watched
        QVERIFY(i >= 0);
        QCOMPARE(Protocol::rateText(r.fromCode).toInt(), rates[i % 4]);
        // The phases in words, in order, each once; the search's attempts counted up.
        const QStringList words = phasesAt(rates[i % 4]);
        QCOMPARE(told.phases.value(node), words);
        QCOMPARE(told.bauds.value(node).last(), 19200);
        QCOMPARE(told.bauds.value(node).at(words.size() - 2), 0); // waiting for the AA
        QList<int> attempts;
        for (int a = 1; a <= words.size() - 2; ++a)
            attempts << a;
        QCOMPARE(told.attempts.value(node), attempts);
    }
    for (int total : std::as_const(told.totals))
        QCOMPARE(total, int(SearchOrder::searchRates().size()));
    QCOMPARE(station.configured(), count);
    QCOMPARE(station.failed(), 0);
    QCOMPARE(station.busyJobs(), 0);
    QCOMPARE(station.nodes().size(), count);
    QCOMPARE(station.summaryText(), QStringLiteral("session: %1 configured, 0 failed").arg(count));
    station.stop(Station::StopMode::FinishSent);
    QCOMPARE(told.stopped, 1);
    QVERIFY(!station.isWatching());
}

void TestStation::pluggedAgainWhileItsJobRuns()
{
    // Unplugged while its job waits for the acknowledgement (the job holds the device itself,
    // not the link) and plugged in again at once: configured again once that job has ended.
    VirtualReader reader(9600);
    reader.setBehaviour(Behaviour::LateAck);
    reader.setAckDelayMs(800);
    const Target target{QString(), path(QStringLiteral("reader"))};
    Station station(command());
    Told told(station);
    connect(&station, &Station::phaseChanged, this, [&](const QString &, ReaderJob::Phase phase) {
        if (phase == ReaderJob::Phase::AwaitingAck && told.started.size() == 1)
            QVERIFY(QFile::remove(target.device));
    });
    connect(&station, &Station::deviceGone, this,
            [&] { QVERIFY(QFile::link(reader.devicePath(), target.device)); });
    QVERIFY(station.start({target}, false));
    QVERIFY(QFile::link(reader.devicePath(), target.device));
    QTRY_VERIFY2_WITH_TIMEOUT(told.results.size() == 2,
                              qPrintable(told.lines() + u' ' + told.seen.join(u' ')), ResultMs);
    QTest::qWait(DeviceWatch::SettleMs + 3 * DeviceWatch::StationPollMs);
    QCOMPARE(told.results.size(), 2);
    for (const JobResult &r : std::as_const(told.results))
        QVERIFY2(r.status == Status::Ok, qPrintable(Results::writeLine(r)));
    QCOMPARE(reader.configurationCount(), 2);
    // One device, seen twice, a job each time.
    QCOMPARE(told.seen.size(), 2);
    QCOMPARE(told.seen.first(), told.seen.last());
    QCOMPARE(told.started, told.seen);
    QCOMPARE(told.gone, QStringList{told.seen.first()});
    QCOMPARE(station.summaryText(), QStringLiteral("session: 2 configured, 0 failed"));
}

void TestStation::failuresToldOnceWithACount_data()
{
    QTest::addColumn<int>("plugs");
    QTest::addColumn<QString>("times");
    QTest::newRow("plugged in once") << 1 << QString();
    QTest::newRow("plugged in three times") << 3 << QStringLiteral(" 3 times");
}

void TestStation::failuresToldOnceWithACount()
{
    // A reader that takes the settings without an acknowledgement, beside one that is well.
    QFETCH(int, plugs);
    QFETCH(QString, times);
    VirtualReader failing(9600), good(1200);
    failing.setBehaviour(Behaviour::NoAck);
    const Target bad{QString(), path(QStringLiteral("failing"))};
    const Target fine{QString(), path(QStringLiteral("good"))};
    Station station(command());
    Told told(station);
    QVERIFY(station.start({bad, fine}, false));
    QVERIFY(QFile::link(good.devicePath(), fine.device));
    for (int plug = 1; plug <= plugs; ++plug) {
        QVERIFY(QFile::link(failing.devicePath(), bad.device));
        QTRY_COMPARE_WITH_TIMEOUT(told.resultsFor(bad.device), plug, ResultMs);
        QVERIFY(QFile::remove(bad.device));
        QTRY_COMPARE_WITH_TIMEOUT(told.gone.size(), plug, ResultMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(told.resultsFor(fine.device), 1, ResultMs);
    QCOMPARE(failing.configurationCount(), plugs); // once per plug, failed or not
    QCOMPARE(good.configurationCount(), 1);
    QCOMPARE(station.configured(), 1);
    QCOMPARE(station.failed(), plugs);
    JobResult last;
    for (const JobResult &r : std::as_const(told.results))
        if (r.target == bad)
            last = r;
    QCOMPARE(last.status, Status::NoAck);
    QVERIFY(!last.message.isEmpty());
    QCOMPARE(station.summaryText(),
             QStringLiteral("session: 1 configured, %1 failed: %2 (no-ack: %3)%4")
                 .arg(plugs)
                 .arg(bad.device, last.message, times));
}

void TestStation::stop_data()
{
    QTest::addColumn<Station::StopMode>("mode");
    QTest::newRow("the sent job finishes") << Station::StopMode::FinishSent;
    QTest::newRow("everything cut at once") << Station::StopMode::CutNow;
}

void TestStation::stop()
{
    // Three readers still searched for (silent: ten attempts of 800 ms), one that has the
    // settings and acknowledges them late.
    QFETCH(Station::StopMode, mode);
    constexpr int Searching = 3;
    VirtualReader late(9600);
    late.setBehaviour(Behaviour::LateAck);
    late.setAckDelayMs(800);
    std::vector<std::unique_ptr<VirtualReader>> silent;
    QList<Target> paths{{QString(), path(QStringLiteral("late"))}};
    for (int i = 0; i < Searching; ++i) {
        silent.push_back(std::make_unique<VirtualReader>(9600));
        silent.back()->setBehaviour(Behaviour::Silent);
        paths << Target{QString(), path(QStringLiteral("silent%1").arg(i))};
    }
    Station station(command());
    Told told(station);
    QVERIFY(station.start(paths, false));
    for (int i = 0; i < Searching; ++i)
        QVERIFY(QFile::link(silent[i]->devicePath(), paths[i + 1].device));
    QTRY_COMPARE_WITH_TIMEOUT(told.started.size(), Searching, ResultMs);
    // As it was right after stop().
    bool stoppedAtOnce = false;
    bool stopping = false;
    int busy = -1;
    QByteArray heard[Searching];
    connect(&station, &Station::phaseChanged, this, [&](const QString &, ReaderJob::Phase phase) {
        if (phase != ReaderJob::Phase::AwaitingAck)
            return;
        // From the event loop, as a window's button does it.
        QTimer::singleShot(0, this, [&] {
            QCOMPARE(station.busyJobs(), Searching + 1);
            QCOMPARE(station.sentJobs(), 1);
            station.stop(mode);
            stoppedAtOnce = told.stopped == 1;
            stopping = station.isStopping();
            busy = station.busyJobs();
            for (int i = 0; i < Searching; ++i)
                heard[i] = silent[i]->receivedBytes();
        });
    });
    QVERIFY(QFile::link(late.devicePath(), paths[0].device));
    QTRY_VERIFY_WITH_TIMEOUT(!station.isWatching(), ResultMs);
    QCOMPARE(station.searchesCancelled(), Searching);
    if (mode == Station::StopMode::FinishSent) {
        // The searches ended at once; the job that sent the settings runs to its result.
        QVERIFY(!stoppedAtOnce);
        QVERIFY(stopping);
        QCOMPARE(busy, 1);
        QTRY_COMPARE_WITH_TIMEOUT(told.stopped, 1, ResultMs);
        QVERIFY(!station.isStopping());
        QCOMPARE(told.results.size(), 1);
        QCOMPARE(told.results.first().status, Status::Ok);
        QCOMPARE(told.results.first().target, paths[0]);
        QVERIFY(told.cut.isEmpty());
        QCOMPARE(station.summaryText(),
                 QStringLiteral("session: 1 configured, 0 failed; 3 searches cancelled"));
    } else {
        QVERIFY(stoppedAtOnce);
        QVERIFY(!stopping);
        QCOMPARE(busy, 0);
        QVERIFY(told.results.isEmpty());
        QCOMPARE(told.cut.size(), 1);
        QCOMPARE(told.cut.first().status, Status::Cancelled);
        QCOMPARE(told.cut.first().target, paths[0]);
        QCOMPARE(told.cut.first().message, Station::CutAfterSending);
        QCOMPARE(station.summaryText(),
                 QStringLiteral("session: 0 configured, 0 failed; %1 (interrupted after the "
                                "settings were sent: they may have been taken); 3 searches "
                                "cancelled")
                     .arg(paths[0].device));
    }
    QCOMPARE(station.busyJobs(), 0);
    // Cut at once, the settings may not have reached the reader; never twice.
    if (mode == Station::StopMode::FinishSent)
        QCOMPARE(late.configurationCount(), 1);
    else
        QVERIFY(late.configurationCount() <= 1);
    // Nothing more went to the readers searched for once stopped, nor comes now.
    QTest::qWait(2 * Protocol::SearchIdentification.timeoutMs);
    for (int i = 0; i < Searching; ++i) {
        QCOMPARE(silent[i]->receivedBytes(), heard[i]);
        QCOMPARE(silent[i]->configurationCount(), 0);
    }
    QCOMPARE(told.stopped, 1);
    QCOMPARE(told.results.size(), mode == Station::StopMode::FinishSent ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestStation)
#include "tst_station.moc"
