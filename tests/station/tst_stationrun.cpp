// The station as it runs: the window and its controller on the real engine, virtual readers
// behind links in a temporary folder (a link that appears is a reader plugged in), the record a
// real SQLite file. What the table, the counters and the record say must agree.
#include "CliProcess.h"
#include "VirtualReader.h"
#include "engine/ResultWords.h"
#include "engine/Station.h"
#include "record/RecordQuery.h"
#include "record/RecordStore.h"
#include "record/RecordTarget.h"
#include "session/SignalWatch.h"
#include "station/ReadersModel.h"
#include "station/StationController.h"
#include "station/StationOptions.h"
#include "station/StationWindow.h"
#include "support/ComPorts.h"
#include "support/Sanitizers.h"
#include "support/ScriptedPrompts.h"
#include "support/SilentServer.h"
#include "support/WindowTestMain.h"

#include <QBrush>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>
#include <unistd.h>
#include <vector>

using Behaviour = VirtualReader::Behaviour;

namespace {

const QByteArray Settings = "1b 1d 00 10 1d 06 00 00 00 10 01 51 ff ff ff ff ff ff 00 ff ff ff "
                            "ff ff ff ff 00 ff ff ff ff ff ff ff\r\n";
// Long enough for anything a job does here, on a busy machine too.
constexpr int ResultMs = 60000;
const QString Station3 = QStringLiteral("bench-3");
const QString Operator = QStringLiteral("ann");
const QString Batch = QStringLiteral("B-7");

// What the session's engine told, gathered from Start on.
struct Heard
{
    QHash<QString, JobResult> results; // by node, the last
    QSet<QString> sent;                // nodes whose job waits for the acknowledgement or later
    QSet<QString> searching;
    QStringList gone;
};

} // namespace

class TestStationRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sixteenAtRandomMoments();
    void failedRowStays_data();
    void failedRowStays();
    void stopInTheMiddle_data();
    void stopInTheMiddle();
    void notASettingFile_data();
    void notASettingFile();
    void sigtermFinishesTheSentJob();
    void sharedRecordOutOfReach();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    // The window and its controller as qk4710-station makes them, watching the links given.
    void open(const QStringList &links);
    // The button, not F5: under Wayland the window need not be active (F5 is the window's test).
    void clickStart()
    {
        QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("start")),
                          Qt::LeftButton);
    }
    // Start pressed; what the engine tells from then on goes to m_heard.
    void start();
    QList<RecordRow> recordRows();
    int rowOf(const QString &node) const { return m_window->readers()->rowOf(node); }
    QString resultText(const QString &node) const;
    ReadersModel::State stateOf(const QString &node) const;

    MappedPorts m_ports; // no COM number names anything of this machine
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<StationWindow> m_window;
    std::unique_ptr<StationController> m_controller;
    Heard m_heard;
};

void TestStationRun::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true); // the window's settings go to a test folder
    QCoreApplication::setOrganizationName(QStringLiteral("qk4710-test"));
    qputenv("QK4710_STATION", Station3.toUtf8());
    qunsetenv("QK4710_RECORD");
}

void TestStationRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_heard = {};
}

void TestStationRun::cleanup()
{
    m_controller.reset();
    m_window.reset();
    if (m_prompts) {
        for (const ScriptedPrompts::Asked &asked : std::as_const(m_prompts->asked))
            QVERIFY2(!asked.unexpected, qPrintable(asked.text));
    }
    m_prompts.reset();
    m_dir.reset();
}

QString TestStationRun::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile f(path(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(f.fileName()));
    return f.fileName();
}

void TestStationRun::open(const QStringList &links)
{
    StationOptions options;
    options.file = writeFile(QStringLiteral("station.set"), Settings);
    options.ports = links;
    options.batch = Batch;
    options.record = path(QStringLiteral("record.sqlite"));
    m_window = std::make_unique<StationWindow>();
    m_controller = std::make_unique<StationController>(m_window.get(), options);
    m_window->setOperatorName(Operator);
    m_window->setAdapters(false); // never this machine's own adapters
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestStationRun::start()
{
    clickStart();
    QVERIFY(m_window->isRunning());
    QTRY_VERIFY(m_controller->station()); // once the record is open
    Station *station = m_controller->station();
    connect(station, &Station::resultReady, this,
            [this](const QString &node, const JobResult &r) { m_heard.results[node] = r; });
    connect(station, &Station::deviceGone, this,
            [this](const QString &node) { m_heard.gone << node; });
    connect(station, &Station::phaseChanged, this,
            [this](const QString &node, ReaderJob::Phase phase) {
                if (phase == ReaderJob::Phase::Searching) {
                    m_heard.searching << node;
                } else {
                    m_heard.searching.remove(node);
                    m_heard.sent << node;
                }
            });
}

QList<RecordRow> TestStationRun::recordRows()
{
    QString why;
    const std::optional<RecordTarget> target =
        RecordTarget::parse(path(QStringLiteral("record.sqlite")), &why);
    if (!target)
        qFatal("%s", qPrintable(why));
    std::unique_ptr<RecordStore> store = RecordStore::open(*target, RecordStore::Mode::Read, &why);
    QList<RecordRow> rows;
    if (!store || !RecordQuery::list(*store, {}, &rows, &why))
        qWarning("the record cannot be read: %s", qPrintable(why));
    return rows;
}

QString TestStationRun::resultText(const QString &node) const
{
    const int row = rowOf(node);
    if (row < 0 || row >= m_window->readers()->rowCount())
        return {};
    return m_window->readers()->index(row, ReadersModel::ResultColumn).data().toString();
}

ReadersModel::State TestStationRun::stateOf(const QString &node) const
{
    const int row = rowOf(node);
    return row < 0 ? ReadersModel::State::Waiting : m_window->readers()->stateAt(row);
}

void TestStationRun::sixteenAtRandomMoments()
{
    constexpr int Count = 16;
    const qint32 rates[] = {9600, 1200, 19200, 2400};
    std::vector<std::unique_ptr<VirtualReader>> readers;
    QStringList links;
    for (int i = 0; i < Count; ++i) {
        readers.push_back(std::make_unique<VirtualReader>(rates[i % 4]));
        links << path(QStringLiteral("reader%1").arg(i));
    }
    open(links);
    start();
    QRandomGenerator random(4710);
    QList<int> order;
    for (int i = 0; i < Count; ++i)
        order.insert(random.bounded(int(order.size()) + 1), i);
    for (int i : std::as_const(order)) {
        QTest::qWait(random.bounded(300)); // plugged in at random moments, jobs running meanwhile
        QVERIFY(QFile::link(readers[i]->devicePath(), links[i]));
    }
    ReadersModel *model = m_window->readers();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->countersText().startsWith(
                                 QStringLiteral("Configured: 16   Failed: 0   Per hour: ")),
                             ResultMs);
    QTRY_COMPARE(model->rowCount(), Count);
    QVERIFY(!model->changesWaiting() || (QTest::qWait(1000), !model->changesWaiting()));
    for (int row = 0; row < Count; ++row) {
        QCOMPARE(model->stateAt(row), ReadersModel::State::Ok);
        QVERIFY(model->index(row, ReadersModel::ResultColumn)
                    .data()
                    .toString()
                    .startsWith(QStringLiteral("\u2713 ok")));
    }
    // Staying plugged in: never again.
    QTest::qWait(DeviceWatch::SettleMs + 3 * DeviceWatch::StationPollMs);
    for (int i = 0; i < Count; ++i)
        QCOMPARE(readers[i]->configurationCount(), 1);
    QCOMPARE(m_heard.results.size(), Count);

    const QList<RecordRow> rows = recordRows();
    QCOMPARE(rows.size(), Count);
    QSet<QString> devices;
    for (const RecordRow &row : rows) {
        QCOMPARE(row.program, QStringLiteral("qk4710-station"));
        QCOMPARE(row.status, QStringLiteral("ok"));
        QCOMPARE(row.station, Station3);
        QCOMPARE(row.operatorName, Operator);
        QCOMPARE(row.batch, Batch);
        QCOMPARE(row.file, QStringLiteral("station.set"));
        devices << row.device;
    }
    QCOMPARE(devices, QSet<QString>(links.cbegin(), links.cend()));
    clickStart();
    QTRY_VERIFY(!m_controller->station());
    QVERIFY(m_window->countersText().startsWith(QStringLiteral("Configured: 16   Failed: 0")));
}

void TestStationRun::failedRowStays_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<bool>("vanish"); // unplugged while waiting for the acknowledgement
    QTest::newRow("no-ack reader") << Behaviour::NoAck << false;
    QTest::newRow("unplugged waiting for the acknowledgement") << Behaviour::LateAck << true;
}

void TestStationRun::failedRowStays()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(bool, vanish);
    VirtualReader reader(9600);
    reader.setBehaviour(behaviour);
    reader.setAckDelayMs(30000);
    const QString link = path(QStringLiteral("reader"));
    open({link});
    QSignalSpy bells(m_window.get(), &StationWindow::failureSignalled);
    start();
    if (vanish) {
        connect(m_controller->station(), &Station::phaseChanged, this,
                [&](const QString &, ReaderJob::Phase phase) {
                    if (phase == ReaderJob::Phase::AwaitingAck)
                        reader.vanish(); // the link goes with it
                });
    }
    QVERIFY(QFile::link(reader.devicePath(), link));
    QTRY_COMPARE_WITH_TIMEOUT(m_heard.results.size(), 1, ResultMs);
    const QString node = m_heard.results.keys().first();
    const JobResult result = m_heard.results.value(node);
    QVERIFY2(result.status != JobResult::Status::Ok, qPrintable(Results::writeLine(result)));
    QVERIFY(m_heard.sent.contains(node));
    // The command line's word and message, with the mark and the colour of a failure.
    const QString shown = QStringLiteral("\u2717 %1: %2")
                              .arg(Results::statusName(result), Results::messageText(result));
    QTRY_COMPARE(resultText(node), shown);
    QCOMPARE(stateOf(node), ReadersModel::State::Failed);
    const QModelIndex cell = m_window->readers()->index(rowOf(node), ReadersModel::ResultColumn);
    QCOMPARE(cell.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xff, 0xc8, 0xc8));
    QCOMPARE(bells.size(), 1);
    QCOMPARE(bells.first().first().toString(), node);
    QTRY_VERIFY(m_window->countersText().startsWith(QStringLiteral("Configured: 0   Failed: 1")));
    const QList<RecordRow> rows = recordRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().status, Results::statusName(result));
    QCOMPARE(rows.first().message, result.message);
    QCOMPARE(rows.first().device, link);

    // Unplugged: the failed row stays.
    if (!vanish)
        QVERIFY(QFile::remove(link));
    QTRY_COMPARE_WITH_TIMEOUT(m_heard.gone, QStringList{node}, ResultMs);
    QTest::qWait(200); // a repaint's pace: a row removed would have gone by now
    QCOMPARE(resultText(node), shown);
    QCOMPARE(m_window->readers()->rowCount(), 1);
    if (vanish)
        return;
    // Plugged in again: the row starts afresh, and a new failure rings again, once.
    reader.setBehaviour(Behaviour::Normal);
    QVERIFY(QFile::link(reader.devicePath(), link));
    QTRY_VERIFY_WITH_TIMEOUT(stateOf(node) != ReadersModel::State::Failed, ResultMs);
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(node), ReadersModel::State::Ok, ResultMs);
    QCOMPARE(m_window->readers()->rowCount(), 1);
    QCOMPARE(bells.size(), 1);
    QCOMPARE(reader.configurationCount(), 2);
    QCOMPARE(recordRows().size(), 2);
}

void TestStationRun::stopInTheMiddle_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop") << "stop";
    QTest::newRow("closed, No, then Stop") << "close no";
    QTest::newRow("closed, Yes") << "close yes";
}

void TestStationRun::stopInTheMiddle()
{
    // Four readers that have the settings and acknowledge late (one never), four still searched
    // for (silent: ten attempts of 800 ms).
    QFETCH(QString, how);
    constexpr int Sent = 4, Searching = 4;
    std::vector<std::unique_ptr<VirtualReader>> readers;
    QStringList links;
    for (int i = 0; i < Sent + Searching; ++i) {
        readers.push_back(std::make_unique<VirtualReader>(9600));
        readers.back()->setBehaviour(i < Sent - 1 ? Behaviour::LateAck
                                     : i < Sent   ? Behaviour::NoAck
                                                  : Behaviour::Silent);
        readers.back()->setAckDelayMs(1000); // within the late acknowledgement's time
        links << path(QStringLiteral("reader%1").arg(i));
    }
    open(links);
    start();
    // The searches first (they last), then the ones held at the acknowledgement.
    for (int i = Sent; i < Sent + Searching; ++i)
        QVERIFY(QFile::link(readers[i]->devicePath(), links[i]));
    QTRY_COMPARE_WITH_TIMEOUT(m_heard.searching.size(), Searching, ResultMs);
    for (int i = 0; i < Sent; ++i)
        QVERIFY(QFile::link(readers[i]->devicePath(), links[i]));
    QTRY_COMPARE_WITH_TIMEOUT(m_heard.sent.size(), Sent, ResultMs);
    Station *station = m_controller->station();
    QVERIFY2(station->sentJobs() + m_heard.results.size() == Sent,
             qPrintable(QStringLiteral("%1 sent, %2 results, %3 busy")
                            .arg(station->sentJobs())
                            .arg(m_heard.results.size())
                            .arg(station->busyJobs())));

    QSignalSpy ended(m_controller.get(), &StationController::sessionEnded);
    int cancelled = -1; // read as the session ends: the engine goes with it
    connect(station, &Station::stopped, this, [&] { cancelled = station->searchesCancelled(); });
    if (how == QLatin1String("close no")) {
        m_prompts->answer(Prompts::Answer::No);
        QVERIFY(!m_window->close());
        QCOMPARE(m_prompts->asked.size(), 1);
        QCOMPARE(m_prompts->asked.first().text,
                 QStringLiteral("Readers are being configured. Stop and quit?"));
        QVERIFY(m_window->isVisible());
        QVERIFY(m_window->isRunning());
        QVERIFY(station->isWatching());
        QCOMPARE(m_heard.searching.size(), Searching); // nothing was stopped
    }
    const QSet<QString> searched = m_heard.searching;
    if (how == QLatin1String("close yes")) {
        m_prompts->answer(Prompts::Answer::Yes);
        QVERIFY(!m_window->close()); // open until the sent jobs have ended
        QCOMPARE(m_prompts->asked.size(), 1);
    } else {
        clickStart();
    }
    // The searches ended at once, and say so.
    QVERIFY(!m_window->isRunning());
    QCOMPARE(station->busyJobs(), station->sentJobs());
    for (const QString &node : searched)
        QTRY_COMPARE(resultText(node), QStringLiteral("search stopped"));
    QVERIFY(m_window->jobsRunning() || ended.size() == 1);
    // The sent ones finish with their real result, recorded.
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, ResultMs);
    QCOMPARE(m_heard.results.size(), Sent);
    QCOMPARE(cancelled, Searching);
    QVERIFY(!m_controller->station());
    QVERIFY(!m_window->jobsRunning());
    QCOMPARE(m_window->isVisible(), how != QLatin1String("close yes"));
    const QList<RecordRow> rows = recordRows();
    QCOMPARE(rows.size(), Sent);
    QSet<QString> recorded;
    for (const RecordRow &row : rows) {
        const int i = int(links.indexOf(row.device));
        QVERIFY2(i >= 0 && i < Sent, qPrintable(row.device));
        QCOMPARE(row.status, QLatin1String(i < Sent - 1 ? "ok" : "no-ack"));
        recorded << row.device;
    }
    QCOMPARE(recorded.size(), Sent);
    for (auto it = m_heard.results.cbegin(); it != m_heard.results.cend(); ++it)
        QVERIFY(resultText(it.key()).startsWith(
            ReadersModel::mark(it->status == JobResult::Status::Ok) + u' ' +
            Results::statusName(*it)));
    // Every device seen: a result on record, or a search stopped, as the table says.
    QCOMPARE(m_window->readers()->rowCount(), Sent + Searching);
    for (const QString &node : searched) {
        QVERIFY(!m_heard.results.contains(node));
        QCOMPARE(resultText(node), QStringLiteral("search stopped"));
    }
    for (int i = 0; i < Sent + Searching; ++i)
        QCOMPARE(readers[i]->configurationCount(), i < Sent ? 1 : 0);
}

void TestStationRun::notASettingFile_data()
{
    QTest::addColumn<bool>("onTheCommandLine");
    QTest::newRow("on the command line") << true;
    QTest::newRow("through Open") << false;
}

void TestStationRun::notASettingFile()
{
    QK_SKIP_PROCESSES_UNDER_TSAN(); // runs qk4710 show
    QFETCH(bool, onTheCommandLine);
    const QString bad = writeFile(QStringLiteral("notes.set"), "shopping: milk, bread\n");
    // What the command line says of it.
    const CliRun shown = runCli({QStringLiteral("show"), bad});
    QVERIFY(shown.status > 0);
    QString expected = shown.errText().section(u'\n', 0, 0);
    QVERIFY2(expected.startsWith(QStringLiteral("qk4710: ")), qPrintable(shown.errText()));
    expected.remove(0, 8);

    StationOptions options;
    options.file = onTheCommandLine ? bad : writeFile(QStringLiteral("good.set"), Settings);
    options.record = QStringLiteral("off");
    m_prompts->answer(Prompts::Answer::Ok);
    m_window = std::make_unique<StationWindow>();
    m_controller = std::make_unique<StationController>(m_window.get(), options);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QString before = m_window->settingFileName();
    auto *words = m_window->findChild<QPlainTextEdit *>();
    QVERIFY(words);
    const QString wordsBefore = words->toPlainText();
    if (onTheCommandLine) {
        QVERIFY(before.isEmpty());
    } else {
        QCOMPARE(before, QStringLiteral("good.set"));
        QVERIFY(wordsBefore.contains(QStringLiteral("19200")));
        m_prompts->fileName(bad);
        QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("open")),
                          Qt::LeftButton);
    }
    QCOMPARE(m_prompts->asked.size(), 1);
    QCOMPARE(m_prompts->asked.first().text, expected);
    QCOMPARE(m_prompts->asked.first().icon, Prompts::Icon::Critical);
    QCOMPARE(m_window->settingFileName(), before);
    QCOMPARE(words->toPlainText(), wordsBefore);
}

void TestStationRun::sigtermFinishesTheSentJob()
{
    // As main() wires it: SIGTERM stops as Stop does and quits once the sent job has ended.
    SignalWatch signalWatch;
    VirtualReader late(9600), silent(9600);
    late.setBehaviour(Behaviour::LateAck);
    late.setAckDelayMs(1000);
    silent.setBehaviour(Behaviour::Silent);
    const QString sentLink = path(QStringLiteral("late"));
    const QString searchLink = path(QStringLiteral("silent"));
    open({sentLink, searchLink});
    connect(&signalWatch, &SignalWatch::interrupted, m_window.get(), &StationWindow::stopAndQuit);
    start();
    QVERIFY(QFile::link(silent.devicePath(), searchLink));
    QVERIFY(QFile::link(late.devicePath(), sentLink));
    QTRY_VERIFY_WITH_TIMEOUT(m_heard.sent.size() == 1 && m_heard.searching.size() == 1, ResultMs);
    QSignalSpy ended(m_controller.get(), &StationController::sessionEnded);
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    QTRY_VERIFY(!m_window->isRunning());
    QVERIFY(m_window->isVisible()); // until the sent job has ended
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, ResultMs);
    QTRY_VERIFY(!m_window->isVisible());
    QCOMPARE(signalWatch.signalNumber(), SIGTERM);
    QCOMPARE(late.configurationCount(), 1);
    const QList<RecordRow> rows = recordRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().device, sentLink);
    QCOMPARE(rows.first().status, QStringLiteral("ok"));
    QVERIFY(!lockFileLeft(late.devicePath()));
    QVERIFY(!lockFileLeft(silent.devicePath()));
}

// A shared record whose server never answers: each of the record's reads waits out its timeout
// (3 s to connect), the window never does.
void TestStationRun::sharedRecordOutOfReach()
{
    SilentServer server;
    QVERIFY(server.isListening());
    StationOptions options;
    options.file = writeFile(QStringLiteral("station.set"), Settings);
    options.record = server.uri();
    // The longest the window's thread went without its timer's tick, making the window too.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(20);
    connect(&tick, &QTimer::timeout, this, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    tick.start();
    m_window = std::make_unique<StationWindow>();
    m_controller = std::make_unique<StationController>(m_window.get(), options);
    m_window->show();
    QTest::qWait(4000); // past the first read's connection timeout
    QVERIFY2(longest < 2000, qPrintable(QStringLiteral("held up for %1 ms").arg(longest)));
    // And the operator is told why the chart stays empty.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->statusBar()->currentMessage().startsWith(
                                 QStringLiteral("The record cannot be read: ")),
                             30000);

    // Start: the session's record opens out of reach, its rows kept in the local file meanwhile.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", m_dir->path().toLocal8Bit());
    longest = 0;
    last = clock.elapsed();
    clickStart();
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->station(), 30000);
    if (dataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", dataHome);
    QVERIFY2(longest < 2000, qPrintable(QStringLiteral("held up for %1 ms").arg(longest)));
    QVERIFY(m_controller->station()->isWatching());
    QVERIFY(m_prompts->asked.isEmpty());
}

QK_WINDOW_TEST_MAIN(TestStationRun)
#include "tst_stationrun.moc"
