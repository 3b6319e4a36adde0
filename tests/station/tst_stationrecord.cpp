// The station's view of the record: the chart's bins per 10 minutes over 8 hours, from rows and
// from a real record file, and the Record tab's rows, choices and CSV export.
#include "record/RecordStore.h"
#include "station/ChartBins.h"
#include "station/RecordReader.h"
#include "station/RecordTab.h"
#include "station/StationChart.h"
#include "station/StationWindow.h"
#include "support/ComPorts.h"
#include "support/ScriptedPrompts.h"
#include "support/WindowTestMain.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

class TestStationRecord : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bins_data();
    void bins();
    void binsFromTheRecord();
    void chartSays();
    void recordTab_data();
    void recordTab();
    void lastRowsOnly();
    void lastRowsOfTheRecord();
    void exportCsv();
    void windowReadsTheRecord();
    void chartReadAgain_data();
    void chartReadAgain();

private:
    void add(const QString &station, const QString &batch, const QString &status,
             const QDateTime &time);

    MappedPorts m_ports;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordStore> m_store;
    RecordTarget m_target;
    const QDateTime m_now = QDateTime(QDate(2027, 1, 2), QTime(12, 34, 56), Qt::UTC);
};

void TestStationRecord::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QString why;
    const std::optional<RecordTarget> target =
        RecordTarget::parse(m_dir->filePath(QStringLiteral("record.sqlite")), &why);
    QVERIFY2(target, qPrintable(why));
    m_target = *target;
    m_store = RecordStore::open(*target, RecordStore::Mode::Write, &why);
    QVERIFY2(m_store, qPrintable(why));
}

void TestStationRecord::cleanup()
{
    m_store.reset();
    m_dir.reset();
}

void TestStationRecord::add(const QString &station, const QString &batch, const QString &status,
                            const QDateTime &time)
{
    RecordRow row;
    row.stamp();
    row.time = RecordQuery::recordTime(time);
    row.station = station;
    row.batch = batch;
    row.status = status;
    row.program = QStringLiteral("qk4710-station");
    row.device = QStringLiteral("/dev/ttyUSB0");
    QString why;
    QVERIFY2(m_store->insert(row, &why), qPrintable(why));
}

void TestStationRecord::bins_data()
{
    QTest::addColumn<int>("minutesAgo");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("bin"); // -1: outside the 8 hours
    QTest::addColumn<bool>("configured");
    // now is 12:34:56: the last bin starts at 12:30, the first at 04:40.
    QTest::newRow("now") << 0 << "ok" << 47 << true;
    QTest::newRow("12:30") << 4 << "no-ack" << 47 << false;
    QTest::newRow("12:29") << 5 << "ok" << 46 << true;
    QTest::newRow("first bin") << 474 << "serial-error" << 0 << false; // 04:40:56
    QTest::newRow("before the first") << 475 << "ok" << -1 << true;    // 04:39:56
    QTest::newRow("in the future") << -6 << "ok" << -1 << true;        // 12:40:56
}

void TestStationRecord::bins()
{
    QFETCH(int, minutesAgo);
    QFETCH(QString, status);
    QFETCH(int, bin);
    QFETCH(bool, configured);
    const QList<ChartBin> bins =
        ChartBins::compute({{m_now.addSecs(-60 * minutesAgo), status}}, m_now);
    QCOMPARE(bins.size(), 48);
    QCOMPARE(bins.first().start, QDateTime(QDate(2027, 1, 2), QTime(4, 40), Qt::UTC));
    QCOMPARE(bins.last().start, QDateTime(QDate(2027, 1, 2), QTime(12, 30), Qt::UTC));
    for (int i = 0; i < bins.size(); ++i) {
        const bool here = i == bin;
        QCOMPARE(bins.at(i).configured, here && configured ? 1 : 0);
        QCOMPARE(bins.at(i).failed, here && !configured ? 1 : 0);
    }
}

void TestStationRecord::binsFromTheRecord()
{
    add(QStringLiteral("line3"), QStringLiteral("B-1"), QStringLiteral("ok"), m_now.addSecs(-60));
    add(QStringLiteral("line3"), QStringLiteral("B-1"), QStringLiteral("no-ack"),
        m_now.addSecs(-120));
    add(QStringLiteral("line4"), QStringLiteral("B-2"), QStringLiteral("ok"), m_now.addSecs(-90));
    add(QStringLiteral("line3"), QStringLiteral("B-1"), QStringLiteral("ok"),
        m_now.addSecs(-3600 * 9)); // older than 8 hours
    QList<ChartBin> bins;
    QString why;
    QVERIFY2(ChartBins::query(*m_store, {}, m_now, &bins, &why), qPrintable(why));
    QCOMPARE(bins.last().configured, 2);
    QCOMPARE(bins.last().failed, 1);
    QVERIFY2(ChartBins::query(*m_store, QStringLiteral("line3"), m_now, &bins, &why),
             qPrintable(why));
    QCOMPARE(bins.last().configured, 1);
    QCOMPARE(bins.last().failed, 1);
    int total = 0;
    for (const ChartBin &bin : bins)
        total += bin.configured + bin.failed;
    QCOMPARE(total, 2);
}

void TestStationRecord::chartSays()
{
    StationChart chart;
    QList<ChartBin> bins = ChartBins::compute({}, m_now);
    bins[3].configured = 5;
    bins[40].configured = 2;
    bins[40].failed = 1;
    chart.setBins(bins);
    QCOMPARE(chart.summary(), QStringLiteral("Last 8 hours: 7 configured, 1 failed"));
    QCOMPARE(chart.accessibleDescription(), chart.summary());
    chart.resize(400, 120);
    const QImage picture = chart.grab().toImage();
    QVERIFY(!picture.isNull());
}

void TestStationRecord::recordTab_data()
{
    QTest::addColumn<int>("batchChoice"); // 0: this batch, 1: all
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("rows");
    QTest::newRow("this batch, all results") << 0 << "" << 3;
    QTest::newRow("this batch, no-ack") << 0 << "no-ack" << 1;
    QTest::newRow("all batches, ok") << 1 << "ok" << 3;
    QTest::newRow("all batches, all results") << 1 << "" << 4;
    QTest::newRow("all batches, serial-error") << 1 << "serial-error" << 0;
}

void TestStationRecord::recordTab()
{
    QFETCH(int, batchChoice);
    QFETCH(QString, status);
    QFETCH(int, rows);
    add(QStringLiteral("line3"), QStringLiteral("B-1"), QStringLiteral("ok"), m_now.addSecs(-300));
    add(QStringLiteral("line3"), QStringLiteral("B-1"), QStringLiteral("no-ack"),
        m_now.addSecs(-200));
    add(QStringLiteral("line3"), QStringLiteral("B-1"), QStringLiteral("ok"), m_now.addSecs(-100));
    add(QStringLiteral("line4"), QStringLiteral("B-2"), QStringLiteral("ok"), m_now.addSecs(-50));
    RecordReader reader(m_target);
    QSignalSpy failed(&reader, &RecordReader::rowsFailed);
    RecordTab tab;
    tab.setBatch(QStringLiteral("B-1"));
    tab.setReader(&reader);
    tab.batchChoice()->setCurrentIndex(batchChoice);
    const int at = tab.statusChoice()->findData(status);
    QVERIFY(at >= 0);
    tab.statusChoice()->setCurrentIndex(at);
    // The first rows told are those of the last choices: the ones read before are never shown.
    QSignalSpy shown(&reader, &RecordReader::rowsRead);
    QTRY_VERIFY(!shown.isEmpty());
    QCOMPARE(tab.rows().size(), rows);
    QCOMPARE(tab.view()->model()->rowCount(), rows);
    QCOMPARE(failed.size(), 0); // nor told as a failure
    for (int i = 1; i < tab.rows().size(); ++i)
        QVERIFY(tab.rows().at(i - 1).time > tab.rows().at(i).time); // newest first
    for (const RecordRow &row : tab.rows()) {
        if (!status.isEmpty())
            QCOMPARE(row.status, status);
        if (batchChoice == 0)
            QCOMPARE(row.batch, QStringLiteral("B-1"));
    }
}

void TestStationRecord::lastRowsOnly()
{
    QList<RecordRow> rows;
    for (int i = 0; i < RecordTab::ShownRows + 10; ++i) {
        RecordRow row;
        row.id = QString::number(i);
        row.time = RecordQuery::recordTime(m_now.addSecs(i));
        rows << row;
    }
    RecordTab tab;
    tab.showRows(rows);
    QCOMPARE(tab.rows().size(), RecordTab::ShownRows);
    QCOMPARE(tab.rows().first().id, QString::number(RecordTab::ShownRows + 9));
    QCOMPARE(tab.rows().last().id, QStringLiteral("10"));
}

// The record read for the tab gives its newest rows only, newest first.
void TestStationRecord::lastRowsOfTheRecord()
{
    const int rows = RecordTab::ShownRows + 10;
    for (int i = 0; i < rows; ++i)
        add(QStringLiteral("line3"), QStringLiteral("B-1"), QStringLiteral("ok"), m_now.addSecs(i));
    RecordReader reader(m_target);
    RecordTab tab;
    tab.setBatch(QStringLiteral("B-1"));
    tab.setReader(&reader);
    QTRY_COMPARE(tab.rows().size(), RecordTab::ShownRows);
    QCOMPARE(tab.rows().first().time, RecordQuery::recordTime(m_now.addSecs(rows - 1)));
    QCOMPARE(tab.rows().last().time, RecordQuery::recordTime(m_now.addSecs(10)));
}

void TestStationRecord::exportCsv()
{
    add(QStringLiteral("line3"), QStringLiteral("B-1"), QStringLiteral("ok"), m_now.addSecs(-300));
    add(QStringLiteral("line3"), QStringLiteral("B-1"), QStringLiteral("no-ack"),
        m_now.addSecs(-200));
    RecordReader reader(m_target);
    RecordTab tab;
    tab.setBatch(QStringLiteral("B-1"));
    tab.setReader(&reader);
    QTRY_COMPARE(tab.rows().size(), 2);
    ScriptedPrompts prompts;
    const QString path = m_dir->filePath(QStringLiteral("rows.csv"));
    prompts.fileName(path);
    QTest::mouseClick(tab.exportButton(), Qt::LeftButton);
    QCOMPARE(prompts.saveRequests.size(), 1);
    QCOMPARE(prompts.saveRequests.first().defaultSuffix, QStringLiteral("csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The record's CSV: its field names, then the rows oldest first, as the record lists them.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 4); // and the empty rest after the last CRLF
    QCOMPARE(lines.at(0), RecordRow::fieldNames().join(u',').toUtf8() + '\r');
    const qsizetype status = RecordRow::fieldNames().indexOf(QStringLiteral("status"));
    QCOMPARE(lines.at(1).split(',').value(status), QByteArray("ok"));
    QCOMPARE(lines.at(2).split(',').value(status), QByteArray("no-ack"));
    // A folder that is not there: told, nothing claimed.
    prompts.fileName(m_dir->filePath(QStringLiteral("no/such/folder/rows.csv")));
    QVERIFY(!tab.exportCsv());
    QCOMPARE(prompts.asked.size(), 1);
    QVERIFY(prompts.asked.first().text.startsWith(QLatin1String("The CSV file cannot be written")));
}

// The window reads the record when given it and again, within a second, after a row.
void TestStationRecord::windowReadsTheRecord()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    add(QStringLiteral("line3"), QStringLiteral("B-1"), QStringLiteral("ok"), now.addSecs(-60));
    add(QStringLiteral("line4"), QStringLiteral("B-1"), QStringLiteral("no-ack"), now.addSecs(-30));
    RecordReader reader(m_target);
    StationWindow w;
    w.setBatch(QStringLiteral("B-1"));
    w.setRecord(&reader, QStringLiteral("line3"));
    QTRY_COMPARE(w.chart()->summary(), QStringLiteral("Last 8 hours: 1 configured, 0 failed"));
    QTRY_COMPARE(w.recordTab()->rows().size(), 2); // the tab: every station of this batch
    add(QStringLiteral("line3"), QStringLiteral("B-1"), QStringLiteral("serial-error"),
        now.addSecs(-10));
    w.recordChanged();
    w.recordChanged(); // one read for both
    QTRY_COMPARE(w.chart()->summary(), QStringLiteral("Last 8 hours: 1 configured, 1 failed"));
    // The Record tab, hidden meanwhile, reads the record when it is shown.
    QCOMPARE(w.recordTab()->rows().size(), 2);
    w.findChild<QTabWidget *>(QStringLiteral("tabs"))->setCurrentWidget(w.recordTab());
    QTRY_COMPARE(w.recordTab()->rows().size(), 3);
    QCOMPARE(w.recordTab()->rows().first().status, QStringLiteral("serial-error"));
}

void TestStationRecord::chartReadAgain_data()
{
    QTest::addColumn<QString>("station");
    QTest::newRow("this station's chart: when the next 10 minutes begin") << "line3";
    QTest::newRow("every station's: every 30 s at most") << "";
}

// With no row of this station's, the chart is read again as its 8 hours move on, and for a
// shared record as the other stations add theirs.
void TestStationRecord::chartReadAgain()
{
    QFETCH(QString, station);
    RecordReader reader(m_target);
    StationWindow w;
    QSignalSpy read(&reader, &RecordReader::chartRead);
    w.setRecord(&reader, station);
    QTRY_COMPARE(read.size(), 1);
    auto *timer = w.findChild<QTimer *>(QStringLiteral("chartTimer"));
    QVERIFY(timer && timer->isActive());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qint64 due = now.msecsTo(ChartBins::nextStart(now));
    if (station.isEmpty())
        due = std::min<qint64>(due, 30000);
    QVERIFY2(
        qAbs(timer->remainingTime() - due) < 2000,
        qPrintable(QStringLiteral("due in %1 ms, not %2").arg(timer->remainingTime()).arg(due)));
}

QK_WINDOW_TEST_MAIN(TestStationRecord)
#include "tst_stationrecord.moc"
