/*
 * Drives the main window's two test views through its menu actions and Exit button, then reads
 * back which controls show and what the text boxes hold. init() and cleanup() run around each data
 * row, so a row starts with its own window, prompts and reset settings. In between, helpers and
 * tests fetch the same window through Forms::get, which is why nothing is passed along. views()
 * plays short step lists from views_data() through run(); the later tests follow typed text, the
 * hex mode and the settings window over longer paths.
 */
#include "app/frmMain.h"
#include "comm/MSComm.h"
#include "config/frmsetting.h"
#include "devicetest/TestViews.h"
#include "reader/SettingsState.h"
#include "support/ComPorts.h"
#include "support/MainControls.h"
#include "support/ScriptedPrompts.h"
#include "support/TestForms.h"
#include "ui/Forms.h"
#include "ui/TwipsFonts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

// The RS232 and keyboard test views of the main window, reached through its menus.
class TestTestViews : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void views_data();
    void views();
    void keyboardTextSurvivesRs232View();
    void rs232AgainEmptiesDisplayKeepsMode();
    void settingMenu();

private:
    // Made anew in init() for each row, so asked holds nothing from an earlier row when views()
    // checks that it is empty.
    std::unique_ptr<ScriptedPrompts> prompts;
    MappedPorts m_ports;
};

namespace {

frmMain &mainWindow()
{
    return Forms::get<frmMain>();
}

// The shown controls, in a fixed order.
QString shown()
{
    frmMain &m = mainWindow();
    const MainControls ui(m);
    const QList<QWidget *> controls{ui.Label1, ui.Label2, ui.Option3, ui.Option4,
                                    ui.Text1,  ui.Text2,  ui.Text3,   ui.Command1};
    QStringList names;
    // isVisible() also needs the parents to be visible, so this relies on init() having shown the
    // window. With no view open the result is an empty string.
    for (QWidget *w : controls)
        if (w->isVisible())
            names << w->objectName();
    return names.join(QLatin1Char(' '));
}

// Takes the user's route, a menu action or a button click, except for "leave", which calls the
// window directly. "exit" needs a view open before it, since the button shows only within one.
// QFAIL returns from this function alone: an unknown step marks the test failed, but the caller's
// loop goes on.
void run(const QString &step)
{
    frmMain &m = mainWindow();
    const MainControls ui(m);
    if (step == QLatin1String("rs"))
        ui.mnurs->trigger();
    else if (step == QLatin1String("kb"))
        ui.mnukeybo->trigger();
    else if (step == QLatin1String("exit"))
        QTest::mouseClick(ui.Command1, Qt::LeftButton);
    else if (step == QLatin1String("leave"))
        m.LeaveTestViews();
    else
        QFAIL(qPrintable(step));
}

} // namespace

void TestTestViews::init()
{
    resetSettingsState();
    prompts = std::make_unique<ScriptedPrompts>();
    mainWindowWithoutStartUp().show();
}

// Takes down the windows before the prompts, the reverse of init(), so the prompts are in place as
// long as a window exists. It also runs after rows that never opened frmsetting.
void TestTestViews::cleanup()
{
    Forms::destroy<frmsetting>();
    Forms::destroy<frmMain>();
    prompts.reset();
    resetSettingsState();
}

// The rows tell the two boxes apart: each step empties Text2, but Text3 loses its text only on
// "exit" or "leave". So "rs", "kb" ends with Text2 empty and Text3 still "typed", while "rs",
// "exit" empties both.
void TestTestViews::views_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("visible");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("text3");

    const QString rs232 = QStringLiteral("Label1 Option3 Option4 Text2 Command1");
    const QString keyboard = QStringLiteral("Label2 Text3 Command1");
    // Text2 and Text3 hold "rx" and "typed" before the steps.
    QTest::newRow("none") << QStringList{} << QString() << "rx"
                          << "typed";
    QTest::newRow("RS232") << QStringList{"rs"} << rs232 << ""
                           << "typed";
    QTest::newRow("keyboard") << QStringList{"kb"} << keyboard << ""
                              << "typed";
    QTest::newRow("RS232 then keyboard") << QStringList{"rs", "kb"} << keyboard << ""
                                         << "typed";
    QTest::newRow("keyboard then RS232") << QStringList{"kb", "rs"} << rs232 << ""
                                         << "typed";
    QTest::newRow("RS232, Exit") << QStringList{"rs", "exit"} << QString() << ""
                                 << "";
    QTest::newRow("keyboard, Exit") << QStringList{"kb", "exit"} << QString() << ""
                                    << "";
    // Leaving empties both boxes even when no view was open.
    QTest::newRow("leave without a view") << QStringList{"leave"} << QString() << ""
                                          << "";
}

void TestTestViews::views()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, visible);
    QFETCH(QString, text2);
    QFETCH(QString, text3);

    frmMain &m = mainWindow();
    const MainControls ui(m);
    ui.Text1->setPlainText(QStringLiteral("1b 1d"));
    ui.Text2->setPlainText(QStringLiteral("rx"));
    ui.Text3->setPlainText(QStringLiteral("typed"));
    // Text2 starts editable and at the top edge, so the checks below can pass only if the RS232
    // step itself sets both.
    ui.Text2->setReadOnly(false);
    ui.Text2->move(ui.Text2->x(), 0);

    for (const QString &step : steps)
        run(step);

    QCOMPARE(shown(), visible);
    QCOMPARE(ui.Text2->toPlainText(), text2);
    QCOMPARE(ui.Text3->toPlainText(), text3);
    QCOMPARE(ui.Text1->toPlainText(), QStringLiteral("1b 1d")); // the holder is never touched
    // Compares the last whole step: true for "rs" and for "kb", "rs", but not for "rs", "kb",
    // which ends in the other view.
    if (steps.endsWith(QStringLiteral("rs"))) {
        QVERIFY(ui.Text2->isReadOnly());
        QCOMPARE(ui.Text2->y(), twips(960));
    }
    QVERIFY(!ui.MSComm1->PortOpen());
    QVERIFY(prompts->asked.isEmpty());
}

void TestTestViews::keyboardTextSurvivesRs232View()
{
    frmMain &m = mainWindow();
    const MainControls ui(m);
    ui.mnukeybo->trigger();
    QVERIFY(QApplication::focusWidget() != ui.Text3); // the view gives no focus
    // What a reader in keyboard mode types, delimiters included.
    QTest::keyClicks(ui.Text3, QStringLiteral("0123ABCD"));
    // The box must take Tab as a character, not as a move to the next control, or the tab would be
    // missing from the text and "EF" would follow "0123ABCD" directly.
    QTest::keyClick(ui.Text3, Qt::Key_Tab);
    QTest::keyClicks(ui.Text3, QStringLiteral("EF"));
    QTest::keyClick(ui.Text3, Qt::Key_Return);
    const QString typed = QStringLiteral("0123ABCD\tEF\n");
    QCOMPARE(ui.Text3->toPlainText(), typed);
    ui.mnurs->trigger();
    QVERIFY(!ui.Text3->isVisible());
    ui.mnukeybo->trigger();
    QCOMPARE(ui.Text3->toPlainText(), typed);
    QTest::mouseClick(ui.Command1, Qt::LeftButton);
    QCOMPARE(ui.Text3->toPlainText(), QString());
    QCOMPARE(shown(), QString());
}

void TestTestViews::rs232AgainEmptiesDisplayKeepsMode()
{
    frmMain &m = mainWindow();
    const MainControls ui(m);
    ui.mnurs->trigger();
    ui.Option4->setChecked(true);
    // Set by hand next to the radio button, so that the button and the flag are each checked for
    // surviving on their own.
    m.findChild<TestViews *>(QStringLiteral("testViews"))->ifhex = true;
    ui.Text2->setPlainText(QStringLiteral("41 42 "));
    ui.mnurs->trigger();
    QCOMPARE(ui.Text2->toPlainText(), QString());
    QVERIFY(ui.Option4->isChecked());
    QVERIFY(!ui.Option3->isChecked());
    QVERIFY(m.findChild<TestViews *>(QStringLiteral("testViews"))->ifhex);
    ui.mnukeybo->trigger();
    // Exit's handler is called directly here; closing the view empties the boxes but must leave
    // the mode as it was.
    m.Command1_Click();
    QVERIFY(ui.Option4->isChecked());
    QVERIFY(m.findChild<TestViews *>(QStringLiteral("testViews"))->ifhex);
}

void TestTestViews::settingMenu()
{
    frmMain &m = mainWindow();
    const MainControls ui(m);
    ui.mnurs->trigger();
    ui.Text2->setPlainText(QStringLiteral("rx"));
    // Asked before the menu is used, so the window found loaded below is known to come from
    // mnuset.
    QVERIFY(!Forms::isLoaded<frmsetting>());

    ui.mnuset->trigger();

    QCOMPARE(shown(), QString());
    QCOMPARE(ui.Text2->toPlainText(), QString());
    QVERIFY(Forms::isLoaded<frmsetting>());
    QVERIFY(Forms::get<frmsetting>().isVisible());
    QCOMPARE(Forms::get<frmsetting>().Combo5->currentText(), QStringLiteral("16"));

    // A window hidden by OK is shown again with its values, not loaded afresh.
    frmsetting *settings = &Forms::get<frmsetting>();
    settings->Text1->setText(QStringLiteral("AB"));
    settings->Command1_Click();
    QVERIFY(!settings->isVisible());
    // Opens a view again, so the second mnuset has something to close and the last shown() check
    // means something.
    ui.mnukeybo->trigger();
    ui.mnuset->trigger();
    QCOMPARE(&Forms::get<frmsetting>(), settings);
    QVERIFY(settings->isVisible());
    QCOMPARE(settings->Text1->text(), QStringLiteral("AB"));
    QCOMPARE(shown(), QString());
}

QTEST_MAIN(TestTestViews)
#include "tst_testviews.moc"
