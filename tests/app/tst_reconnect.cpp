#include "VirtualReader.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"
#include "comm/Module1.h"
#include "config/frmsetting.h"
#include "link/AutoSearch.h"
#include "link/Frmmsg1.h"
#include "link/form2.h"
#include "link/frmmsg.h"
#include "reader/SettingsState.h"
#include "serial/DeviceWatch.h"
#include "support/ComPorts.h"
#include "support/MainControls.h"
#include "support/ScriptedPrompts.h"
#include "support/TestForms.h"
#include "ui/Forms.h"
#include "ui/StatusTexts.h"

#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <random>

// Unplug and replug: a virtual reader at a stable link goes (its link with it) and a new one
// comes at the same link, with the real port, windows and watch.
class TestReconnect : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lostWhileFoundDeviceShown_data();
    void lostWhileFoundDeviceShown();
    void returnReopensAsBefore();
    void lostAgainRightAfterReturn();
    void otherDeviceBackNotClaimed_data();
    void otherDeviceBackNotClaimed();
    void userTakesOver_data();
    void userTakesOver();
    void okAfterTakeoverWhileLost_data();
    void okAfterTakeoverWhileLost();
    void manualTakeoverFindsReader();
    void watchAndManualSelection_data();
    void watchAndManualSelection();
    void exitDuringWait(); // last: the program's end stops every event loop from here on

private:
    std::unique_ptr<VirtualReader> plugIn(qint32 baud);
    // The reader found by the menu search and confirmed with OK, as a user does.
    frmMain &connectBySearch(ScriptedPrompts &prompts);
    // The reader found and its "Found Device" window up, not yet confirmed: by the search, or
    // by the manual selection.
    static void showFoundDevice(bool manual);
    // watched: the loss is the watch's (no command of the user's has the link).
    void unplug(bool watched = true);
    // The panels and the menus against the port's real state. watched: a loss is the
    // watch's to take up; otherwise the port may be open only as the user's last command left
    // it (userOpen, updated).
    void checkConsistent(frmMain &w, bool watched, bool *userOpen, const QString &step);

    QTemporaryDir m_dir;
    QString m_link;
    std::unique_ptr<VirtualReader> m_reader;
    MappedPorts m_ports;
};

namespace {

const QString Lost = StatusTexts::deviceLost();
const QString Firmware = StatusTexts::firmware();

QString panel1ToolTip(frmMain &w)
{
    return w.findChild<QLabel *>(QStringLiteral("Panel1"))->toolTip();
}

} // namespace

void TestReconnect::init()
{
    QVERIFY(m_dir.isValid());
    m_link = m_dir.filePath(QStringLiteral("com1"));
    mapPorts({{1, m_link}});
}

void TestReconnect::cleanup()
{
    resetLink();
    m_reader.reset();
    unmapPorts();
}

std::unique_ptr<VirtualReader> TestReconnect::plugIn(qint32 baud)
{
    auto reader = std::make_unique<VirtualReader>(baud);
    if (!reader->isValid() || !reader->linkAt(m_link))
        qFatal("cannot make a virtual reader at %s", qPrintable(m_link));
    return reader;
}

void TestReconnect::unplug(bool watched)
{
    m_reader->vanish();
    frmMain &w = *Forms::find<frmMain>();
    const MainControls ui(w);
    QTRY_VERIFY(!ui.MSComm1->PortOpen());
    QTRY_COMPARE(w.panelText(1), Lost);
    QCOMPARE(w.linkLost(), watched);
}

void TestReconnect::showFoundDevice(bool manual)
{
    if (manual) {
        form2 &f = Forms::get<form2>();
        f.show();
        f.cmdok_Click();
        QVERIFY(Forms::get<frmmsg>().isVisible());
    } else {
        AutoSearch(SearchChoices::menu());
        QVERIFY(Forms::get<Frmmsg1>().Cmd1->isVisible());
    }
}

frmMain &TestReconnect::connectBySearch(ScriptedPrompts &prompts)
{
    frmMain &w = mainWindowWithoutStartUp();
    prompts.answer(Prompts::Answer::Yes);
    w.mnure_Click();
    Forms::get<Frmmsg1>().Cmd1_Click();
    return w;
}

void TestReconnect::lostWhileFoundDeviceShown_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("confirmed");
    QTest::newRow("search") << false << StatusTexts::on() + QStringLiteral("Com1,9600,n,8,1");
    QTest::newRow("manual selection")
        << true << StatusTexts::on() + QStringLiteral("com1,9600,8,n,1");
}

void TestReconnect::lostWhileFoundDeviceShown()
{
    QFETCH(bool, manual);
    QFETCH(QString, confirmed);
    ScriptedPrompts prompts;
    m_reader = plugIn(9600);
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    showFoundDevice(manual);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(ui.MSComm1->PortOpen());
    QCOMPARE(w.panelText(2), Firmware);

    unplug();
    QCOMPARE(w.panelText(1), Lost);
    QCOMPARE(w.panelText(2), QString());
    if (manual)
        Forms::get<frmmsg>().Command1_Click();
    else
        Forms::get<Frmmsg1>().Cmd1_Click();
    QCOMPARE(w.panelText(1), Lost);
    QCOMPARE(w.panelText(2), QString());
    QVERIFY(ui.mnurs->isEnabled());
    QVERIFY(!ui.MSComm1->PortOpen());

    m_reader = plugIn(9600);
    QTRY_VERIFY(ui.MSComm1->PortOpen());
    QCOMPARE(w.panelText(1), confirmed);
    QCOMPARE(w.panelText(2), Firmware);
    QVERIFY(prompts.asked.isEmpty());
}

void TestReconnect::returnReopensAsBefore()
{
    ScriptedPrompts prompts;
    m_reader = plugIn(1200);
    frmMain &w = connectBySearch(prompts);
    const MainControls ui(w);
    prompts.asked.clear();
    const QString shown = StatusTexts::on() + QStringLiteral("Com1,1200,n,8,1");
    QCOMPARE(w.panelText(1), shown);
    w.mnurs_Click();
    m_reader->send("before\r\n");
    QTRY_COMPARE(ui.Text2->text(), QStringLiteral("before\n"));

    unplug();
    QCOMPARE(w.panelText(1), Lost);
    QCOMPARE(w.panelText(2), QString());
    QVERIFY2(panel1ToolTip(w).contains(QStringLiteral("lost at")), qPrintable(panel1ToolTip(w)));

    m_reader = plugIn(1200);
    QTRY_VERIFY(ui.MSComm1->PortOpen());
    QVERIFY(!w.linkLost());
    QCOMPARE(ui.MSComm1->CommPort(), 1);
    QCOMPARE(ui.MSComm1->Settings(), QStringLiteral("1200,n,8,1"));
    QCOMPARE(ui.MSComm1->deviceName(), m_link);
    QCOMPARE(m_reader->lineSpeed(), 1200);
    QCOMPARE(w.panelText(1), shown);
    QCOMPARE(w.panelText(2), Firmware);
    QVERIFY2(panel1ToolTip(w).contains(QStringLiteral("back at")), qPrintable(panel1ToolTip(w)));

    // The RS232 view goes on: what came before stays, what comes now follows it.
    QVERIFY(!ui.Text2->isHidden());
    m_reader->send("after\r\n");
    QTRY_COMPARE(ui.Text2->text(), QStringLiteral("before\nafter\n"));
    // Asked once whether it is the reader, at the link's rate; its answer is not shown.
    QCOMPARE(m_reader->receivedBytes(), QByteArray("\x1b\x00\x0d", 3));
    QCOMPARE(m_reader->identifyCount(), 1);
    QVERIFY(prompts.asked.isEmpty());
}

void TestReconnect::otherDeviceBackNotClaimed_data()
{
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<bool>("silent");
    QTest::newRow("a reader at another rate") << qint32(1200) << false;
    QTest::newRow("a device that does not answer") << qint32(9600) << true;
}

// What comes back at the link is asked before the status says the reader is there again: no
// answer leaves the status as a manual selection that found nothing leaves it.
void TestReconnect::otherDeviceBackNotClaimed()
{
    QFETCH(qint32, baud);
    QFETCH(bool, silent);
    ScriptedPrompts prompts;
    m_reader = plugIn(9600);
    frmMain &w = connectBySearch(prompts);
    const MainControls ui(w);
    prompts.asked.clear();
    w.mnurs_Click();
    unplug();

    m_reader = plugIn(baud);
    if (silent)
        m_reader->setBehaviour(VirtualReader::Behaviour::Silent);
    QTRY_VERIFY(ui.MSComm1->PortOpen());
    QTRY_COMPARE(m_reader->receivedBytes().size(), 3);
    QCOMPARE(m_reader->received().first().lineSpeed, 9600);
    QVERIFY(!w.linkLost());
    QCOMPARE(w.panelText(1), Lost);
    QCOMPARE(w.panelText(2), QString());
    QVERIFY2(panel1ToolTip(w).contains(QStringLiteral("no QK-4710 answered")),
             qPrintable(panel1ToolTip(w)));
    // Asked once only, and the port stays open as the question left it.
    QTest::qWait(3 * DeviceWatch::ReturnPollMs);
    QCOMPARE(m_reader->receivedBytes(), QByteArray("\x1b\x00\x0d", 3));
    QVERIFY(ui.MSComm1->PortOpen());
    QCOMPARE(w.panelText(1), Lost);
    QVERIFY(prompts.asked.isEmpty());
}

void TestReconnect::lostAgainRightAfterReturn()
{
    ScriptedPrompts prompts;
    m_reader = plugIn(9600);
    frmMain &w = connectBySearch(prompts);
    const MainControls ui(w);
    const QString shown = w.panelText(1);
    unplug();

    // Gone again the moment the port reopens.
    m_reader = plugIn(9600);
    QSignalSpy opened(ui.MSComm1, &MSComm::openAttempted);
    const QMetaObject::Connection pull =
        connect(ui.MSComm1, &MSComm::openAttempted, this, [this](int, const QString &, int error) {
            if (error == 0)
                m_reader->vanish();
        });
    QTRY_COMPARE(opened.count(), 1);
    disconnect(pull);
    QTRY_VERIFY(w.linkLost());
    QVERIFY(!ui.MSComm1->PortOpen());
    QCOMPARE(w.panelText(1), Lost);

    m_reader = plugIn(9600);
    QTRY_VERIFY(ui.MSComm1->PortOpen());
    QCOMPARE(w.panelText(1), shown);
    QCOMPARE(w.panelText(2), Firmware);
    QCOMPARE(ui.MSComm1->Settings(), QStringLiteral("9600,n,8,1"));
}

void TestReconnect::userTakesOver_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("panel1");
    QTest::newRow("search") << "search" << StatusTexts::noOpen();
    QTest::newRow("manual selection") << "manual" << Lost;
    QTest::newRow("Write") << "write" << StatusTexts::wait();
}

void TestReconnect::userTakesOver()
{
    QFETCH(QString, command);
    QFETCH(QString, panel1);
    ScriptedPrompts prompts;
    m_reader = plugIn(9600);
    frmMain &w = connectBySearch(prompts);
    const MainControls ui(w);
    unplug();
    prompts.asked.clear();

    if (command == QLatin1String("search")) {
        prompts.answer(Prompts::Answer::Yes); // " Search for all COM ports"
        prompts.answer(Prompts::Answer::Ok);  // nothing found
        w.mnure_Click();
    } else if (command == QLatin1String("manual")) {
        prompts.answer(Prompts::Answer::Ok); // not on the current port
        form2 &f = Forms::get<form2>();
        f.show();
        f.cmdok_Click();
    } else {
        prompts.answer(Prompts::Answer::Yes); // "Would you search QK-4710 ...?"
        prompts.answer(Prompts::Answer::No);  // " Search for all COM ports": select by hand
        Forms::get<frmsetting>().Command3_Click();
        QVERIFY(Forms::get<form2>().isVisible());
    }
    QVERIFY(!w.linkLost());
    QCOMPARE(prompts.pendingAnswers(), 0);
    QCOMPARE(w.panelText(1), panel1);

    // The reader comes back: the user's command has the port now, nothing reopens it.
    QSignalSpy opened(ui.MSComm1, &MSComm::openAttempted);
    m_reader = plugIn(9600);
    QTest::qWait(3 * DeviceWatch::ReturnPollMs);
    QCOMPARE(opened.count(), 0);
    QVERIFY(!ui.MSComm1->PortOpen());
    QCOMPARE(w.panelText(1), panel1);
}

void TestReconnect::okAfterTakeoverWhileLost_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("command");
    QTest::newRow("search, No") << false << "search no";
    QTest::newRow("search, nothing found") << true << "search";
    QTest::newRow("port picked") << false << "pick";
    QTest::newRow("Write, select by hand") << false << "write";
}

// A result confirmed after the user's own command took the lost link over: the port is still
// closed, so the status does not say the link is up.
void TestReconnect::okAfterTakeoverWhileLost()
{
    QFETCH(bool, manual);
    QFETCH(QString, command);
    ScriptedPrompts prompts;
    m_reader = plugIn(9600);
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    showFoundDevice(manual);
    if (QTest::currentTestFailed())
        return;
    unplug();

    if (command == QLatin1String("search no")) {
        prompts.answer(Prompts::Answer::No);
        w.mnure_Click();
    } else if (command == QLatin1String("search")) {
        prompts.answer(Prompts::Answer::Yes);
        prompts.answer(Prompts::Answer::Ok); // nothing found
        w.mnure_Click();
    } else if (command == QLatin1String("pick")) {
        form2 &f = Forms::get<form2>();
        f.show();
        f.cmbComport->setCurrentIndex(0);
        f.cmbComport_Click();
    } else {
        prompts.answer(Prompts::Answer::Yes); // "Would you search QK-4710 ...?"
        prompts.answer(Prompts::Answer::No);  // select by hand
        Forms::get<frmsetting>().Command3_Click();
    }
    QCOMPARE(prompts.pendingAnswers(), 0);
    QVERIFY(!ui.MSComm1->PortOpen());
    QVERIFY2(!panel1ToolTip(w).contains(QStringLiteral("reopens")), qPrintable(panel1ToolTip(w)));
    if (manual)
        Forms::get<frmmsg>().Command1_Click();
    else
        Forms::get<Frmmsg1>().Cmd1_Click();
    QVERIFY(!ui.MSComm1->PortOpen());
    QCOMPARE(w.panelText(1), Lost);
}

// The user's manual selection, open while the reader went, finds it once it is back: the
// status says so at once, not only after OK in the result window.
void TestReconnect::manualTakeoverFindsReader()
{
    ScriptedPrompts prompts;
    m_reader = plugIn(9600);
    frmMain &w = connectBySearch(prompts);
    const MainControls ui(w);
    prompts.answer(Prompts::Answer::No); // " Search for all COM ports": select by hand
    w.mnure_Click();
    form2 &f = Forms::get<form2>();
    QVERIFY(f.isVisible());
    unplug(false); // the user is choosing the port: nothing reopens it behind the window
    prompts.asked.clear();

    prompts.answer(Prompts::Answer::Ok); // not on the current port
    prompts.answer(Prompts::Answer::Ok); // the device is not there
    f.cmdok_Click();
    QCOMPARE(prompts.pendingAnswers(), 0);
    QCOMPARE(prompts.asked.size(), 2);
    QCOMPARE(w.panelText(1), Lost);

    m_reader = plugIn(9600);
    Forms::get<form2>().cmdok_Click();
    QVERIFY(Forms::get<frmmsg>().isVisible());
    QVERIFY(ui.MSComm1->PortOpen());
    const QString found = StatusTexts::on() + QStringLiteral("com1,9600,8,n,1");
    QCOMPARE(w.panelText(1), found);
    QCOMPARE(w.panelText(2), Firmware);
    Forms::get<frmmsg>().Command1_Click();
    QCOMPARE(w.panelText(1), found);
}

void TestReconnect::checkConsistent(frmMain &w, bool watched, bool *userOpen, const QString &step)
{
    const MainControls ui(w);
    const bool plugged = m_reader && !m_reader->isVanished();
    // Settled: a loss seen, a return taken up by the watch.
    const auto settled = [&] {
        if (ui.MSComm1->PortOpen() && !plugged)
            return false;
        if (watched && plugged && !ui.MSComm1->PortOpen())
            return false;
        return true;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(settled(), qPrintable(step), 10000);
    const bool open = ui.MSComm1->PortOpen();
    const QString panel = w.panelText(1);
    const QString why = QStringLiteral("%1: panel 1 \"%2\", port %3, reader %4, watch %5")
                            .arg(step, panel, open ? "open" : "closed",
                                 plugged ? "plugged" : "gone", w.linkLost() ? "on" : "off");
    // What the reader sees: a program has it open at its rate, or nobody has.
    if (plugged)
        QVERIFY2((m_reader->lineSpeed() == 9600) == open, qPrintable(why));
    QVERIFY2(!(w.linkLost() && open), qPrintable(why));
    QVERIFY2(!(panel == Lost && open), qPrintable(why));
    if (panel.startsWith(StatusTexts::on() + QStringLiteral("Com")) ||
        panel.startsWith(StatusTexts::on() + QStringLiteral("com")))
        QVERIFY2(open, qPrintable(why));
    if (!watched) {
        // The user has the link: only the user's own command opens the port.
        QVERIFY2(!open || *userOpen, qPrintable(why));
        *userOpen = open;
    } else if (open) {
        // Reopened by the watch: as it was before the loss, menus too.
        QVERIFY2(panel.startsWith(StatusTexts::on() + QStringLiteral("Com")) ||
                     panel.startsWith(StatusTexts::on() + QStringLiteral("com")),
                 qPrintable(why));
        QVERIFY2(ui.mnurs->isEnabled(), qPrintable(why));
    }
}

void TestReconnect::watchAndManualSelection_data()
{
    // 0: the sequence that once left "No open" with the Test menu greyed while the port was
    // open; others: random steps from a fixed seed.
    QTest::addColumn<int>("seed");
    QTest::newRow("loss, failed selection, replug, Cancel, 40 replugs") << 0;
    for (int seed = 1; seed <= 4; ++seed)
        QTest::addRow("random %d", seed) << seed;
}

void TestReconnect::watchAndManualSelection()
{
    QFETCH(int, seed);
    ScriptedPrompts prompts;
    m_reader = plugIn(9600);
    frmMain &w = connectBySearch(prompts);
    const MainControls ui(w);
    // Whether a loss is the watch's to take up: not once the user's search, selection or
    // Cancel has the link, until a selection finds the reader.
    bool watched = true;
    bool selectionOpen = false;
    bool userOpen = true; // the port as the user's last command left it
    const auto step = [&](int what, const QString &name) {
        bool byUser = false;
        switch (what) {
        case 0: // unplug
            if (m_reader && !m_reader->isVanished())
                m_reader->vanish();
            break;
        case 1: // plug back in
            if (!m_reader || m_reader->isVanished())
                m_reader = plugIn(9600);
            break;
        case 2: // File > Search Device, No: the manual selection
            prompts.answer(Prompts::Answer::No);
            w.mnure_Click();
            watched = false;
            selectionOpen = true;
            byUser = true;
            break;
        case 3: // OK in User Setting
            if (!selectionOpen)
                return;
            Forms::get<form2>().cmdok_Click();
            byUser = true;
            if (Forms::isLoaded<frmmsg>() && Forms::get<frmmsg>().isVisible()) {
                Forms::get<frmmsg>().Command1_Click(); // found and confirmed
                selectionOpen = false;
                watched = true;
            }
            break;
        case 4: // Cancel in User Setting
            if (!selectionOpen)
                return;
            Forms::get<form2>().Command2_Click();
            selectionOpen = false;
            byUser = true;
            break;
        default: // a quick replug
            if (m_reader && !m_reader->isVanished())
                m_reader->vanish();
            QTest::qWait(what == 5 ? 5 : 40);
            m_reader = plugIn(9600);
            break;
        }
        if (byUser)
            userOpen = ui.MSComm1->PortOpen();
        QTest::qWait(50);
        checkConsistent(w, watched, &userOpen, name);
    };
    prompts.asked.clear();
    if (seed == 0) {
        step(0, QStringLiteral("loss"));
        step(2, QStringLiteral("User Setting"));
        step(3, QStringLiteral("OK, no reader"));
        step(1, QStringLiteral("replug while User Setting is open"));
        step(4, QStringLiteral("Cancel"));
        for (int i = 0; i < 40 && !QTest::currentTestFailed(); ++i)
            step(5 + i % 2, QStringLiteral("quick replug %1").arg(i + 1));
        return;
    }
    std::mt19937 random(seed);
    for (int i = 0; i < 40 && !QTest::currentTestFailed(); ++i) {
        const int what = std::uniform_int_distribution<int>(0, 6)(random);
        step(what, QStringLiteral("step %1 (%2)").arg(i + 1).arg(what));
    }
}

void TestReconnect::exitDuringWait()
{
    ScriptedPrompts prompts;
    m_reader = plugIn(9600);
    frmMain &w = connectBySearch(prompts);
    const MainControls ui(w);
    unplug();
    prompts.asked.clear();

    // Nothing unsaved: Exit ends at once, without a question, from the program's event loop.
    QEventLoop loop;
    QTimer::singleShot(0, &w, &frmMain::mnufexit_Click);
    QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); });
    QCOMPARE(loop.exec(), 0);
    QVERIFY(Module1::programEnding);
    QVERIFY(prompts.asked.isEmpty());
    QVERIFY(!w.isVisible());

    QSignalSpy opened(ui.MSComm1, &MSComm::openAttempted);
    m_reader = plugIn(9600);
    QTest::qWait(3 * DeviceWatch::ReturnPollMs);
    QCOMPARE(opened.count(), 0);
    Module1::programEnding = false;
}

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
