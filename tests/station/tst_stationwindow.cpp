// The station window on its own: names and texts, Start and Stop, the setting file, the close
// question, the table "Readers", the counters and the pace of its repaints, its languages.
#include "record/RecordWho.h"
#include "serial/ComPortMap.h"
#include "station/ReadersModel.h"
#include "station/StationWindow.h"
#include "station/UpdateThrottle.h"
#include "support/ComPorts.h"
#include "support/ScriptedPrompts.h"
#include "support/WindowTestMain.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <algorithm>

// Drives a StationWindow from outside with no reader attached: each test builds its own window,
// feeds it through calls such as showDevice, showPhase, showResult and setCounters, and then looks
// at its widgets, its signals and the model behind its table. Widgets are found by object name, so
// the names are part of what is tested. Row changes and counters are held back by a throttle, so a
// test calls flushChanges(), waits for the flush signal or polls before it reads them. Questions
// and file dialogs are answered by a ScriptedPrompts object set up before the window. The tests
// share the COM1 mapping, the settings folder and the installed language.
class TestStationWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the first test.
    void initTestCase();
    // Qt Test finds these slots through the meta-object and runs them in the order declared here.
    // A slot with the suffix _data fills the table for the test of the same name, which then runs
    // once per row, so a rename has to touch both.
    void namesForScreenReaders_data();
    void namesForScreenReaders();
    void windowTitleAndSize();
    void comPortsTellTheirDevice();
    void builtInPortIsNeverChosen();
    void manyPathsLeaveTheTableItsRoom();
    void operatorIsTheLoginName();
    void startBecomesStop_data();
    void startBecomesStop();
    void refusedFileKeepsTheChosenOne();
    void openAsksForASettingFile();
    void closeWhileJobsRun_data();
    void closeWhileJobsRun();
    void countersText();
    void resultMarkAndColour_data();
    void resultMarkAndColour();
    void failedRowStaysUntilPluggedAgain();
    void unpluggedWhileItsJobRuns_data();
    void unpluggedWhileItsJobRuns();
    void updatesAreCoalesced();
    void textColumnsFitTheirTexts();
    void progressBarShowsItsShare_data();
    void progressBarShowsItsShare();
    void remembersSizeAndPlace();
    void chinese_data();
    void chinese();

private:
    // Lives as long as the test object, so COM1 leads to this path in the tests and not to a port
    // of the machine. The path is meant not to exist, and the tool tip of the COM1 box is checked
    // against it.
    MappedPorts m_ports{QMap<int, QString>{{1, QStringLiteral("/nonexistent/station-com1")}}};
};

namespace {

// One button serves as both Start and Stop, and its text also changes with the language, so it is
// looked up by its object name and never by its text.
QPushButton *startButton(StationWindow &w)
{
    return w.findChild<QPushButton *>(QStringLiteral("start"));
}

// Reads the display text from the model, not from the painted table. A change still waiting in the
// throttle is not in it, so flush first. A row that does not exist gives an empty string.
QString resultText(StationWindow &w, int row)
{
    return w.readers()->index(row, ReadersModel::ResultColumn).data().toString();
}

} // namespace

void TestStationWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true); // the window's settings go to a test folder
    // Qt builds the place of an application's settings from the organization name, so it is set
    // before any window exists.
    QCoreApplication::setOrganizationName(QStringLiteral("qk4710-test"));
}

// Pairs an object name with the name a screen reader speaks. The spoken names here are the English
// source texts, so they hold only while no translation is installed.
void TestStationWindow::namesForScreenReaders_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("name");
    QTest::newRow("table") << "readers"
                           << "Readers";
    QTest::newRow("counters") << "counters"
                              << "Counters";
    QTest::newRow("open") << "open"
                          << "Open";
    QTest::newRow("settings") << "settings"
                              << "Settings";
    QTest::newRow("com1") << "com1"
                          << "COM1";
    QTest::newRow("com4") << "com4"
                          << "COM4";
    QTest::newRow("adapters") << "adapters"
                              << "USB and ACM adapters";
    QTest::newRow("batch") << "batch"
                           << "Batch";
    QTest::newRow("operator") << "operator"
                              << "Operator";
    QTest::newRow("start") << "start"
                           << "Start";
    QTest::newRow("record status") << "recordStatus"
                                   << "Status";
    QTest::newRow("export") << "exportCsv"
                            << "Export CSV";
}

void TestStationWindow::namesForScreenReaders()
{
    QFETCH(QString, object);
    QFETCH(QString, name);
    StationWindow w;
    auto *control = w.findChild<QWidget *>(object);
    // Ends the test with the missing object's name in the message, before the null pointer would
    // be used on the next line.
    QVERIFY2(control, qPrintable(object));
    QCOMPARE(control->accessibleName(), name);
}

void TestStationWindow::windowTitleAndSize()
{
    StationWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("QK4710 Station"));
    QVERIFY(w.width() >= 900 && w.height() >= 560);
    // The same bounds are asked of the minimum size, so that the user cannot shrink the window
    // below what it opens with at least.
    QVERIFY(w.minimumSize().width() >= 900 && w.minimumSize().height() >= 560);
    QVERIFY(w.maximumSize().width() > 2000); // sizable
    const auto *ports = w.findChild<QCheckBox *>(QStringLiteral("adapters"));
    QCOMPARE(ports->text(), QStringLiteral("USB and ACM adapters"));
    const auto *table = w.findChild<QTableView *>(QStringLiteral("readers"));
    QStringList columns;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        columns << table->model()->headerData(c, Qt::Horizontal).toString();
    // Compares the list as a whole, so a column added, renamed or moved fails here. The other
    // tests address columns through the ReadersModel enum and would not notice a new order.
    QCOMPARE(columns, QStringList({"Port", "Device", "Reader", "Result", "Time"}));
}

void TestStationWindow::comPortsTellTheirDevice()
{
    StationWindow w;
    for (int n = 1; n <= 4; ++n) {
        auto *box = w.findChild<QCheckBox *>(QStringLiteral("com%1").arg(n));
        QCOMPARE(box->text(), QStringLiteral("COM%1").arg(n));
        // The tool tip must be the very text ComPortMap gives, and the next check makes sure that
        // text names the device, as two equal but useless texts would pass this one.
        QCOMPARE(box->toolTip(), ComPortMap::describe(n));
        QVERIFY2(box->toolTip().contains(ComPortMap::deviceFor(n)), qPrintable(box->toolTip()));
        QVERIFY(box->isEnabled());
    }
    QVERIFY(w.findChild<QCheckBox *>(QStringLiteral("com1"))
                ->toolTip()
                .contains(QLatin1String("/nonexistent/station-com1")));
    // The port name is given in lower case and comes back as COM2, so case does not matter. A path
    // that is no COM port has no box of its own and must appear in the label otherPorts instead.
    w.setPorts({QStringLiteral("com2"), QStringLiteral("/dev/pts/99")}, false);
    QCOMPARE(w.chosenComPorts(), QStringList{QStringLiteral("COM2")});
    QVERIFY(!w.adaptersChosen());
    QVERIFY(w.findChild<QLabel *>(QStringLiteral("otherPorts"))
                ->text()
                .contains(QLatin1String("/dev/pts/99")));
    // An empty list does not mean no ports: all four COM boxes count as chosen. The second
    // argument alone decides about the adapters.
    w.setPorts({}, true);
    QCOMPARE(w.chosenComPorts().size(), 4);
    QVERIFY(w.adaptersChosen());
}

// COM1 checked while it named another device, then falling to a built-in port of this machine
// (its variable gone, as an adapter unplugged moves the numbers): Start must not take it. The
// ports are only listed here, never opened.
void TestStationWindow::builtInPortIsNeverChosen()
{
    StationWindow w;
    w.setPorts({QStringLiteral("com1")}, false);
    QCOMPARE(w.chosenComPorts(), QStringList{QStringLiteral("COM1")});
    const QByteArray mapped = qgetenv("QK4710_COM1");
    // The guard restores the variable however the function is left, also by QSKIP or a failed
    // check, both of which return early. Without it the later tests would run with COM1 unmapped.
    const auto restore = qScopeGuard([&] { qputenv("QK4710_COM1", mapped); });
    qunsetenv("QK4710_COM1");
    const QString device = ComPortMap::deviceFor(1);
    // The case exists only where COM1 now names a device that is not an adapter. With no device at
    // all, or with an adapter's name, COM1 would prove nothing here, so the test is skipped.
    if (device.isEmpty() || ComPortMap::isAdapterName(QFileInfo(device).fileName()))
        QSKIP("COM1 falls to no built-in serial port on this machine");
    // setPorts() is not called again after the variable went, so an empty list here means that
    // chosenComPorts() looks at the device at the time of the call and not at the time the box was
    // checked.
    QVERIFY2(w.chosenComPorts().isEmpty(), qPrintable(device));
}

void TestStationWindow::manyPathsLeaveTheTableItsRoom()
{
    // Thirteen ports given as long paths: the table "Readers" keeps its room, give or take the
    // lines that name them.
    QStringList paths;
    for (int i = 1; i <= 13; ++i)
        paths
            << QStringLiteral("/tmp/qk4710-screenshots.W8opoI/station-en_US.UTF-8/reader%1").arg(i);
    // The window with one short path is the yardstick for the one with thirteen. Fonts and styles
    // differ between machines, so a fixed height in pixels would not do.
    StationWindow plain, w;
    plain.setPorts({QStringLiteral("/dev/ttyUSB0")}, false);
    w.setPorts(paths, false);
    for (StationWindow *window : {&plain, &w}) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    // With both windows the same size, a difference in the height of their tables can only come
    // from what is laid out around them.
    QCOMPARE(w.size(), plain.size());
    const int room = plain.findChild<QTableView *>(QStringLiteral("readers"))->viewport()->height();
    auto *table = w.findChild<QTableView *>(QStringLiteral("readers"));
    // Up to three lines of text may be lost to the label. At a line spacing of 17 px, a table of
    // 300 px with one path must keep at least 249 px with thirteen.
    QVERIFY2(table->viewport()->height() >= room - 3 * w.fontMetrics().lineSpacing(),
             qPrintable(QStringLiteral("%1 px, %2 px with one path")
                            .arg(table->viewport()->height())
                            .arg(room)));
    auto *other = w.findChild<QLabel *>(QStringLiteral("otherPorts"));
    QVERIFY(other->text().contains(paths.first()));
    // The label need not list all the paths, but it has to show the first one and the count. The
    // full list is in the tool tip, one path to a line.
    QVERIFY(other->text().contains(QLatin1String("13")));
    QCOMPARE(other->toolTip(), paths.join(u'\n')); // every one of them
}

void TestStationWindow::operatorIsTheLoginName()
{
    StationWindow w;
    // Checked first, because two empty names would be equal and the comparisons below would pass
    // without showing anything.
    QVERIFY(!RecordWho::operatorName().isEmpty());
    QCOMPARE(w.operatorName(), RecordWho::operatorName());
    QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("operator"))->text(),
             RecordWho::operatorName());
}

void TestStationWindow::startBecomesStop_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("button") << false;
    QTest::newRow("F5") << true;
}

// Walks the button through its states: disabled without a file, Start, Stop, Start but disabled
// while jobs wind down, and Start again. Each data row does it once, by mouse or by key.
void TestStationWindow::startBecomesStop()
{
    QFETCH(bool, byKey);
    StationWindow w;
    w.show();
    // Active and not merely exposed: a shortcut such as F5 is matched against the active window,
    // so the key press could otherwise be lost.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QSignalSpy starts(&w, &StationWindow::startRequested);
    QSignalSpy stops(&w, &StationWindow::stopRequested);
    QPushButton *start = startButton(w);
    const auto press = [&] {
        if (byKey)
            QTest::keyClick(&w, Qt::Key_F5);
        else
            QTest::mouseClick(start, Qt::LeftButton);
    };
    press(); // no setting file yet: nothing to start
    QCOMPARE(starts.size(), 0);
    QVERIFY(!start->isEnabled());

    w.setSettingFile(QStringLiteral("/tmp/door.set"), QStringLiteral("Baud rate: 9600"));
    QVERIFY(start->isEnabled());
    press();
    QCOMPARE(starts.size(), 1);
    QCOMPARE(start->text(), QStringLiteral("Stop"));
    // The setting file must not change under a run, so Open is off as long as the button says
    // Stop.
    QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("open"))->isEnabled());
    // The window does not know about jobs by itself; it is told. Here the test plays the part of
    // whoever runs them.
    w.setJobsRunning(true);
    press();
    QCOMPARE(stops.size(), 1);
    QCOMPARE(start->text(), QStringLiteral("Start"));
    QVERIFY(!start->isEnabled()); // the jobs that have sent their settings finish first
    w.setJobsRunning(false);
    QVERIFY(start->isEnabled());
    // The spoken name has to follow the text back from Stop, or a screen reader would announce the
    // wrong action.
    QCOMPARE(start->accessibleName(), QStringLiteral("Start"));
}

// A refused file must leave no trace except one critical message: the stored path, the settings
// shown and the file label are each checked against the earlier file.
void TestStationWindow::refusedFileKeepsTheChosenOne()
{
    ScriptedPrompts prompts;
    StationWindow w;
    w.setSettingFile(QStringLiteral("/tmp/door.set"), QStringLiteral("Baud rate: 9600"));
    const QString message = QStringLiteral("notes.txt: not a setting file");
    w.refuseSettingFile(QStringLiteral("/tmp/notes.txt"), message);
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(prompts.asked.first().text, message);
    QCOMPARE(prompts.asked.first().icon, Prompts::Icon::Critical);
    // The window keeps the full path, while the label fileName shows only the last part of it,
    // door.set.
    QCOMPARE(w.settingFileName(), QStringLiteral("/tmp/door.set"));
    QCOMPARE(w.findChild<QPlainTextEdit *>(QStringLiteral("settings"))->toPlainText(),
             QStringLiteral("Baud rate: 9600"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("fileName"))->text(), QStringLiteral("door.set"));
}

void TestStationWindow::openAsksForASettingFile()
{
    ScriptedPrompts prompts;
    // One answer is scripted for two openings of the dialog. The first takes it, and the second
    // finds none left, which stands for Cancel.
    prompts.fileName(QStringLiteral("/tmp/chosen.set"));
    StationWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QSignalSpy chosen(&w, &StationWindow::settingFileChosen);
    // The file is asked for once by Ctrl+O and once by the button below, so both ways are covered.
    // The shortcut needs the active window waited for above.
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(prompts.openRequests.size(), 1);
    QCOMPARE(prompts.openRequests.first().filter, QStringLiteral("setting file(*.set)"));
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toString(), QStringLiteral("/tmp/chosen.set"));
    // Cancelled: nothing chosen.
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("open")), Qt::LeftButton);
    QCOMPARE(prompts.openRequests.size(), 2);
    QCOMPARE(chosen.size(), 1);
}

void TestStationWindow::closeWhileJobsRun_data()
{
    QTest::addColumn<Prompts::Answer>("answer");
    QTest::addColumn<bool>("quits");
    QTest::newRow("yes") << Prompts::Answer::Yes << true;
    QTest::newRow("no") << Prompts::Answer::No << false;
}

// The close question with both answers. Yes stops the run and puts off quitting until the jobs
// have ended; No leaves everything as it was.
void TestStationWindow::closeWhileJobsRun()
{
    QFETCH(Prompts::Answer, answer);
    QFETCH(bool, quits);
    ScriptedPrompts prompts;
    prompts.answer(answer);
    StationWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setSettingFile(QStringLiteral("/tmp/door.set"), {});
    // Starts the run without the button. This needs the setting file chosen on the line before,
    // even though its text is empty.
    w.toggleRunning();
    w.setJobsRunning(true);
    QSignalSpy stops(&w, &StationWindow::stopRequested);
    // close() returns false for both answers. Even after Yes the window refuses to close now,
    // because jobs are still at work, and only remembers that it is to quit.
    QVERIFY(!w.close());
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(prompts.asked.first().text,
             QStringLiteral("Readers are being configured. Stop and quit?"));
    QCOMPARE(prompts.asked.first().buttons, Prompts::Buttons::YesNo);
    QCOMPARE(stops.size(), quits ? 1 : 0);
    QCOMPARE(w.quitWhenStopped(), quits);
    QVERIFY(w.isVisible()); // Yes: open until the last job has ended
    QCOMPARE(w.isRunning(), !quits);
    // The end of the last job decides. After Yes the window closes by itself; after No it stays
    // open and the run goes on.
    w.setJobsRunning(false);
    QCOMPARE(w.isVisible(), !quits);
    // Still one question: the close that follows a Yes must not ask a second time.
    QCOMPARE(prompts.asked.size(), 1);
}

void TestStationWindow::countersText()
{
    StationWindow w;
    auto *counters = w.findChild<QLabel *>(QStringLiteral("counters"));
    QCOMPARE(counters->text(), QStringLiteral("Configured: 0   Failed: 0   Per hour: 0"));
    w.setCounters(12, 3, 47.6);
    // Polls, because the label is repainted by the throttle and not by setCounters() itself. The
    // rate is rounded to a whole number, so 47.6 reads as 48 and not 47.
    QTRY_COMPARE(counters->text(), QStringLiteral("Configured: 12   Failed: 3   Per hour: 48"));
    QCOMPARE(w.countersText(), counters->text());
    // Read from a metre away.
    QVERIFY(counters->font().pointSizeF() >= 2 * w.font().pointSizeF());
}

// The marks are given as code points, a check mark for success and a cross for each failure. The
// status words differ, but the mark and the colour depend on ok alone.
void TestStationWindow::resultMarkAndColour_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("mark");
    QTest::newRow("ok") << "ok" << true << QString(QChar(0x2713));
    QTest::newRow("no-ack") << "no-ack" << false << QString(QChar(0x2717));
    QTest::newRow("not-confirmed") << "not-confirmed" << false << QString(QChar(0x2717));
}

void TestStationWindow::resultMarkAndColour()
{
    QFETCH(QString, status);
    QFETCH(bool, ok);
    QFETCH(QString, mark);
    StationWindow w;
    QSignalSpy bells(&w, &StationWindow::failureSignalled);
    const QString node = QStringLiteral("/dev/ttyUSB0");
    w.showDevice(node, QString(), node);
    w.showReader(node, QStringLiteral("QK4710 1.3"));
    w.showPhase(node, QStringLiteral("searching at 19200 baud"), 30);
    QTRY_COMPARE(w.readers()->rowCount(), 1);
    // The index is kept across showResult(), which changes the row but neither adds nor removes
    // one, so it still points at the same cell.
    const QModelIndex result = w.readers()->index(0, ReadersModel::ResultColumn);
    QCOMPARE(result.data(ReadersModel::StateRole).toInt(), int(ReadersModel::State::Running));
    QCOMPARE(result.data().toString(), QStringLiteral("searching at 19200 baud"));
    QCOMPARE(result.data(ReadersModel::ProgressRole).toInt(), 30);
    // A running row has no background of its own; the colour appears only with the result.
    QVERIFY(!result.data(Qt::BackgroundRole).isValid());

    w.showResult(node, status, QStringLiteral("the message"), ok);
    w.readers()->flushChanges();
    // The text is built as mark, space, status, colon and message: the row no-ack reads "✗ no-ack:
    // the message".
    QCOMPARE(resultText(w, 0), mark + u' ' + status + QStringLiteral(": the message"));
    const QColor colour = result.data(Qt::BackgroundRole).value<QBrush>().color();
    // Compares green with red instead of naming a colour, so the shades can be changed freely as
    // long as success leans to green and failure does not.
    QCOMPARE(colour.green() > colour.red(), ok);
    // The signal comes once for a failure and not at all for a success.
    QCOMPARE(bells.size(), ok ? 0 : 1);
    QCOMPARE(w.readers()->index(0, ReadersModel::ReaderColumn).data().toString(),
             QStringLiteral("QK4710 1.3"));
    QVERIFY(!w.readers()->index(0, ReadersModel::TimeColumn).data().toString().isEmpty());
}

void TestStationWindow::failedRowStaysUntilPluggedAgain()
{
    StationWindow w;
    w.showDevice(QStringLiteral("/dev/ttyUSB0"), QString(), QStringLiteral("/dev/ttyUSB0"));
    w.showDevice(QStringLiteral("/dev/ttyUSB1"), QString(), QStringLiteral("/dev/ttyUSB1"));
    w.showResult(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("no-ack"), {}, false);
    w.showResult(QStringLiteral("/dev/ttyUSB1"), QStringLiteral("ok"), {}, true);
    w.readers()->flushChanges();
    QCOMPARE(w.readers()->rowCount(), 2);
    w.deviceRemoved(QStringLiteral("/dev/ttyUSB0"));
    w.deviceRemoved(QStringLiteral("/dev/ttyUSB1"));
    // Both devices are gone, but only the row with the success is. The failed one stays, so that
    // it can still be read after the reader was unplugged.
    QCOMPARE(w.readers()->rowCount(), 1);
    QCOMPARE(w.readers()->rowOf(QStringLiteral("/dev/ttyUSB0")), 0);
    QVERIFY(resultText(w, 0).contains(QLatin1String("no-ack")));
    // Plugged in again: the same row, fresh.
    w.showDevice(QStringLiteral("/dev/ttyUSB0"), QString(), QStringLiteral("/dev/ttyUSB0"));
    w.readers()->flushChanges();
    QCOMPARE(w.readers()->rowCount(), 1);
    // showDevice() for a path that still has a row reuses that row and resets it to Waiting,
    // dropping the old result. A second row for the same path would make rowOf() ambiguous.
    QCOMPARE(w.readers()->stateAt(0), ReadersModel::State::Waiting);
    QVERIFY(!resultText(w, 0).contains(QLatin1String("no-ack")));
}

void TestStationWindow::unpluggedWhileItsJobRuns_data()
{
    QTest::addColumn<QString>("end"); // how its job ends
    QTest::addColumn<bool>("stays");
    QTest::newRow("failed") << "failed" << true;
    QTest::newRow("ok") << "ok" << false;
    QTest::newRow("stopped") << "stopped" << false;
}

// Removal during a job is put off and settled by how the job ends: a failure keeps the row, a
// success or a stop takes it away.
void TestStationWindow::unpluggedWhileItsJobRuns()
{
    // The job holds the device itself, not its path: its row waits for the result.
    QFETCH(QString, end);
    QFETCH(bool, stays);
    const QString node = QStringLiteral("/dev/ttyUSB0");
    StationWindow w;
    w.showDevice(node, QString(), node);
    w.showPhase(node, QStringLiteral("waiting for the acknowledgement"), 80);
    w.readers()->flushChanges();
    w.deviceRemoved(node);
    w.readers()->flushChanges();
    // The first flush showed the row and the second follows the removal, so the row is here
    // because it was kept and not because the removal is still pending.
    QCOMPARE(w.readers()->rowCount(), 1);
    QCOMPARE(resultText(w, 0), QStringLiteral("waiting for the acknowledgement"));
    // A stopped job has no result and ends through its own call. For the row failed the status
    // becomes serial-error, so the text at the end is "✗ serial-error: gone".
    if (end == QLatin1String("stopped"))
        w.showStopped(node);
    else
        w.showResult(node, end == QLatin1String("ok") ? end : QStringLiteral("serial-error"),
                     QStringLiteral("gone"), end == QLatin1String("ok"));
    w.readers()->flushChanges();
    QCOMPARE(w.readers()->rowCount(), stays ? 1 : 0);
    if (stays)
        QCOMPARE(resultText(w, 0), QStringLiteral("\u2717 serial-error: gone"));
}

void TestStationWindow::updatesAreCoalesced()
{
    StationWindow w;
    QVERIFY(!w.throttle()->pending()); // no timer when idle
    QSignalSpy inserts(w.readers(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(w.readers(), &QAbstractItemModel::dataChanged);
    QSignalSpy flushes(w.throttle(), &UpdateThrottle::flush);
    // Eight readers plugged at once, each through its phases many times over.
    for (int i = 0; i < 8; ++i)
        w.showDevice(QStringLiteral("/dev/ttyUSB%1").arg(i), {}, QStringLiteral("x"));
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 8; ++i)
            w.showPhase(QStringLiteral("/dev/ttyUSB%1").arg(i),
                        QStringLiteral("phase %1").arg(round));
        w.setCounters(round, 0, 0);
    }
    // By now 8 devices, 400 phases and 50 counter updates have come in. The event loop has not run
    // since, so the timer could not fire and the model has told its views nothing.
    QVERIFY(w.throttle()->pending());
    QCOMPARE(w.readers()->rowCount(), 0);
    QCOMPARE(inserts.size() + changes.size(), 0);
    QVERIFY(flushes.wait());
    QCOMPARE(flushes.size(), 1);
    // Eight new rows arrive in one insertion. A signal for each row would make the table lay
    // itself out eight times.
    QCOMPARE(inserts.size(), 1);
    QCOMPARE(w.readers()->rowCount(), 8);
    QCOMPARE(changes.size(), 0); // new rows, no old ones changed
    QVERIFY(!w.throttle()->pending());
    // Only the last state before the flush counts. The loop ends with round 49, and the 49 phases
    // before it are never shown.
    QCOMPARE(resultText(w, 7), QStringLiteral("phase 49"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("counters"))->text(), w.countersText());
    // Then changes of the rows shown: one notice for them all.
    for (int i = 0; i < 8; ++i)
        w.showResult(QStringLiteral("/dev/ttyUSB%1").arg(i), QStringLiteral("ok"), {}, true);
    QVERIFY(flushes.wait());
    // Rows 0 to 7 lie next to each other, so a single range covers them.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(inserts.size(), 1);
    QVERIFY(!w.throttle()->pending());
    // Rows apart: each told alone, and only its progress, not the rows and columns between.
    changes.clear();
    w.showPhase(QStringLiteral("/dev/ttyUSB1"), QStringLiteral("searching"), 10);
    w.showPhase(QStringLiteral("/dev/ttyUSB6"), QStringLiteral("searching"), 20);
    QVERIFY(flushes.wait());
    // Rows 1 and 6 do not touch. One range over both would repaint rows 2 to 5 for nothing, so two
    // notices are expected.
    QCOMPARE(changes.size(), 2);
    QList<int> rows;
    for (const QList<QVariant> &change : std::as_const(changes)) {
        const auto from = change.at(0).value<QModelIndex>();
        const auto to = change.at(1).value<QModelIndex>();
        QCOMPARE(to.row(), from.row());
        QCOMPARE(from.column(), int(ReadersModel::ResultColumn));
        QCOMPARE(to.column(), int(ReadersModel::ResultColumn));
        rows << from.row();
    }
    // The order of the two notices is not part of the rule, so the rows are sorted before they are
    // compared.
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, (QList<int>{1, 6}));
}

// Column widths follow the texts in sight without measuring every row at each change. The test
// checks that they grow, that they shrink again, and that they are left alone when no text has
// changed.
void TestStationWindow::textColumnsFitTheirTexts()
{
    StationWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *table = w.findChild<QTableView *>(QStringLiteral("readers"));
    QHeaderView *header = table->horizontalHeader();
    QSignalSpy texts(w.readers(), &ReadersModel::textsChanged);
    QSignalSpy shown(w.readers(), &ReadersModel::textsShown);
    const QString shortNode = QStringLiteral("/dev/ttyUSB0");
    const QString longNode = QStringLiteral("/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-"
                                            "Serial_Controller_D-if00-port0");
    const QString longReader = QStringLiteral("QK4710 V1.3 with a very long answer to the query");
    // Asks for more than the bare width of the text, as a cell also needs its margins.
    const auto fits = [&](int column, const QString &text) {
        return header->sectionSize(column) > table->fontMetrics().horizontalAdvance(text);
    };
    w.showDevice(shortNode, {}, shortNode);
    w.readers()->flushChanges();
    // The width with only the short path. It is the measure for the two later checks that the
    // column is narrow.
    const int narrow = header->sectionSize(ReadersModel::DeviceColumn);
    QVERIFY(fits(ReadersModel::DeviceColumn, shortNode));

    w.showDevice(longNode, {}, longNode);
    w.showReader(longNode, longReader);
    w.readers()->flushChanges();
    QVERIFY(fits(ReadersModel::DeviceColumn, longNode));
    QVERIFY(fits(ReadersModel::ReaderColumn, longReader));
    // Only the new texts were measured, and the columns are as a fit to every row makes them.
    for (const int column : {ReadersModel::DeviceColumn, ReadersModel::ReaderColumn}) {
        const int widened = header->sectionSize(column);
        // Has the view fit the column itself. If that gives the same width, the cheaper fit has
        // neither missed a margin nor left the column too wide.
        table->resizeColumnToContents(column);
        QCOMPARE(header->sectionSize(column), widened);
    }

    // A job's steps change no text: the columns are not measured again.
    texts.clear();
    shown.clear();
    w.showPhase(longNode, QStringLiteral("searching at 19200 baud"), 50);
    w.readers()->flushChanges();
    QCOMPARE(texts.size(), 0);
    QCOMPARE(shown.size(), 0);

    // The long row goes: the column is as narrow as before.
    w.showResult(longNode, QStringLiteral("ok"), {}, true);
    w.deviceRemoved(longNode);
    w.readers()->flushChanges();
    QCOMPARE(w.readers()->rowCount(), 1);
    QCOMPARE(header->sectionSize(ReadersModel::DeviceColumn), narrow);

    // A long text out of sight widens its column when it comes into sight.
    for (int i = 1; i < 60; ++i) {
        const QString node = QStringLiteral("/dev/ttyUSB%1").arg(i);
        w.showDevice(node, {}, node);
    }
    w.showDevice(longNode, {}, longNode);
    w.readers()->flushChanges();
    QVERIFY(table->rowAt(table->viewport()->height() - 1) < 60); // the last row is out of sight
    // The long path is in the model but not in sight, so it must not widen the column yet.
    QCOMPARE(header->sectionSize(ReadersModel::DeviceColumn), narrow);
    table->scrollToBottom();
    QVERIFY(fits(ReadersModel::DeviceColumn, longNode));
}

// The samples are taken at 25 % and 75 % of the cell. A bar of 40 % covers the first and not the
// second; from right to left it starts at the other end and covers only the second. An unknown
// share is given as -1 and must draw no bar, just like 0.
void TestStationWindow::progressBarShowsItsShare_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<bool>("firstQuarterDone");
    QTest::addColumn<bool>("lastQuarterDone");
    QTest::newRow("0 %") << 0 << false << false << false;
    QTest::newRow("not known") << -1 << false << false << false;
    QTest::newRow("40 %") << 40 << false << true << false;
    QTest::newRow("100 %") << 100 << false << true << true;
    QTest::newRow("40 %, right to left") << 40 << true << false << true;
}

void TestStationWindow::progressBarShowsItsShare()
{
    QFETCH(int, percent);
    QFETCH(bool, rightToLeft);
    QFETCH(bool, firstQuarterDone);
    QFETCH(bool, lastQuarterDone);
    StationWindow w;
    auto *table = w.findChild<QTableView *>(QStringLiteral("readers"));
    if (rightToLeft)
        table->setLayoutDirection(Qt::RightToLeft);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString node = QStringLiteral("/dev/ttyUSB0");
    w.showDevice(node, {}, node);
    w.showPhase(node, QStringLiteral("searching at 19200 baud"), percent);
    w.readers()->flushChanges();
    const QRect cell = table->visualRect(w.readers()->index(0, ReadersModel::ResultColumn));
    // Grabs the viewport and not the whole table, because visualRect() gives viewport coordinates.
    // With the header in the picture the cell would lie elsewhere.
    const QImage image = table->viewport()->grab().toImage();
    // Above the words, a quarter of the way in from each end.
    const int y = cell.top() + 4;
    const int left = cell.left() + cell.width() / 4;
    const int right = cell.right() - cell.width() / 4;
    const QColor base = table->palette().color(QPalette::Base);
    // Any colour other than the plain background counts as bar. That holds because the row is
    // still running and so has no result colour.
    QCOMPARE(image.pixelColor(left, y) != base, firstQuarterDone);
    QCOMPARE(image.pixelColor(right, y) != base, lastQuarterDone);
}

// The inner block closes and destroys the first window before the second is built, so the size can
// only have come through the stored settings.
void TestStationWindow::remembersSizeAndPlace()
{
    QSize size;
    {
        StationWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Above the minimum of 900 by 560, so the size is not clamped. The window system may apply
        // it later, hence the polling on the next line.
        w.resize(1011, 677);
        QTRY_COMPARE(w.size(), QSize(1011, 677));
        size = w.size();
        // No jobs run, so the window closes at once and without a question.
        QVERIFY(w.close());
    }
    StationWindow again;
    // The second window is never shown: the size has to be restored by the time its constructor
    // returns.
    QCOMPARE(again.size(), size);
}

void TestStationWindow::chinese_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("counters");
    QTest::newRow("zh_CN") << "zh_CN" << QStringLiteral("开始")
                           << QStringLiteral("已配置：0   失败：0   每小时：0");
    QTest::newRow("zh_TW") << "zh_TW" << QStringLiteral("開始")
                           << QStringLiteral("已設定：0   失敗：0   每小時：0");
}

// The product name in the title stays the same in every language, while the button, the counters
// and the spoken names are translated.
void TestStationWindow::chinese()
{
    QFETCH(QString, language);
    QFETCH(QString, start);
    QFETCH(QString, counters);
    // Installed before the window is built, so that its texts are translated from the start. The
    // returned name shows that this very language was taken and not a fallback.
    QCOMPARE(Translations::install(QLocale(language)), language);
    {
        StationWindow w;
        QCOMPARE(w.windowTitle(), QStringLiteral("QK4710 Station"));
        QCOMPARE(startButton(w)->text(), start);
        QCOMPARE(w.countersText(), counters);
        // Only asks that the name is no longer the English one, so the wording of the translation
        // can change without touching the test.
        QVERIFY(w.findChild<QTableView *>(QStringLiteral("readers"))->accessibleName() !=
                QLatin1String("Readers"));
    }
    // The window is gone at the end of the block above, so this change of language does not reach
    // it.
    Translations::install(QLocale::c());
}

QK_WINDOW_TEST_MAIN(TestStationWindow)
#include "tst_stationwindow.moc"
