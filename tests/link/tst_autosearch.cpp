/*
 * Runs the reader search against virtual devices and checks which port and speed pairs it tries,
 * in what order, and what it leaves in the port control, the windows, the status panels and the
 * shared comSetting. The usual order in a test is to map device paths to COM numbers, queue
 * answers for the coming prompts, build the main window without its start-up and only then start
 * the search. The attempt log has to exist before the search begins, because it collects opens as
 * they happen. Searches return only when they have finished, so states that exist only in between
 * are captured from signals or timers. Port map and link state are shared between tests and are
 * reset after each one.
 */
#include "LinkFixture.h"
#include "link/AutoSearch.h"
#include "support/ComPorts.h"
#include "support/MainControls.h"
#include "support/ScriptedPrompts.h"
#include "support/TestForms.h"
#include "ui/ListSelect.h"
#include "ui/StatusTexts.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Compared character for character with the message box that ends a search without a result.
const QString Fail = QStringLiteral("Doesn't find QK-4710 (Device)");

// Builds the label text expected after a successful search. For port 3 and "1200" the last two
// lines read "Device ON: Com3" and "Device Baud Rate:1200,n,8,1". The line breaks are part of the
// comparison.
QString foundText(int port, const QString &baud)
{
    return QStringLiteral("      Found Device\r\nModel Name:QK4710\r\nVer:1.3 Released:2002/1\r\n"
                          "Device ON: Com%1\r\nDevice Baud Rate:%2,n,8,1")
        .arg(port)
        .arg(baud);
}

// Lists the full search order for a machine with no ports: speeds in the outer loop, ports in the
// inner one, so 10 speeds times 4 ports give 40 attempts. The fifth entry is COM1 at 1200. The
// speeds are in the order they are tried, not sorted, so reordering them changes what the test
// demands.
QList<OpenAttempt> allAttemptsAbsent()
{
    QList<OpenAttempt> out;
    for (const char *baud :
         {"9600", "1200", "19200", "57600", "115200", "38400", "4800", "2400", "600", "300"})
        for (int p = 1; p <= 4; ++p)
            out.append({p, QString::fromLatin1(baud) + QStringLiteral(",n,8,1"), 8002});
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for its namesake and cleanup is called after every run.
class TestAutoSearch : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void startUpFindsCom3At1200();
    void firstAttempt_data();
    void firstAttempt();
    void portHeldElsewhereIsPassedOver();
    void replyLength_data();
    void replyLength();
    void nothingAnswers_data();
    void nothingAnswers();
    void hiddenWindowComesBackWithItsDots();
    void earlierResultStaysDuringNewSearch();
    void menuSearchWhileConnected();
    void menuSearchAnsweredNo();
    void nestedCommands_data();
    void nestedCommands();

private:
    MappedPorts m_ports;
};

// Qt Test calls this after each data row too, and also when a check has failed. By then the test's
// local readers are already destroyed, so the port map still names their paths until it is emptied
// here.
void TestAutoSearch::cleanup()
{
    resetLink();
    unmapPorts();
}

// Covers the whole start-up path: the question, a search that needs a second speed, the result
// window, the preselected settings and finally the confirmation by OK.
void TestAutoSearch::startUpFindsCom3At1200()
{
    VirtualReader reader(1200);
    mapPorts({{3, reader.devicePath()}});
    ScriptedPrompts prompts;
    prompts.answer(Prompts::Answer::Yes);
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    AttemptLog log(ui.MSComm1);
    w.Form_Load(); // the start-up: question, Yes, search

    // All four ports are tried at 9600 before the speed changes. COM3 opens at 9600 with result 0,
    // but an open port is not enough: without a valid reply the search moves on to COM4 and then
    // to 1200, where it stops at the seventh attempt.
    const QList<OpenAttempt> expected = {{1, "9600,n,8,1", 8002}, {2, "9600,n,8,1", 8002},
                                         {3, "9600,n,8,1", 0},    {4, "9600,n,8,1", 8002},
                                         {1, "1200,n,8,1", 8002}, {2, "1200,n,8,1", 8002},
                                         {3, "1200,n,8,1", 0}};
    QCOMPARE(log.attempts, expected);
    // The reader heard the query twice: at 9600, where it stays silent, and at its own rate.
    QCOMPARE(requestSpeeds(reader, SearchRequest), QList<qint32>({9600, 1200}));
    // Two queries reached the device but only one was answered, which ties the success to the 1200
    // attempt.
    QCOMPARE(reader.identifyCount(), 1);

    QCOMPARE(Module1::comSetting, QStringLiteral("Com3,1200,n,8,1"));
    QVERIFY(Forms::isLoaded<Frmmsg1>());
    Frmmsg1 &m = Forms::get<Frmmsg1>();
    QVERIFY(m.isVisible());
    QCOMPARE(m.Label2->text(), foundText(3, "1200"));
    QVERIFY(m.Cmd1->isVisible());
    QVERIFY(m.Line1->isVisible());
    QCOMPARE(w.panelText(1), StatusTexts::opening());
    QCOMPARE(w.panelText(2), StatusTexts::firmware());

    // A successful start-up search loads the settings window to preselect the speed but does not
    // show it.
    QVERIFY(Forms::isLoaded<frmsetting>());
    QVERIFY(!Forms::get<frmsetting>().isVisible());
    // Index 3 and code "03" both stand for 1200. The position in this list is not the position in
    // the search order, where 1200 comes second; 9600 is index 0 and code "00".
    QCOMPARE(Forms::get<frmsetting>().Combo1->currentIndex(), 3);
    QCOMPARE(settingsState().baudCode, QStringLiteral("03"));

    QVERIFY(ui.MSComm1->PortOpen());
    QCOMPARE(ui.MSComm1->CommPort(), 3);
    QCOMPARE(ui.MSComm1->Settings(), QStringLiteral("1200,n,8,1"));
    // Checks the speed at the device's end of the line, not just the text held by the port
    // control.
    QCOMPARE(reader.lineSpeed(), 1200);
    QCOMPARE(prompts.asked.size(), 1); // the question only

    // OK of the progress window confirms the result.
    ui.mnurs->setEnabled(false);
    // The menu entry was disabled just before, so finding it enabled afterwards proves that the
    // click did it.
    QTest::mouseClick(m.Cmd1, Qt::LeftButton);
    // OK unloads the progress window, whereas a failed search only hides it.
    QVERIFY(!Forms::isLoaded<Frmmsg1>());
    QCOMPARE(w.panelText(1), StatusTexts::on() + QStringLiteral("Com3,1200,n,8,1"));
    QVERIFY(ui.mnurs->isEnabled());
}

// All three entries must reach the same result; they differ in that a search started for writing
// leaves the settings window unloaded.
void TestAutoSearch::firstAttempt_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("preselects");
    QTest::newRow("start-up") << "startUp" << true;
    QTest::newRow("menu") << "menu" << true;
    QTest::newRow("write") << "write" << false;
}

void TestAutoSearch::firstAttempt()
{
    QFETCH(QString, entry);
    QFETCH(bool, preselects);
    VirtualReader reader(9600);
    mapPorts({{1, reader.devicePath()}});
    ScriptedPrompts prompts;
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    AttemptLog log(ui.MSComm1);
    // Only the menu entry asks before searching, so only this row needs a queued Yes. The other
    // two call the search directly and run without any prompt.
    if (entry == QLatin1String("menu")) {
        prompts.answer(Prompts::Answer::Yes);
        ui.mnure->trigger();
    } else {
        AutoSearch(entry == QLatin1String("write") ? SearchChoices::write()
                                                   : SearchChoices::startUp());
    }
    // A reader that replies at the first pair ends the search at once, with a single logged open.
    QCOMPARE(log.attempts, QList<OpenAttempt>({{1, "9600,n,8,1", 0}}));
    QCOMPARE(Module1::comSetting, QStringLiteral("Com1,9600,n,8,1"));
    QCOMPARE(Forms::get<Frmmsg1>().Label2->text(), foundText(1, "9600"));
    QVERIFY(Forms::get<Frmmsg1>().Cmd1->isVisible());
    QCOMPARE(w.panelText(1), StatusTexts::opening());
    QCOMPARE(w.panelText(2), StatusTexts::firmware());
    // Ask isLoaded before touching the form through get, since get loads a form that is not there
    // yet and would hide the difference between the rows.
    QCOMPARE(Forms::isLoaded<frmsetting>(), preselects);
    if (preselects) {
        QCOMPARE(Forms::get<frmsetting>().Combo1->currentIndex(), 0);
        QCOMPARE(settingsState().baudCode, QStringLiteral("00"));
    }
    QVERIFY(ui.MSComm1->PortOpen());
    QCOMPARE(ui.MSComm1->CommPort(), 1);
}

// A port that exists but is already open gives 8005 where an absent one gives 8002. Both must lead
// to the next port at the same speed, here COM2 at 9600.
void TestAutoSearch::portHeldElsewhereIsPassedOver()
{
    VirtualReader held(9600);
    VirtualReader reader(9600);
    mapPorts({{1, held.devicePath()}, {2, reader.devicePath()}});
    MSComm other; // another program holds COM1
    QVERIFY(other.setCommDevice(held.devicePath()));
    QVERIFY(other.setPortOpen(true));

    ScriptedPrompts prompts;
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    AttemptLog log(ui.MSComm1);
    AutoSearch(SearchChoices::startUp());
    QCOMPARE(log.attempts, QList<OpenAttempt>({{1, "9600,n,8,1", 8005}, {2, "9600,n,8,1", 0}}));
    QCOMPARE(Module1::comSetting, QStringLiteral("Com2,9600,n,8,1"));
    // After a refused open the query must not reach the device that someone else is using.
    QVERIFY(held.receivedBytes().isEmpty());
    QVERIFY(other.PortOpen()); // the other program keeps its port
    QCOMPARE(ui.MSComm1->CommPort(), 2);
}

// A reply counts only if it contains the marker "0" and is long enough: "0" and "\r0" are
// rejected, "ab0" is accepted. The last row has 13 characters but no "0", so length alone does not
// suffice. A value of 2 in foundOn means the first reader was rejected and the second one was
// taken.
void TestAutoSearch::replyLength_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("foundOn");
    QTest::newRow("the marker alone") << QByteArray("0") << 2;
    QTest::newRow("two characters") << QByteArray("\r0") << 2;
    QTest::newRow("three characters") << QByteArray("ab0") << 1;
    QTest::newRow("no marker") << QByteArray("QK4711 V1.3\r\n") << 2;
}

void TestAutoSearch::replyLength()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, foundOn);
    VirtualReader first(9600);
    first.setIdAnswer(answer);
    VirtualReader second(9600);
    mapPorts({{1, first.devicePath()}, {2, second.devicePath()}});
    ScriptedPrompts prompts;
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    AutoSearch(SearchChoices::startUp());
    // Shows that a rejected reader was turned down for what it sent and not because it stayed
    // silent.
    QCOMPARE(first.identifyCount(), 1); // it answered, at the first attempt
    QCOMPARE(Module1::comSetting, QStringLiteral("Com%1,9600,n,8,1").arg(foundOn));
    QCOMPARE(ui.MSComm1->CommPort(), foundOn);
}

// The panels depend on the entry: start-up puts the "does not find" text in panel 1, while menu
// and write put it in panel 2 behind the "no open" text.
void TestAutoSearch::nothingAnswers_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("panel1");
    QTest::addColumn<QString>("panel2");
    QTest::newRow("start-up") << "startUp" << StatusTexts::doesNotFind() << StatusTexts::notFound();
    QTest::newRow("menu") << "menu" << StatusTexts::noOpen() << StatusTexts::doesNotFind();
    QTest::newRow("write") << "write" << StatusTexts::noOpen() << StatusTexts::doesNotFind();
}

void TestAutoSearch::nothingAnswers()
{
    QFETCH(QString, entry);
    QFETCH(QString, panel1);
    QFETCH(QString, panel2);
    mapPorts({}); // COM1..COM4 absent: every attempt fails fast
    ScriptedPrompts prompts;
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    // A setting the search would not write itself, since its results start with "Com" and end in
    // "n,8,1". Finding it unchanged at the end shows that a failed search leaves the stored
    // setting alone.
    Module1::comSetting = QStringLiteral("com2,300,8,n,1");
    AttemptLog log(ui.MSComm1);
    // Answers are used in the order they are queued: the menu needs Yes for the question and then
    // Ok for the failure message, a direct call only the Ok.
    if (entry == QLatin1String("menu")) {
        prompts.answer(Prompts::Answer::Yes);
        prompts.answer(Prompts::Answer::Ok);
        ui.mnure->trigger();
    } else {
        prompts.answer(Prompts::Answer::Ok);
        AutoSearch(entry == QLatin1String("write") ? SearchChoices::write()
                                                   : SearchChoices::startUp());
    }
    // All 40, in order: the failed write and read after each failed open are the most recent
    // failures, so the port count is never lowered.
    QCOMPARE(log.attempts, allAttemptsAbsent());
    QCOMPARE(w.panelText(1), panel1);
    QCOMPARE(w.panelText(2), panel2);
    // The menu row has its question first in the list, so the last entry is the failure message in
    // every row.
    const ScriptedPrompts::Asked &message = prompts.asked.constLast();
    QCOMPARE(message.text, Fail);
    QCOMPARE(message.title, QString());
    QCOMPARE(message.buttons, Prompts::Buttons::Ok);
    QCOMPARE(message.icon, Prompts::Icon::None);
    QVERIFY(!message.unexpected);
    QVERIFY(Forms::isLoaded<Frmmsg1>()); // hidden, not closed
    QVERIFY(!Forms::get<Frmmsg1>().isVisible());
    QCOMPARE(Module1::comSetting, QStringLiteral("com2,300,8,n,1"));
    QVERIFY(!ui.MSComm1->PortOpen());
    // The speed is preselected only after a success, so the settings window must not have been
    // loaded.
    QVERIFY(!Forms::isLoaded<frmsetting>());
}

// Two failing searches in a row must share one progress window. The first leaves it hidden with
// its timers running, and the second shows it again with the dot already drawn and an empty label.
void TestAutoSearch::hiddenWindowComesBackWithItsDots()
{
    mapPorts({});
    ScriptedPrompts prompts;
    prompts.answer(Prompts::Answer::Ok);
    prompts.answer(Prompts::Answer::Ok);
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    AutoSearch(SearchChoices::menu());
    // The guarded pointer turns null if the window is destroyed, so the later comparison cannot
    // match a new window that happens to get the same address.
    QPointer<Frmmsg1> first = &Forms::get<Frmmsg1>();
    QVERIFY(!first->isVisible());
    // Its timers go on while it is hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!first->Shape2->isHidden(), 5000);

    // Holds what was seen during the second search. When AutoSearch returns, the window is hidden
    // again and these states are gone.
    struct Seen
    {
        bool visible = false, sameWindow = false, dot = false, labelEmpty = false, ok = false;
    } seen;
    bool looked = false;
    // Looks only at the first attempt, before later ones can change the picture.
    connect(ui.MSComm1, &MSComm::openAttempted, this, [&] {
        if (looked || !Forms::isLoaded<Frmmsg1>())
            return;
        looked = true;
        Frmmsg1 &m = Forms::get<Frmmsg1>();
        // With the window on screen, isVisible can be asked of the dot. While the window was
        // hidden it would have been false for every child, which is why isHidden was used above.
        seen = {m.isVisible(), &m == first.data(), m.Shape2->isVisible(),
                m.Label2->text().isEmpty(), !m.Cmd1->isVisible() && !m.Line1->isVisible()};
    });
    AutoSearch(SearchChoices::menu());
    QVERIFY(looked);
    QVERIFY(seen.visible);
    QVERIFY(seen.sameWindow);
    QVERIFY(seen.dot);
    QVERIFY(seen.labelEmpty);
    QVERIFY(seen.ok);
    QVERIFY(first && !first->isVisible());
    // One failure message for each search and no question, because the question belongs to the
    // menu action and not to AutoSearch.
    QCOMPARE(prompts.asked.size(), 2);
}

// A result that was not confirmed with OK stays on view while the next search runs, and goes only
// when that search fails.
void TestAutoSearch::earlierResultStaysDuringNewSearch()
{
    auto reader = std::make_unique<VirtualReader>(9600);
    mapPorts({{1, reader->devicePath()}});
    ScriptedPrompts prompts;
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    AutoSearch(SearchChoices::startUp());
    QPointer<Frmmsg1> m = &Forms::get<Frmmsg1>();
    QVERIFY(m->Cmd1->isVisible());

    // The reader is destroyed and the map emptied, so the second search finds no port at all.
    reader.reset();
    mapPorts({});
    prompts.answer(Prompts::Answer::Ok);
    bool resultInView = false;
    // The flag is set anew at every attempt, so after the search it tells what was on view at the
    // last one.
    connect(ui.MSComm1, &MSComm::openAttempted, this, [&] {
        resultInView = m && m->isVisible() && m->Cmd1->isVisible() && m->Line1->isVisible() &&
                       m->Label2->text() == foundText(1, "9600");
    });
    AutoSearch(SearchChoices::menu()); // before OK: the same window, unchanged
    QVERIFY(resultInView);
    QVERIFY(m && !m->isVisible()); // the failed search hides it with the result
    // The setting still comes from the first search, since the failed one stores nothing.
    QCOMPARE(Module1::comSetting, QStringLiteral("Com1,9600,n,8,1"));
}

// Starting a search from the menu must drop an existing connection, return to text input and put
// away the view for received data.
void TestAutoSearch::menuSearchWhileConnected()
{
    VirtualReader reader(9600);
    mapPorts({{2, reader.devicePath()}});
    ScriptedPrompts prompts;
    prompts.answer(Prompts::Answer::Yes);
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    // Connected on COM2 at 1200, in binary input mode, with the RS232 view showing.
    QVERIFY(ui.MSComm1->setCommPort(2));
    // The speed differs from the reader's 9600 on purpose, so the final setting can only come from
    // the search.
    QVERIFY(ui.MSComm1->setSettings(QStringLiteral("1200,n,8,1")));
    QVERIFY(ui.MSComm1->setPortOpen(true));
    QVERIFY(ui.MSComm1->setInputMode(1));
    // Children of a window that is not shown count as invisible, so without this the checks for
    // hidden controls would pass whatever the search did.
    w.show();
    ui.Text2->setPlainText(QStringLiteral("received"));
    for (QWidget *c : {static_cast<QWidget *>(ui.Label1), static_cast<QWidget *>(ui.Option3),
                       static_cast<QWidget *>(ui.Option4), static_cast<QWidget *>(ui.Text2),
                       static_cast<QWidget *>(ui.Command1)})
        c->show();

    AttemptLog log(ui.MSComm1);
    ui.mnure->trigger();
    // Closed at the first attempt, whatever it carried: COM1 is tried, not refused as in use.
    QCOMPARE(log.attempts.value(0), (OpenAttempt{1, "9600,n,8,1", 8002}));
    QCOMPARE(log.attempts.size(), 2);
    QCOMPARE(Module1::comSetting, QStringLiteral("Com2,9600,n,8,1"));
    QCOMPARE(ui.MSComm1->Settings(), QStringLiteral("9600,n,8,1"));
    // The binary mode set above must not survive the search.
    QCOMPARE(ui.MSComm1->InputMode(), 0);
    QCOMPARE(prompts.asked.constFirst().text, QStringLiteral(" Search for all COM ports"));
    QCOMPARE(prompts.asked.constFirst().title, QStringLiteral("Search for QK-4710"));
    QCOMPARE(prompts.asked.constFirst().buttons, Prompts::Buttons::YesNo);
    for (QWidget *c : {static_cast<QWidget *>(ui.Label1), static_cast<QWidget *>(ui.Option3),
                       static_cast<QWidget *>(ui.Option4), static_cast<QWidget *>(ui.Text2),
                       static_cast<QWidget *>(ui.Command1)})
        QVERIFY2(!c->isVisible(), qPrintable(c->objectName()));
    QCOMPARE(ui.Text2->toPlainText(), QString());
}

// No means choosing the port by hand: the selection window opens and the panels change, but the
// open port and the stored setting stay as they were, and no open is attempted.
void TestAutoSearch::menuSearchAnsweredNo()
{
    VirtualReader reader(9600);
    mapPorts({{2, reader.devicePath()}});
    ScriptedPrompts prompts;
    prompts.answer(Prompts::Answer::No);
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    QVERIFY(ui.MSComm1->setCommPort(2));
    QVERIFY(ui.MSComm1->setPortOpen(true));
    Module1::comSetting = QStringLiteral("com2,9600,8,n,1");
    w.setPanelText(1, StatusTexts::on() + QStringLiteral("com2,9600,8,n,1"));
    w.setPanelText(2, StatusTexts::firmware());
    w.show();
    ui.Label2->show();
    ui.Text3->show();

    AttemptLog log(ui.MSComm1);
    ui.mnure->trigger();
    QCOMPARE(prompts.asked.size(), 1);
    QVERIFY(log.attempts.isEmpty());
    QVERIFY(ui.MSComm1->PortOpen());
    QCOMPARE(ui.MSComm1->CommPort(), 2);
    QCOMPARE(Module1::comSetting, QStringLiteral("com2,9600,8,n,1"));
    QCOMPARE(w.panelText(1), StatusTexts::wait());
    QCOMPARE(w.panelText(2), QString());
    QVERIFY(Forms::isLoaded<form2>());
    QVERIFY(Forms::get<form2>().isVisible());
    for (QWidget *c : {static_cast<QWidget *>(ui.Label1), static_cast<QWidget *>(ui.Label2),
                       static_cast<QWidget *>(ui.Option3), static_cast<QWidget *>(ui.Option4),
                       static_cast<QWidget *>(ui.Text3)})
        QVERIFY2(!c->isVisible(), qPrintable(c->objectName()));
    // Without a search, the progress window is not even loaded.
    QVERIFY(!Forms::isLoaded<Frmmsg1>());
}

// The reader is on COM2, so the outer search alone makes two attempts. A nested search or write
// adds two more and gives 4, a manual selection adds one and gives 3, and the rest add none.
void TestAutoSearch::nestedCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<Prompts::Answer>>("answers"); // after the outer Yes
    QTest::addColumn<int>("attempts");                   // opens seen, nested ones included
    using A = Prompts::Answer;
    QTest::newRow("search again") << "search" << QList<A>{A::Yes} << 4;
    QTest::newRow("search again, answered No") << "search" << QList<A>{A::No} << 2;
    QTest::newRow("write") << "write" << QList<A>{A::Yes, A::Yes} << 4;
    QTest::newRow("manual selection") << "manual" << QList<A>{} << 3;
    // Picking com2 closes the port and sets its number, under the attempt on COM1.
    QTest::newRow("pick a port for manual selection") << "pick" << QList<A>{} << 2;
    QTest::newRow("close the progress window") << "closeProgress" << QList<A>{} << 2;
    QTest::newRow("close the settings window") << "closeSettings" << QList<A>{} << 2;
}

// The search handles events while it pauses, so the user can start other commands in the middle of
// it. Whatever the nested command does to the shared port, setting or windows, the outer search
// must carry on and have the last word.
void TestAutoSearch::nestedCommands()
{
    QFETCH(QString, command);
    QFETCH(QList<Prompts::Answer>, answers);
    QFETCH(int, attempts);
    VirtualReader reader(9600);
    mapPorts({{2, reader.devicePath()}});
    ScriptedPrompts prompts;
    // The first Yes belongs to the outer question; the answers of the row follow in the order the
    // nested command asks for them.
    prompts.answer(Prompts::Answer::Yes);
    for (Prompts::Answer a : answers)
        prompts.answer(a);
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    w.show();
    // The settings window must be on screen before the search, since two of the rows click in it
    // or close it.
    Forms::get<frmsetting>().show();
    if (command == QLatin1String("manual") || command == QLatin1String("pick")) {
        form2 &manual = Forms::get<form2>();
        manual.show();
        manual.cmbComport->setCurrentIndex(1); // com2, as the user left it
    }

    // A user's action, taken from the event queue while the search pauses.
    bool ran = false;
    // Queued before the search starts, with no delay, so it runs as soon as the event queue is
    // handled.
    QTimer::singleShot(0, &w, [&] {
        ran = true;
        if (command == QLatin1String("search"))
            ui.mnure->trigger();
        else if (command == QLatin1String("write"))
            QTest::mouseClick(Forms::get<frmsetting>().Command3, Qt::LeftButton);
        else if (command == QLatin1String("manual"))
            QTest::mouseClick(Forms::get<form2>().cmdok, Qt::LeftButton);
        else if (command == QLatin1String("pick"))
            setListIndex(Forms::get<form2>().cmbComport, 1);
        else if (command == QLatin1String("closeProgress"))
            Forms::get<Frmmsg1>().close();
        else if (command == QLatin1String("closeSettings"))
            Forms::get<frmsetting>().close();
    });
    AttemptLog log(ui.MSComm1);
    ui.mnure->trigger();
    // If the search stopped handling events, the nested command would not run in time and the
    // remaining checks would say nothing about nesting.
    QVERIFY(ran);
    QCOMPARE(log.attempts.size(), attempts);
    // Leftover answers would mean that a question the row counts on was not asked.
    QCOMPARE(prompts.pendingAnswers(), 0);
    for (const ScriptedPrompts::Asked &a : prompts.asked)
        QVERIFY2(!a.unexpected, qPrintable(a.text));

    // The outer search went on from its first attempt and found the reader itself.
    QCOMPARE(log.attempts.constLast(), (OpenAttempt{2, "9600,n,8,1", 0}));
    // The last two entries belong to the outer search, COM1 and then COM2. With four attempts this
    // looks at index 2, with two at index 0.
    if (command != QLatin1String("manual")) // its own attempt comes first there
        QCOMPARE(log.attempts.value(attempts - 2).port, 1);
    // From here on the state must be the same for every row, as if the nested command had not
    // happened.
    QCOMPARE(Module1::comSetting, QStringLiteral("Com2,9600,n,8,1"));
    QVERIFY(ui.MSComm1->PortOpen());
    QCOMPARE(ui.MSComm1->CommPort(), 2);
    QCOMPARE(ui.MSComm1->Settings(), QStringLiteral("9600,n,8,1"));
    QCOMPARE(w.panelText(1), StatusTexts::opening());
    QCOMPARE(w.panelText(2), StatusTexts::firmware());
    QVERIFY(Forms::isLoaded<Frmmsg1>());
    Frmmsg1 &m = Forms::get<Frmmsg1>();
    QVERIFY(m.isVisible()); // also when the user closed it meanwhile
    QCOMPARE(m.Label2->text(), foundText(2, "9600"));
    QVERIFY(m.Cmd1->isVisible());
    QCOMPARE(Forms::get<frmsetting>().Combo1->currentIndex(), 0);
    QVERIFY(w.isVisible());
    // What the nested command itself left.
    if (command == QLatin1String("manual"))
        QVERIFY(Forms::isLoaded<frmmsg>() && Forms::get<frmmsg>().isVisible());
    // The nested No opens the selection window, and the success of the outer search does not take
    // it away.
    if (command == QLatin1String("search") &&
        answers == QList<Prompts::Answer>{Prompts::Answer::No})
        QVERIFY(Forms::isLoaded<form2>() && Forms::get<form2>().isVisible());
    // Unlike the progress window, a settings window closed by the user stays hidden, although the
    // search still preselects the speed in it.
    if (command == QLatin1String("closeSettings"))
        QVERIFY(!Forms::get<frmsetting>().isVisible());
}

// Supplies a main function with the QApplication that widgets need. The moc output is included
// below because the test class is declared in a source file and not in a header.
QTEST_MAIN(TestAutoSearch)
#include "tst_autosearch.moc"
