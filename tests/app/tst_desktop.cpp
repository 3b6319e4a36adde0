// The windows as a desktop shows them: which window keeps above which, title bar buttons,
// message boxes wide enough for their titles, the window icon, the default button of the
// search result, and the fonts of the boxes that start hidden.
#include "app/AppIcon.h"
#include "app/frmMain.h"
#include "comm/Module1.h"
#include "config/frmsetting.h"
#include "link/Frmmsg1.h"
#include "link/form2.h"
#include "link/frmmsg.h"
#include "support/ComPorts.h"
#include "support/MainControls.h"
#include "support/TestForms.h"
#include "ui/Forms.h"
#include "ui/Prompts.h"
#include "ui/StatusTexts.h"
#include "ui/WindowSetup.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondaryWindowsStayAboveTheMainWindow_data();
    void secondaryWindowsStayAboveTheMainWindow();
    void fixedWindowsHaveNoMaximizeButton_data();
    void fixedWindowsHaveNoMaximizeButton();
    void messageBoxFitsItsTitle_data();
    void messageBoxFitsItsTitle();
    void windowIconIsCompiledIn();
    void returnPressesFoundDeviceOk();
    void returnPressesManualResultOk();
    void escapePressesFoundDeviceOk_data();
    void escapePressesFoundDeviceOk();
    void rs232ViewAccessKeys();
    void keysPressButtons_data();
    void keysPressButtons();
    void fieldsAreNamedByTheirLabels_data();
    void fieldsAreNamedByTheirLabels();
    void windowsAreDialogs_data();
    void windowsAreDialogs();
    void menuEntriesAreNamedAsShown();
    void hiddenBoxesGetTheirFontWhenShown();

private:
    MappedPorts m_ports;
};

void TestDesktop::init()
{
    // messageBoxFitsItsTitle() looks for a QMessageBox on the screen, which it would never find
    // with scripted prompts installed.
    Prompts::install(nullptr); // real message boxes
}

void TestDesktop::cleanup()
{
    // QtTest calls this after a failed row as well, so a QVERIFY that returns early does not keep
    // the link from being reset.
    resetLink();
}

void TestDesktop::secondaryWindowsStayAboveTheMainWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("FILE SETTING") << "frmsetting";
    QTest::newRow("User Setting") << "form2";
    QTest::newRow("Search for QK-4710") << "Frmmsg1";
    QTest::newRow("Search QK-4710") << "frmmsg";
}

void TestDesktop::secondaryWindowsStayAboveTheMainWindow()
{
    QFETCH(QString, name);
    frmMain &main = mainWindowWithoutStartUp();
    // Shown first so that it has a native window: windowHandle() is null until then, and the
    // transient parent below would be compared with null.
    main.show();
    QWidget *window = formNamed(name);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // A widget with a parent is drawn inside that parent unless it has a window flag of its own,
    // so both this and the parent are checked.
    QVERIFY(window->isWindow());
    QCOMPARE(window->parentWidget(), &main);
    // What the window manager is told: on X11 only a window of the dialog kind gets its
    // WM_TRANSIENT_FOR, which keeps it above its parent.
    QCOMPARE(window->windowHandle()->transientParent(), main.windowHandle());
    QCOMPARE(window->windowHandle()->type(), Qt::Dialog);
    // Still modeless: the main window keeps taking input.
    QCOMPARE(window->windowModality(), Qt::NonModal);
    // The modality above is only this window's own; this line also rules out that another modal
    // window blocks the main one.
    QVERIFY(!QApplication::activeModalWidget());
}

// Frmmsg1 is left out because it can be resized; each row checks it as the counterexample instead.
void TestDesktop::fixedWindowsHaveNoMaximizeButton_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("main window") << "frmMain";
    QTest::newRow("FILE SETTING") << "frmsetting";
    QTest::newRow("User Setting") << "form2";
    QTest::newRow("Search QK-4710") << "frmmsg";
}

void TestDesktop::fixedWindowsHaveNoMaximizeButton()
{
    QFETCH(QString, name);
    QWidget *window = formNamed(name);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Qt has no separate flag for a fixed size: a window is fixed when its minimum equals its
    // maximum.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    // Read from the QWindow, which holds what the platform was given, and so only after the window
    // is shown.
    const Qt::WindowFlags flags = window->windowHandle()->flags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    // Once a window sets title bar hints by hand Qt adds no default ones, so removing two buttons
    // can lose the close button too.
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // The sizable progress window keeps the usual buttons.
    Frmmsg1 &progress = Forms::get<Frmmsg1>();
    progress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    QVERIFY(progress.minimumSize() != progress.maximumSize());
    QVERIFY(progress.windowHandle()->flags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(progress.windowHandle()->flags() & Qt::WindowMinimizeButtonHint);
}

void TestDesktop::messageBoxFitsItsTitle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("start-up question") << " Search for all COM ports"
                                       << "Search for QK-4710";
    QTest::newRow("long title") << "OK?"
                                << "A title much longer than the text of its message box";
}

// ask() does not return until its box is closed, so a timer running in the box's own event loop
// measures the box and then closes it. The values go into locals and are checked afterwards: a
// failing QVERIFY inside the lambda would leave only the lambda, and the box would stay open.
void TestDesktop::messageBoxFitsItsTitle()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    int width = 0;
    int needed = 0;
    bool fixed = false;
    Qt::WindowFlags flags;
    bool seen = false;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [&] {
        // The cast gives null while no modal window is up or when it is of another kind, so early
        // ticks do nothing and the next one tries again. The seen flag keeps a late tick from
        // measuring or closing a box twice.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || seen)
            return;
        seen = true;
        width = box->width();
        needed = WindowSetup::titleBarWidth(box);
        fixed = box->minimumSize() == box->maximumSize();
        flags = box->windowHandle()->flags();
        // Ends the box as if No were chosen; without it ask() would wait for a user.
        box->done(QMessageBox::No);
    });
    timer.start();
    Prompts::current().ask(text, title, Prompts::Buttons::YesNo, Prompts::Icon::None);
    QVERIFY(seen);
    // A title bar holds the title in a bold font and the icon and buttons beside it.
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    QVERIFY(needed > QFontMetrics(bold).horizontalAdvance(title) + 3 * QFontMetrics(bold).height());
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    QVERIFY(fixed);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
}

void TestDesktop::windowIconIsCompiledIn()
{
    const QIcon icon = AppIcon::windowIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    // Each size must be in the icon itself, as a missing one would be scaled from another and look
    // blurred.
    for (int size : {16, 24, 32, 48})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    // A picture, not an empty square.
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    // QIcon does not scale a picture up, so a smaller result would mean that no image of 32 pixels
    // or more was found.
    QCOMPARE(image.size(), QSize(32, 32));
    QVERIFY(image.pixelColor(16, 16).alpha() > 0);
    // A corner that differs from the centre rules out a square filled with one colour.
    QVERIFY(image.pixelColor(0, 0) != image.pixelColor(16, 16));
}

void TestDesktop::returnPressesFoundDeviceOk()
{
    frmMain &main = mainWindowWithoutStartUp();
    const MainControls ui(main);
    main.show();
    ui.mnurs->setEnabled(false);
    Module1::comSetting = QStringLiteral("Com1,9600,n,8,1");
    QPointer<Frmmsg1> found = &Forms::get<Frmmsg1>();
    found->showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(found.data()));
    QVERIFY(found->Cmd1->isDefault());
    // Before the result is there Return does nothing.
    QTest::keyClick(found.data(), Qt::Key_Return);
    QVERIFY(Forms::find<Frmmsg1>());
    // The search shows the result with its OK button.
    found->Cmd1->show();
    QTest::keyClick(found.data(), Qt::Key_Return);
    QVERIFY(!Forms::find<Frmmsg1>());
    QCOMPARE(main.panelText(1), StatusTexts::on() + QStringLiteral("Com1,9600,n,8,1"));
    QVERIFY(ui.mnurs->isEnabled());
    Module1::comSetting.clear();
}

void TestDesktop::returnPressesManualResultOk()
{
    frmMain &main = mainWindowWithoutStartUp();
    const MainControls ui(main);
    main.show();
    ui.mnukeybo->setEnabled(false);
    Module1::comSetting = QStringLiteral("com2,9600,8,n,1");
    frmmsg &result = Forms::get<frmmsg>();
    result.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&result));
    QVERIFY(result.Command1->isDefault());
    QTest::keyClick(&result, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!result.isVisible()); // OK hides it
    QCOMPARE(main.panelText(1), StatusTexts::on() + QStringLiteral("com2,9600,8,n,1"));
    QVERIFY(ui.mnukeybo->isEnabled());
    // Return with a modifier is not OK.
    result.showWindow();
    main.setPanelText(1, QString());
    QTest::keyClick(&result, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(result.isVisible());
    QCOMPARE(main.panelText(1), QString());
    Module1::comSetting.clear();
}

void TestDesktop::escapePressesFoundDeviceOk_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("search result") << "Frmmsg1";
    QTest::newRow("manual result") << "frmmsg";
}

// The result window's only button is OK: Escape presses it as Return does.
void TestDesktop::escapePressesFoundDeviceOk()
{
    QFETCH(QString, window);
    frmMain &main = mainWindowWithoutStartUp();
    main.show();
    Module1::comSetting = QStringLiteral("com1,9600,8,n,1");
    QWidget *result = nullptr;
    QPushButton *ok = nullptr;
    if (window == u"Frmmsg1") {
        Frmmsg1 &found = Forms::get<Frmmsg1>();
        found.showWindow();
        // Before the result is there Escape does nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&found));
        QTest::keyClick(&found, Qt::Key_Escape);
        QVERIFY(Forms::find<Frmmsg1>() && found.isVisible());
        found.Cmd1->show();
        result = &found;
        ok = found.Cmd1;
    } else {
        frmmsg &found = Forms::get<frmmsg>();
        found.showWindow();
        result = &found;
        ok = found.Command1;
    }
    QVERIFY(QTest::qWaitForWindowExposed(result));
    main.setPanelText(1, QString());
    QSignalSpy clicked(ok, &QPushButton::clicked);
    QTest::keyClick(result, Qt::Key_Escape);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(main.panelText(1), StatusTexts::on() + QStringLiteral("com1,9600,8,n,1"));
    Module1::comSetting.clear();
}

// Alt and a letter of each choice of the RS232 view, the texts shown as specified.
void TestDesktop::rs232ViewAccessKeys()
{
    frmMain &main = mainWindowWithoutStartUp();
    const MainControls ui(main);
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    main.mnurs_Click();
    QCOMPARE(WindowSetup::shownText(ui.Option3->text()), QStringLiteral("Ascii dispaly"));
    QCOMPARE(WindowSetup::shownText(ui.Option4->text()), QStringLiteral("Hex dispaly"));
    QCOMPARE(WindowSetup::shownText(ui.Command1->text()), QStringLiteral("Exit"));
    ui.Text2->setFocus();
    // An access key clicks as the mouse does, a moment later (Qt's animated click).
    QTest::keyClick(&main, Qt::Key_H, Qt::AltModifier);
    QTRY_VERIFY(ui.Option4->isChecked());
    QTest::keyClick(&main, Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(ui.Option3->isChecked());
    QSignalSpy exit(ui.Command1, &QPushButton::clicked);
    QTest::keyClick(&main, Qt::Key_E, Qt::AltModifier);
    QTRY_COMPARE(exit.count(), 1);
    QVERIFY(!ui.Option3->isVisible()); // the view is left
}

void TestDesktop::keysPressButtons_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("focused"); // object name; empty: the window's first field
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pressed");
    QTest::newRow("FILE SETTING, Return on OK") << "frmsetting"
                                                << "Command1" << int(Qt::Key_Return) << "Command1";
    QTest::newRow("FILE SETTING, Enter on Abort") << "frmsetting"
                                                  << "Command2" << int(Qt::Key_Enter) << "Command2";
    QTest::newRow("FILE SETTING, Escape is Abort") << "frmsetting"
                                                   << "" << int(Qt::Key_Escape) << "Command2";
    QTest::newRow("User Setting, Return on Cancel")
        << "form2"
        << "Command2" << int(Qt::Key_Return) << "Command2";
    QTest::newRow("User Setting, Escape is Cancel") << "form2"
                                                    << "" << int(Qt::Key_Escape) << "Command2";
    QTest::newRow("RS232 view, Return on Exit") << "frmMain"
                                                << "Command1" << int(Qt::Key_Return) << "Command1";
}

// Return on a focused button presses it in every window, as Space does; Escape leaves the
// settings windows as their Abort or Cancel does.
void TestDesktop::keysPressButtons()
{
    QFETCH(QString, window);
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(QString, pressed);
    frmMain &main = mainWindowWithoutStartUp();
    main.show();
    QWidget *target = formNamed(window);
    // The RS232 view's button is hidden until its menu command shows the view, and a hidden button
    // cannot take the focus.
    if (target == &main)
        main.mnurs_Click();
    target->show();
    target->activateWindow();
    // Keyboard focus belongs to the active window, so setFocus() below has its full effect only
    // after this wait.
    QVERIFY(QTest::qWaitForWindowActive(target));
    auto *button = target->findChild<QPushButton *>(pressed);
    QVERIFY(button);
    // The spy keeps its own count, which can still be read after the click has closed the window.
    QSignalSpy clicked(button, &QPushButton::clicked);
    // For the window itself the next widget in the focus chain is its first field, so Escape is
    // tried from a place other than the button.
    QWidget *focus =
        focused.isEmpty() ? target->nextInFocusChain() : target->findChild<QWidget *>(focused);
    QVERIFY(focus);
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // Exactly one: a key handled by both the focused button and the window would count twice.
    QCOMPARE(clicked.count(), 1);
}

void TestDesktop::fieldsAreNamedByTheirLabels_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    // Builds the row's name from window and control, such as "frmsetting Combo1", which keeps the
    // two controls called Text2 apart.
    const auto row = [](const char *window, const char *control, const char *name) {
        QTest::addRow("%s %s", window, control) << window << control << name;
    };
    row("frmsetting", "Combo1", "Baud Value");
    row("frmsetting", "Combo3", "Delimiter");
    row("frmsetting", "Combo4", "Form Character");
    row("frmsetting", "Combo5", "Number Of Charater");
    row("frmsetting", "Text1", "Prefix Character:");
    row("frmsetting", "Text2", "Postfix Character:");
    row("frmsetting", "Text3", "Onremove Character:");
    row("form2", "cmbComport", "Port:");
    row("form2", "cmbBoundary", "Baud:");
    row("frmMain", "Text2", "RS232 Mode Test");
    row("frmMain", "Text3", "Keyboard Mode Test");
}

// What a screen reader reads for a field or list is its label, not nothing or its value. Qt on
// Linux names a list by its value and tells its label by the labelled-by relation, which
// screen readers read first; a field or text box is named by its label.
void TestDesktop::fieldsAreNamedByTheirLabels()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QWidget *target = formNamed(window);
    target->show();
    auto *widget = target->findChild<QWidget *>(control);
    QVERIFY(widget);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    if (auto *list = qobject_cast<QComboBox *>(widget)) {
        const auto labels = accessible->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.constFirst().first->text(QAccessible::Name), name);
        // An editable list's field, where the reader types, is read by the list's label too.
        if (list->isEditable()) {
            QAccessibleInterface *field = QAccessible::queryAccessibleInterface(list->lineEdit());
            QVERIFY(field);
            QCOMPARE(field->text(QAccessible::Name), name);
        }
    } else {
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }
}

void TestDesktop::windowsAreDialogs_data()
{
    QTest::addColumn<QString>("window");
    for (const char *window : {"frmsetting", "form2", "Frmmsg1", "frmmsg"})
        QTest::newRow(window) << window;
}

// A screen reader meets the secondary windows as dialogs, not as panels of no kind.
void TestDesktop::windowsAreDialogs()
{
    QFETCH(QString, window);
    QWidget *target = formNamed(window);
    target->show();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(target);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Dialog);
    QCOMPARE(accessible->text(QAccessible::Name), target->windowTitle());
    // Its controls are still its children.
    QVERIFY(accessible->childCount() > 0);
    QCOMPARE(accessible->child(0)->parent()->object(), target);
}

// A menu entry is read as it is drawn: "Search Device(&S&D)" shows S and D underlined.
void TestDesktop::menuEntriesAreNamedAsShown()
{
    frmMain &main = mainWindowWithoutStartUp();
    main.show();
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(main.menuBar());
    QVERIFY(bar);
    QStringList names;
    // A std::function because the lambda calls itself, which one declared with auto cannot do. It
    // walks depth first and notes an entry before its children, so "File(F)" comes before
    // "New(N)". A failed check inside it leaves only the current level, but the test is still
    // marked as failed.
    const std::function<void(QAccessibleInterface *)> collect = [&](QAccessibleInterface *item) {
        for (int i = 0; i < item->childCount(); ++i) {
            QAccessibleInterface *child = item->child(i);
            QVERIFY(child);
            // The way up must match the way down, as screen readers walk the tree in both
            // directions.
            QCOMPARE(child->parent()->object(), item->object());
            // The drop-down menus and the separator have roles of their own and add no name, but
            // the walk still goes through them.
            if (child->role() == QAccessible::MenuItem)
                names << child->text(QAccessible::Name);
            collect(child);
        }
    };
    collect(bar);
    // Every ampersand is dropped, not just the first, so "Search Device(&S&D)" reads "Search
    // Device(SD)".
    QCOMPARE(names, QStringList({"File(F)", "New(N)", "Open(O)...", "Save(S)", "Save as(A)",
                                 "Search Device(SD)", "Exit(E)", "Setting(S)", "Test(Device info)",
                                 "RS232(R)", "Keyboard(K)"}));
    // Still an entry that can be pressed, as Qt's own.
    QAccessibleInterface *file = bar->child(0);
    QVERIFY(file->actionInterface());
    // An entry with a drop-down offers to show its menu, not to be pressed.
    QCOMPARE(file->actionInterface()->actionNames(),
             QStringList{QAccessibleActionInterface::showMenuAction()});
}

void TestDesktop::hiddenBoxesGetTheirFontWhenShown()
{
    frmMain &main = mainWindowWithoutStartUp();
    const MainControls ui(main);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // A braced list in a range-for needs elements of one type, so Text2 is cast to the type of
    // Text3.
    for (QPlainTextEdit *box : {static_cast<QPlainTextEdit *>(ui.Text2), ui.Text3}) {
        const QFont font = box->font();
        // Both sizes are whole quarters, which a double holds exactly, so comparing with == is
        // sound here.
        QVERIFY(font.pointSizeF() == 8.25 || font.pointSizeF() == 9.75);
        box->show();
        // The document lays out the text with its own default font, which can differ from the
        // widget's font, so the two are compared after each change.
        QCOMPARE(box->document()->defaultFont(), font);
        // A later change while shown takes effect at once.
        QFont larger = font;
        larger.setPointSizeF(font.pointSizeF() + 2);
        box->setFont(larger);
        QCOMPARE(box->document()->defaultFont(), larger);
        // The font is now changed while the box is hidden, so the document must have it by the
        // time the box is shown again.
        box->hide();
        box->setFont(font);
        box->show();
        QCOMPARE(box->document()->defaultFont(), font);
        box->hide();
    }
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
