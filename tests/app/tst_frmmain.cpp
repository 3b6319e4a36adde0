/*
 * Runs the main window on real widgets and checks its frame, menus, shortcuts, status bar, hidden
 * controls, start-up question and search, and the loss of an open port. Most tests take the window
 * from mainWindowWithoutStartUp(), which leaves it hidden with no question asked; the start-up
 * tests load it through Forms::get() or call Form_Load() themselves. Questions are asked inside
 * those calls, so the answers have to be queued in ScriptedPrompts beforehand. Loaded windows and
 * port mappings are shared state that outlives a test function, and cleanup() clears them between
 * runs.
 */
#include "VirtualReader.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"
#include "comm/Module1.h"
#include "config/frmsetting.h"
#include "files/FileCommands.h"
#include "link/form2.h"
#include "support/ComPorts.h"
#include "support/MainControls.h"
#include "support/ScriptedPrompts.h"
#include "support/TestForms.h"
#include "ui/Forms.h"
#include "ui/ProgramEnd.h"
#include "ui/StatusTexts.h"
#include "ui/WindowSetup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

class TestFrmMain : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void window();
    void menus_data();
    void menus();
    void menuLayout();
    void shortcutsStayInTheMainWindow_data();
    void shortcutsStayInTheMainWindow();
    void statusBar();
    void hiddenControls_data();
    void hiddenControls();
    void findNeverLoads();
    void startUpNo_data();
    void startUpNo();
    void startUpYesSearches();
    void exitDuringStartUpSearch();
    void lostDeviceShowsInStatusBar();

private:
    // Searches all descendants by object name and gives null when none matches, which menus()
    // checks before using the result.
    static QAction *action(frmMain &w, const char *name)
    {
        return w.findChild<QAction *>(QLatin1String(name));
    }
    MappedPorts m_ports;
};

// Qt Test calls this after each test function and after each data row, even a failed one. The next
// row therefore starts with no window loaded, which findNeverLoads() depends on.
void TestFrmMain::cleanup()
{
    Forms::destroy<form2>();
    Forms::destroy<frmsetting>();
    Forms::destroy<frmMain>();
    unmapPorts();
}

void TestFrmMain::window()
{
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    QCOMPARE(w.windowTitle(), QStringLiteral("QK4710 Utility V1.7 Released:2002/04"));
    // At 15 twips to the pixel, 7020 / 15 = 468.
    QCOMPARE(w.width(), 468); // 7020 twips
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(w.centralWidget()->cursor().shape(), Qt::ForbiddenCursor);
    QVERIFY(!ui.MSComm1->PortOpen());
}

// Captions are the raw action texts, with the & that marks an access key. An empty QKeySequence
// states that the action has no shortcut, so adding one fails the row.
void TestFrmMain::menus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("mnufnew") << "mnufnew"
                             << "New(&N)" << QKeySequence(QStringLiteral("Ctrl+N"));
    QTest::newRow("mnufopen") << "mnufopen"
                              << "Open(&O)..." << QKeySequence(QStringLiteral("Ctrl+O"));
    QTest::newRow("mnufsave") << "mnufsave"
                              << "Save(&S)" << QKeySequence(QStringLiteral("Ctrl+S"));
    // The object name does not tell the command here: this action is Save as.
    QTest::newRow("mnuclose") << "mnuclose"
                              << "Save as(&A)" << QKeySequence(QStringLiteral("Ctrl+A"));
    QTest::newRow("mnure") << "mnure"
                           << "Search Device(&S&D)" << QKeySequence();
    QTest::newRow("mnufexit") << "mnufexit"
                              << "Exit(&E)" << QKeySequence(QStringLiteral("Ctrl+E"));
    QTest::newRow("mnuset") << "mnuset"
                            << "Setting(&S)" << QKeySequence();
    QTest::newRow("mnurs") << "mnurs"
                           << "RS232(&R)" << QKeySequence();
    QTest::newRow("mnukeybo") << "mnukeybo"
                              << "Keyboard(&K)" << QKeySequence();
}

void TestFrmMain::menus()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    frmMain &w = mainWindowWithoutStartUp();
    QAction *a = action(w, name.toLatin1().constData());
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->shortcut(), shortcut);
    QVERIFY(a->isEnabled());
}

void TestFrmMain::menuLayout()
{
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    const QList<QAction *> top = w.menuBar()->actions();
    QCOMPARE(top.size(), 3);
    QCOMPARE(top[0]->text(), QStringLiteral("File(&F)"));
    QCOMPARE(top[1], ui.mnuset); // a command of its own, no drop-down
    QVERIFY(!ui.mnuset->menu());
    QCOMPARE(top[2]->text(), QStringLiteral("Test(&Device info)"));

    // Separators are turned into "-" so that one list comparison fixes both the order of the
    // commands and the place of the dividing line.
    QStringList file;
    for (QAction *a : ui.munfile->actions())
        file << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    QCOMPARE(file, QStringList(
                       {"mnufnew", "mnufopen", "mnufsave", "mnuclose", "-", "mnure", "mnufexit"}));
    QCOMPARE(ui.mnutest->actions(), QList<QAction *>({ui.mnurs, ui.mnukeybo}));
}

void TestFrmMain::shortcutsStayInTheMainWindow_data()
{
    QTest::addColumn<QString>("window"); // where the key is typed
    QTest::addColumn<QString>("name");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<bool>("fires");
    const struct
    {
        const char *action, *key;
    } shortcuts[] = {{"mnufnew", "Ctrl+N"},
                     {"mnufopen", "Ctrl+O"},
                     {"mnufsave", "Ctrl+S"},
                     {"mnuclose", "Ctrl+A"},
                     {"mnufexit", "Ctrl+E"}};
    // Three windows times five shortcuts give 15 rows, and only the five typed in frmMain expect
    // the action to fire.
    for (const char *window : {"frmMain", "frmsetting", "form2"}) {
        for (const auto &s : shortcuts)
            QTest::addRow("%s in %s", s.key, window)
                << window << s.action << QKeySequence(QLatin1String(s.key))
                << (qstrcmp(window, "frmMain") == 0);
    }
}

void TestFrmMain::shortcutsStayInTheMainWindow()
{
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QKeySequence, key);
    QFETCH(bool, fires);

    ScriptedPrompts prompts; // dialogs cancelled, questions answered OK
    int ended = 0;
    // Counts program ends instead of letting them happen, so Ctrl+E in the main window does not
    // stop the test run.
    setEndProgram([&ended] { ++ended; });
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    w.show();
    // Text in the editor gives a wrongly fired command something to disturb: the checks at the end
    // expect it unchanged and no question about it.
    ui.Text1->setPlainText(QStringLiteral("unsaved"));
    QSignalSpy triggered(action(w, name.toLatin1().constData()), &QAction::triggered);

    // The key goes to a list, a box or a button: a text field takes some of these keys itself.
    QWidget *target = &w;
    QWidget *focus = nullptr;
    if (window == u"frmsetting") {
        frmsetting &s = Forms::get<frmsetting>();
        s.showWindow();
        target = &s;
        focus = s.Check1;
    } else if (window == u"form2") {
        form2 &f = Forms::get<form2>();
        f.show();
        target = &f;
        focus = f.cmbBoundary;
    }
    target->activateWindow();
    // Shortcuts are matched against the active window, so the key must not be sent before the
    // window system has made the target active.
    QVERIFY(QTest::qWaitForWindowActive(target));
    if (focus)
        focus->setFocus();
    // With no focus widget the key goes to the window itself. The next check makes sure the
    // receiver belongs to the intended window; otherwise a row that expects nothing to fire could
    // pass because the key went elsewhere.
    QWidget *receiver = QApplication::focusWidget() ? QApplication::focusWidget() : target;
    QCOMPARE(receiver->window(), target);
    QTest::keySequence(receiver, key);

    QCOMPARE(triggered.size(), fires ? 1 : 0);
    // The spy sees only the action's signal. These checks also rule out effects by another path:
    // changed text, a question, a file dialog, the program's end or a closed window.
    if (!fires) {
        QCOMPARE(ui.Text1->toPlainText(), QStringLiteral("unsaved"));
        QVERIFY(prompts.asked.isEmpty());
        QVERIFY(prompts.openRequests.isEmpty() && prompts.saveRequests.isEmpty());
        QCOMPARE(ended, 0);
        QVERIFY(target->isVisible());
    }
    setEndProgram({});
}

void TestFrmMain::statusBar()
{
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    const QList<QLabel *> panels = ui.StatusBar1->findChildren<QLabel *>();
    QCOMPARE(panels.size(), 2);
    // 375 / 15 = 25 pixels.
    QCOMPARE(ui.StatusBar1->height(), 25); // 375 twips
    // Panel numbers start at 1, while the list of labels is indexed from 0.
    w.setPanelText(1, QStringLiteral("one"));
    w.setPanelText(2, QStringLiteral("two"));
    QCOMPARE(w.panelText(1), QStringLiteral("one"));
    QCOMPARE(w.panelText(2), QStringLiteral("two"));
    // The layout gives the panels their final widths only once the window is shown, so the
    // comparison has to follow show(). It allows the two a difference of up to 4 pixels.
    w.show();
    QVERIFY(qAbs(panels[0]->width() - panels[1]->width()) <= 4);
}

// Positions and sizes are in twips and font sizes in points. The three text boxes share one
// rectangle, so they lie on top of each other.
void TestFrmMain::hiddenControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("twipsRect");
    QTest::addColumn<qreal>("pointSize");
    QTest::newRow("Text1") << "Text1"
                           << "" << QRect(360, 960, 6255, 2535) << 14.25;
    QTest::newRow("Text2") << "Text2"
                           << "" << QRect(360, 960, 6255, 2535) << 8.25;
    QTest::newRow("Text3") << "Text3"
                           << "" << QRect(360, 960, 6255, 2535) << 9.75;
    QTest::newRow("Label1") << "Label1"
                            << "RS232 Mode Test" << QRect(1800, 120, 4092, 492) << 21.75;
    QTest::newRow("Label2") << "Label2"
                            << "Keyboard Mode Test" << QRect(1440, 120, 4572, 492) << 21.75;
    QTest::newRow("Option3") << "Option3"
                             << "Ascii dispaly" << QRect(3480, 600, 2175, 300) << 10.5;
    QTest::newRow("Option4") << "Option4"
                             << "Hex dispaly" << QRect(1560, 600, 1455, 300) << 10.5;
    QTest::newRow("Command1") << "Command1"
                              << "Exit" << QRect(3000, 3600, 972, 360) << 13.5;
}

void TestFrmMain::hiddenControls()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, twipsRect);
    QFETCH(qreal, pointSize);
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    // A child of a hidden window is never visible. Showing the window first makes the check below
    // prove that the control itself is hidden.
    w.show();
    QWidget *c = w.centralWidget()->findChild<QWidget *>(name);
    QVERIFY(c);
    QVERIFY(!c->isVisible());
    // Adding 7 before dividing by 15 rounds to the nearest pixel: 4092 twips are 272.8 pixels, and
    // 4099 / 15 gives 273 where plain division would give 272. The positions in the table are
    // multiples of 15 and need no rounding.
    const QRect px(twipsRect.x() / 15, twipsRect.y() / 15, (twipsRect.width() + 7) / 15,
                   (twipsRect.height() + 7) / 15);
    QVERIFY2(qAbs(c->x() - px.x()) <= 1 && qAbs(c->y() - px.y()) <= 1, qPrintable(name));
    QVERIFY(qAbs(c->width() - px.width()) <= 1 && qAbs(c->height() - px.height()) <= 1);
    QVERIFY(w.centralWidget()->rect().contains(c->geometry())); // nothing cut off
    // Sizes such as 14.25 need pointSizeF(), since pointSize() returns a whole number.
    QCOMPARE(c->font().pointSizeF(), pointSize);
    // The property holding the text depends on the widget type. QAbstractButton covers both the
    // option buttons and the command button.
    if (auto *edit = qobject_cast<QPlainTextEdit *>(c))
        QCOMPARE(edit->toPlainText(), text);
    else if (auto *label = qobject_cast<QLabel *>(c))
        QCOMPARE(label->text(), text);
    else if (auto *button = qobject_cast<QAbstractButton *>(c))
        QCOMPARE(WindowSetup::shownText(button->text()), text); // an access key underlines
    // These two checks do not depend on the row: Option3 starts as the chosen option, and Text2
    // takes no typing.
    QCOMPARE(ui.Option3->isChecked(), true);
    QVERIFY(ui.Text2->isReadOnly());
}

void TestFrmMain::findNeverLoads()
{
    // Only get() loads: find() neither makes the window nor runs its start-up question.
    ScriptedPrompts prompts;
    // Holds only while no earlier test has left a main window loaded.
    QCOMPARE(Forms::find<frmMain>(), nullptr);
    QVERIFY(!Forms::isLoaded<frmMain>());
    frmMain &w = mainWindowWithoutStartUp();
    QCOMPARE(Forms::find<frmMain>(), &w);
    QVERIFY(prompts.asked.isEmpty());
    QVERIFY(!w.isVisible());
    // An empty first panel shows that the start-up, which would have written a status there, has
    // not run.
    QCOMPARE(w.panelText(1), QString());
}

void TestFrmMain::startUpNo_data()
{
    QTest::addColumn<Prompts::Answer>("answer");
    QTest::newRow("No") << Prompts::Answer::No;
    QTest::newRow("Escape") << Prompts::Answer::Dismissed; // the box has no other way out
}

void TestFrmMain::startUpNo()
{
    QFETCH(Prompts::Answer, answer);
    ScriptedPrompts prompts;
    // Queued before get(), because loading the window asks the question before the call returns.
    prompts.answer(answer);
    frmMain &w = Forms::get<frmMain>();
    const MainControls ui(w);
    QCOMPARE(prompts.asked.size(), 1);
    const ScriptedPrompts::Asked &q = prompts.asked.constFirst();
    // The leading space is part of the expected text.
    QCOMPARE(q.text, QStringLiteral(" Search for all COM ports"));
    QCOMPARE(q.title, QStringLiteral("Search for QK-4710"));
    QCOMPARE(q.buttons, Prompts::Buttons::YesNo);
    QCOMPARE(q.icon, Prompts::Icon::None);
    QVERIFY(w.isVisible());
    QCOMPARE(w.panelText(1), StatusTexts::wait());
    // isLoaded() has to come before get(), which would load form2 itself and hide that the
    // start-up had not opened it.
    QVERIFY(Forms::isLoaded<form2>());
    QVERIFY(Forms::get<form2>().isVisible());
    QVERIFY(!ui.MSComm1->PortOpen());
}

void TestFrmMain::startUpYesSearches()
{
    ScriptedPrompts prompts;
    // Answers are used in order: Yes starts the search, Ok closes the message that nothing was
    // found. The whole search runs inside get(), so the results can be checked without waiting.
    prompts.answer(Prompts::Answer::Yes);
    prompts.answer(Prompts::Answer::Ok);
    frmMain &w = Forms::get<frmMain>();
    // Nothing answers on COM1..COM4: the start-up failure texts.
    QCOMPARE(w.panelText(1), StatusTexts::doesNotFind());
    QCOMPARE(w.panelText(2), StatusTexts::notFound());
    QStringList texts;
    for (const ScriptedPrompts::Asked &q : prompts.asked)
        texts << q.text;
    QCOMPARE(texts, QStringList({QStringLiteral(" Search for all COM ports"),
                                 QStringLiteral("Doesn't find QK-4710 (Device)")}));
    // A search that fails leaves the manual selection window unloaded, unlike answering No to the
    // question.
    QVERIFY(!Forms::isLoaded<form2>());
    QVERIFY(w.isVisible());
}

void TestFrmMain::exitDuringStartUpSearch()
{
    // Exit chosen in the first pause of the start-up search: the program ends there, the
    // search makes no further attempt, and the start-up enters no event loop.
    VirtualReader reader;
    reader.setBehaviour(VirtualReader::Behaviour::Silent);
    // COM1 leads to an existing device, so the count of zero attempts below cannot be put down to
    // a missing port.
    mapPorts({{1, reader.devicePath()}});
    ScriptedPrompts prompts;
    prompts.answer(Prompts::Answer::Yes);
    // Form_Load() is called by hand further down, which leaves room to attach the spy and queue
    // the Exit first.
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    QSignalSpy attempts(ui.MSComm1, &MSComm::openAttempted);
    // A zero timer fires as soon as events are next processed, which happens inside Form_Load()
    // when the search first pauses.
    QTimer::singleShot(0, &w, &frmMain::mnufexit_Click);
    w.Form_Load();
    QVERIFY(Module1::programEnding);
    // The flag is global and would still tell later tests that the program is ending.
    Module1::programEnding = false;
    QCOMPARE(attempts.count(), 0);
    QVERIFY(!w.isVisible());
    QVERIFY(!ui.MSComm1->PortOpen());
    QCOMPARE(prompts.asked.size(), 1); // nothing unsaved: no question at Exit
}

void TestFrmMain::lostDeviceShowsInStatusBar()
{
    VirtualReader reader;
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    // Sets the device by its path, so this test needs no mapped port number.
    QVERIFY(ui.MSComm1->setCommDevice(reader.devicePath()));
    QVERIFY(ui.MSComm1->setPortOpen(true));
    reader.vanish();
    // The loss is noticed through the event loop, some time after vanish(), so this check retries
    // while processing events. Once the panel shows it, the remaining state is checked directly.
    QTRY_COMPARE(w.panelText(1), StatusTexts::deviceLost());
    QVERIFY(!ui.MSComm1->PortOpen());
    QCOMPARE(w.panelText(2), QString());
    QVERIFY(w.linkLost());
    // The panel has only the short status; the tooltip adds which device was lost.
    const QString tip = w.findChild<QLabel *>(QStringLiteral("Panel1"))->toolTip();
    QVERIFY2(tip.contains(reader.devicePath()) && tip.contains(QStringLiteral("Link lost at")),
             qPrintable(tip));
}

// Supplies main() with a QApplication and runs the private slots in the order they are declared.
// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFrmMain)
#include "tst_frmmain.moc"
