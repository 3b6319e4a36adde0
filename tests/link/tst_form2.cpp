/*
 * Drives form2, the window for choosing port and baud rate, by real clicks and key strokes against
 * virtual readers mapped to COM numbers. A test maps its ports, creates the main window, then
 * form2, and presses a button. It then checks the traces this leaves: the prompts asked, the bytes
 * each reader got, Module1::comSetting, the status panels and the state of MSComm1. The last two
 * tests act while the identification pauses, when the user can still cancel or start a search.
 */
#include "LinkFixture.h"
#include "support/ComPorts.h"
#include "support/MainControls.h"
#include "support/ScriptedPrompts.h"
#include "support/TestForms.h"
#include "ui/ListSelect.h"
#include "ui/StatusTexts.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The port comes back as the user gave it: foundText("com2", "1200") ends in "Device ON:com2" and
// "Device Baud Rate:1200".
QString foundText(const QString &port, const QString &baud)
{
    return QStringLiteral("      Found Device\r\nModel Name:QK4710\r\nVer:1.3 Released:2002/1\r\n"
                          "Device ON:%1\r\nDevice Baud Rate:%2")
        .arg(port, baud);
}

// Sends key strokes to the box's line edit, as a user would. The clear comes first, since the box
// starts with "com1" and the keys would add to it. An empty text sends no key and leaves the box
// empty.
void typePort(form2 &f, const QString &text)
{
    QLineEdit *edit = f.cmbComport->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, text);
}

} // namespace

class TestForm2 : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void window();
    void okUntouchedIdentifiesCom1();
    void resultWindowIsReused();
    void portErrorIsShown_data();
    void portErrorIsShown();
    void noAnswer();
    void cancel();
    void closeBox();
    void pickingAPortClosesTheConnection();
    void typedPort_data();
    void typedPort();
    void typedTextNamingNoPort_data();
    void typedTextNamingNoPort();
    void cancelDuringThePause();
    void searchDuringThePause();

private:
    MappedPorts m_ports;
};

// Runs after each test and data row, also after a failed check. The virtual readers are locals of
// the tests, so they are already gone by now.
void TestForm2::cleanup()
{
    resetLink();
    unmapPorts();
}

void TestForm2::window()
{
    VirtualReader reader;
    // Only COM2 gets a device, so that the tooltips checked below differ between a mapped number
    // and an unmapped one.
    mapPorts({{2, reader.devicePath()}});
    frmMain &w = mainWindowWithoutStartUp();
    form2 &f = Forms::get<form2>();
    QVERIFY(w.isVisible()); // its load shows the main window
    QVERIFY(!f.isVisible());
    QCOMPARE(f.windowTitle(), QStringLiteral("User Setting"));
    // 15 twips make one pixel here: 5130 / 15 = 342 and 1770 / 15 = 118.
    QCOMPARE(f.size(), QSize(342, 118)); // 5130 x 1770 twips
    // Equal limits mean that the user cannot resize the window.
    QCOMPARE(f.minimumSize(), f.maximumSize());
    QVERIFY(!(f.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(f.font().pointSizeF(), 15.75);
    QCOMPARE(f.Label3->text(), QStringLiteral("Please select com port and baud rate :"));
    QCOMPARE(f.Label1->text(), QStringLiteral("Port:"));
    QCOMPARE(f.Label2->text(), QStringLiteral("Baud:"));
    QCOMPARE(f.cmdok->text(), QStringLiteral("OK"));
    QCOMPARE(f.Command2->text(), QStringLiteral("Cancel"));

    QVERIFY(f.cmbComport->isEditable());
    QStringList ports;
    for (int i = 0; i < f.cmbComport->count(); ++i)
        ports << f.cmbComport->itemText(i);
    // The order matters: list index i stands for COM number i + 1, so the tests below pick com2
    // with index 1 and com4 with index 3.
    QCOMPARE(ports, QStringList({"com1", "com2", "com3", "com4"}));
    QCOMPARE(f.cmbComport->currentText(), QStringLiteral("com1"));
    QCOMPARE(f.cmbComport->toolTip(), QStringLiteral("Form Comport select your want used port"));
    // Each entry tells which device the number means here.
    QVERIFY(
        f.cmbComport->itemData(1, Qt::ToolTipRole).toString().startsWith(QStringLiteral("COM2: ")));
    QVERIFY(f.cmbComport->itemData(1, Qt::ToolTipRole).toString().contains(reader.devicePath()));
    // COM1 is not in the map above, yet its entry still tells which device the number would mean.
    QVERIFY(f.cmbComport->itemData(0, Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("/nonexistent/ttyQK1")));

    QVERIFY(!f.cmbBoundary->isEditable());
    QStringList bauds;
    for (int i = 0; i < f.cmbBoundary->count(); ++i)
        bauds << f.cmbBoundary->itemText(i);
    // 9600 comes first as the default and the others follow in rising order. Index 3 is therefore
    // 1200, which resultWindowIsReused relies on.
    QCOMPARE(bauds, QStringList({"9600", "300", "600", "1200", "2400", "4800", "19200", "38400",
                                 "57600", "115200"}));
    QCOMPARE(f.cmbBoundary->currentText(), QStringLiteral("9600"));
    QCOMPARE(f.cmbBoundary->toolTip(),
             QStringLiteral("From ComboBox select you want used baud rate"));
}

// Pressing OK with nothing changed must use com1 at 9600, and success must show in each place that
// keeps the connection: comSetting, the panels, MSComm1, the settings form and the result window.
void TestForm2::okUntouchedIdentifiesCom1()
{
    VirtualReader reader(9600);
    mapPorts({{1, reader.devicePath()}});
    ScriptedPrompts prompts;
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    // Disabled beforehand, so that the last check of this test proves that a successful
    // identification enables it again.
    ui.mnurs->setEnabled(false);
    form2 &f = Forms::get<form2>();
    f.show();
    QTest::mouseClick(f.cmdok, Qt::LeftButton);

    QVERIFY(prompts.asked.isEmpty());
    // One request of the manual kind and none of the search's kind: OK asks at the chosen rate
    // only and does not try others.
    QCOMPARE(requestSpeeds(reader, ManualRequest), QList<qint32>({9600}));
    QVERIFY(requestSpeeds(reader, SearchRequest).isEmpty());
    QCOMPARE(Module1::comSetting, QStringLiteral("com1,9600,8,n,1"));
    QCOMPARE(w.panelText(2), StatusTexts::firmware());
    QVERIFY(!Forms::isLoaded<form2>());
    QVERIFY(ui.MSComm1->PortOpen());
    QCOMPARE(ui.MSComm1->CommPort(), 1);
    // The order differs from comSetting: here parity stands before the data bits ("n,8"), there
    // after them ("8,n").
    QCOMPARE(ui.MSComm1->Settings(), QStringLiteral("9600,n,8,1"));
    // The settings form takes over the chosen rate: index 0 and code "00" go with 9600. The form
    // itself must stay hidden.
    QCOMPARE(Forms::get<frmsetting>().Combo1->currentIndex(), 0);
    QCOMPARE(settingsState().baudCode, QStringLiteral("00"));
    QVERIFY(!Forms::get<frmsetting>().isVisible());

    frmmsg &r = Forms::get<frmmsg>();
    QVERIFY(r.isVisible());
    QCOMPARE(r.Label1->text(), foundText("com1", "9600"));
    QVERIFY(r.Label1->width() >= r.Label1->sizeHint().width()); // sized to its text
    QTest::mouseClick(r.Command1, Qt::LeftButton);
    QCOMPARE(w.panelText(1), StatusTexts::on() + QStringLiteral("com1,9600,8,n,1"));
    QVERIFY(ui.mnurs->isEnabled());
}

// Two identifications in a row, the second with another port and rate, must show their results in
// the same frmmsg window with the text replaced.
void TestForm2::resultWindowIsReused()
{
    VirtualReader first(9600);
    VirtualReader second(1200);
    mapPorts({{1, first.devicePath()}, {2, second.devicePath()}});
    ScriptedPrompts prompts;
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    QTest::mouseClick(Forms::get<form2>().cmdok, Qt::LeftButton);
    // A QPointer turns null if the window is destroyed, so the later comparison fails on a deleted
    // window as well as on a second one.
    QPointer<frmmsg> r = &Forms::get<frmmsg>();
    QTest::mouseClick(r->Command1, Qt::LeftButton);

    form2 &f = Forms::get<form2>(); // a new window, from com1 and 9600 again
    QCOMPARE(f.cmbComport->currentText(), QStringLiteral("com1"));
    // Index 1 is com2 and, on the next line, index 3 is 1200, the rate of the second reader.
    setListIndex(f.cmbComport, 1);
    f.cmbBoundary->setCurrentIndex(3);
    QTest::mouseClick(f.cmdok, Qt::LeftButton);
    QVERIFY(prompts.asked.isEmpty());
    QCOMPARE(&Forms::get<frmmsg>(), r.data());
    QVERIFY(r->isVisible());
    QCOMPARE(r->Label1->text(), foundText("com2", "1200"));
    QCOMPARE(Forms::get<frmsetting>().Combo1->currentIndex(), 3);
    QTest::mouseClick(r->Command1, Qt::LeftButton);
    QCOMPARE(w.panelText(1), StatusTexts::on() + QStringLiteral("com2,1200,8,n,1"));
    QCOMPARE(ui.MSComm1->CommPort(), 2);
    // Read at the reader's end, this shows that the rate reached the device and not only the
    // settings text.
    QCOMPARE(second.lineSpeed(), 1200);
}

void TestForm2::portErrorIsShown_data()
{
    QTest::addColumn<int>("previous");   // the port number set before OK; com2 is chosen
    QTest::addColumn<QString>("device"); // what QK4710_COM2 names; empty: nothing
    const QString missing = QStringLiteral("/nonexistent/ttyQK2");
    QTest::newRow("another number, missing device") << 1 << missing;
    QTest::newRow("the number already set, missing device") << 2 << missing;
    QTest::newRow("another number, no device") << 1 << QString();
}

// OK on a port that cannot be opened asks two prompts: what failed, then what the COM number means
// here and how to name the right device. Afterwards the old port number is back and the window
// stays open with the user's choice.
void TestForm2::portErrorIsShown()
{
    QFETCH(int, previous);
    QFETCH(QString, device);
    mapPorts({{2, device}});
    ScriptedPrompts prompts;
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    form2 &f = Forms::get<form2>();
    f.show();
    setListIndex(f.cmbComport, 1); // com2, which this machine lacks
    QCOMPARE(ui.MSComm1->CommPort(), 2);
    // Picking com2 has just set the number to 2, so the row's starting number is set again here.
    // With 1, OK has to change the number; with 2, it finds it already set. This decides which
    // first message appears.
    QVERIFY(ui.MSComm1->setCommPort(previous));

    // Another number: the port's failure; the number already set: no reader. Then the device.
    MSComm reference;
    // A second control opens the same port and fails in the same way, which gives the expected
    // error text for each row without repeating its wording here.
    reference.setCommPort(2);
    reference.setPortOpen(true);
    QTest::mouseClick(f.cmdok, Qt::LeftButton);
    QCOMPARE(prompts.asked.size(), 2);
    QCOMPARE(prompts.asked[0].text,
             previous == 2 ? QStringLiteral("QK-4710 not on the current com port or baud")
                           : reference.errorDescription());
    QVERIFY(!prompts.asked[0].text.isEmpty());
    QCOMPARE(prompts.asked[0].icon,
             previous == 2 ? Prompts::Icon::Information : Prompts::Icon::Exclamation);
    // For the missing device this reads "COM2 means /nonexistent/ttyQK2, which does not exist.";
    // for an empty name it says that there is no serial device.
    const QString means = device.isEmpty()
                              ? QStringLiteral("COM2 means no serial device on this machine.")
                              : QStringLiteral("COM2 means %1, which does not exist.").arg(device);
    QCOMPARE(prompts.asked[1].text,
             means + QStringLiteral(" Connect the reader, or name its device: start the program "
                                    "with QK4710_COM2=/dev/ttyUSB0 (the reader's device), or "
                                    "type the device into the port box."));
    QCOMPARE(prompts.asked[1].title, QString());
    QCOMPARE(prompts.asked[1].buttons, Prompts::Buttons::Ok);
    QCOMPARE(prompts.asked[1].icon, Prompts::Icon::Exclamation);
    QCOMPARE(ui.MSComm1->CommPort(), previous); // put back
    QVERIFY(Forms::isLoaded<form2>() && f.isVisible());
    QCOMPARE(f.cmbComport->currentText(), QStringLiteral("com2"));
    QVERIFY(!Forms::isLoaded<frmmsg>());
}

// The port opens but the reader stays silent. There is one prompt only, without advice about the
// device, because the device exists.
void TestForm2::noAnswer()
{
    VirtualReader reader(9600);
    reader.setBehaviour(VirtualReader::Behaviour::Silent);
    mapPorts({{1, reader.devicePath()}});
    ScriptedPrompts prompts;
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    // A marker text: finding it unchanged at the end shows that a failed identification does not
    // write this panel.
    w.setPanelText(1, QStringLiteral("before"));
    form2 &f = Forms::get<form2>();
    f.show();
    QTest::mouseClick(f.cmdok, Qt::LeftButton);
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(prompts.asked[0].text, QStringLiteral("QK-4710 not on the current com port or baud"));
    QCOMPARE(prompts.asked[0].title, QStringLiteral("Warning"));
    QCOMPARE(prompts.asked[0].buttons, Prompts::Buttons::Ok);
    QCOMPARE(prompts.asked[0].icon, Prompts::Icon::Information);
    // The request did go out, once, so the warning comes from the missing answer and not from a
    // failed open.
    QCOMPARE(requestSpeeds(reader, ManualRequest), QList<qint32>({9600}));
    QVERIFY(f.isVisible());
    QVERIFY(ui.MSComm1->PortOpen()); // as the open left it
    QCOMPARE(w.panelText(1), QStringLiteral("before"));
    QCOMPARE(Module1::comSetting, QString());
}

// Cancel unloads the window, disables both menu entries and writes the cancelled text, but does
// not touch the connection. The port is opened beforehand to show this.
void TestForm2::cancel()
{
    VirtualReader reader(9600);
    mapPorts({{3, reader.devicePath()}});
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    QVERIFY(ui.MSComm1->setCommPort(3));
    QVERIFY(ui.MSComm1->setPortOpen(true));
    form2 &f = Forms::get<form2>();
    f.show();
    QTest::mouseClick(f.Command2, Qt::LeftButton);
    QVERIFY(!Forms::isLoaded<form2>());
    QVERIFY(!ui.mnurs->isEnabled());
    QVERIFY(!ui.mnukeybo->isEnabled());
    QCOMPARE(w.panelText(1), StatusTexts::noOpenCancelled());
    QVERIFY(ui.MSComm1->PortOpen()); // the port keeps its state
}

// Closing by the title bar is not the same as Cancel: the window is unloaded too, but the menu
// stays enabled and the panel keeps its text.
void TestForm2::closeBox()
{
    mapPorts({});
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    w.setPanelText(1, StatusTexts::wait());
    form2 &f = Forms::get<form2>();
    f.show();
    QVERIFY(f.close());
    QVERIFY(!Forms::isLoaded<form2>());
    QVERIFY(ui.mnurs->isEnabled());
    QCOMPARE(w.panelText(1), StatusTexts::wait());
}

// Loading the window leaves an open connection alone, while choosing another port closes it at
// once, before OK is pressed. Index 3 then gives COM number 4.
void TestForm2::pickingAPortClosesTheConnection()
{
    VirtualReader reader(9600);
    mapPorts({{1, reader.devicePath()}});
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    QVERIFY(ui.MSComm1->setPortOpen(true));
    form2 &f = Forms::get<form2>();
    QVERIFY(ui.MSComm1->PortOpen()); // the load leaves it alone
    f.show();
    setListIndex(f.cmbComport, 3);
    QVERIFY(!ui.MSComm1->PortOpen());
    QCOMPARE(ui.MSComm1->CommPort(), 4);
}

void TestForm2::typedPort_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("readerOn"); // COM number; 0: reached by its path only
    QTest::newRow("com3") << "com3" << 3;
    QTest::newRow("blanks and case") << "  COM3 " << 3;
    // A placeholder, since the path is known only once the test has created its reader.
    QTest::newRow("device path") << "<path>" << 0;
}

// A typed port is used just as a listed one. Blanks and case do not matter when it is looked up,
// and a device path works without a COM number.
void TestForm2::typedPort()
{
    QFETCH(QString, typed);
    QFETCH(int, readerOn);
    VirtualReader decoy(9600); // on COM1, where the typed text must not lead
    VirtualReader reader(9600);
    QMap<int, QString> ports{{1, decoy.devicePath()}};
    // With 0 the reader gets no number at all, so only the typed path can lead to it.
    if (readerOn)
        ports.insert(readerOn, reader.devicePath());
    mapPorts(ports);
    if (typed == QLatin1String("<path>"))
        typed = reader.devicePath();
    ScriptedPrompts prompts;
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    form2 &f = Forms::get<form2>();
    f.show();
    typePort(f, typed);
    f.cmbBoundary->setCurrentIndex(0);
    QTest::mouseClick(f.cmdok, Qt::LeftButton);

    QVERIFY(prompts.asked.isEmpty());
    QCOMPARE(requestSpeeds(reader, ManualRequest), QList<qint32>({9600}));
    // The decoy sits on com1, the box's default, and would receive the request if the typed text
    // were ignored.
    QVERIFY(decoy.receivedBytes().isEmpty());
    // The setting keeps the text exactly as typed: the second row gives "  COM3 ,9600,8,n,1",
    // blanks included.
    QCOMPARE(Module1::comSetting, typed + QStringLiteral(",9600,8,n,1"));
    QCOMPARE(Forms::get<frmmsg>().Label1->text(), foundText(typed, "9600"));
    QVERIFY(ui.MSComm1->PortOpen());
    // The real proof of the target, as it holds for numbers and paths alike.
    QCOMPARE(ui.MSComm1->deviceName(), reader.devicePath());
    if (readerOn)
        QCOMPARE(ui.MSComm1->CommPort(), readerOn);
}

void TestForm2::typedTextNamingNoPort_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("com9") << "com9";
    QTest::newRow("a word") << "printer";
    QTest::newRow("nothing") << "";
    QTest::newRow("a file") << "/etc/hostname";
}

// Text that names no port must stop OK before anything happens: one prompt quotes the text and
// lists the valid names, and the open connection on COM2 remains as it was.
void TestForm2::typedTextNamingNoPort()
{
    QFETCH(QString, typed);
    VirtualReader reader(9600);
    // Both numbers lead to the same reader, so a request sent through either one would show in its
    // received bytes.
    mapPorts({{1, reader.devicePath()}, {2, reader.devicePath()}});
    ScriptedPrompts prompts;
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    // Number 2 differs from the box's default com1, so a silent fall back to the default would
    // show as a changed number.
    QVERIFY(ui.MSComm1->setCommPort(2));
    QVERIFY(ui.MSComm1->setPortOpen(true));
    form2 &f = Forms::get<form2>();
    f.show();
    typePort(f, typed);
    QTest::mouseClick(f.cmdok, Qt::LeftButton);

    QCOMPARE(prompts.asked.size(), 1);
    const ScriptedPrompts::Asked &a = prompts.asked[0];
    // The typed text stands in quotes, so the empty row looks for a bare pair of quotes.
    QVERIFY2(a.text.contains(QStringLiteral("\"%1\"").arg(typed)), qPrintable(a.text));
    QVERIFY2(a.text.contains(QStringLiteral("com1, com2, com3 or com4")), qPrintable(a.text));
    QCOMPARE(a.title, QString());
    QCOMPARE(a.buttons, Prompts::Buttons::Ok);
    QCOMPARE(a.icon, Prompts::Icon::Exclamation);
    // Gives bytes that might be on their way time to arrive; without it the next check could pass
    // too early.
    QTest::qWait(50);
    QVERIFY(reader.receivedBytes().isEmpty()); // nothing sent
    QVERIFY(ui.MSComm1->PortOpen());           // nothing changed
    QCOMPARE(ui.MSComm1->CommPort(), 2);
    QVERIFY(f.isVisible());
    QCOMPARE(Module1::comSetting, QString());
}

// Cancel pressed while OK's identification pauses must win: no result window, no recorded setting
// and no prompt, even though a working reader is on the port.
void TestForm2::cancelDuringThePause()
{
    VirtualReader reader(9600);
    mapPorts({{1, reader.devicePath()}});
    ScriptedPrompts prompts;
    frmMain &w = mainWindowWithoutStartUp();
    form2 &f = Forms::get<form2>();
    f.show();
    // The click on Cancel destroys form2 and its buttons, so the button is held by a pointer that
    // turns null with it.
    QPointer<QPushButton> cancel = f.Command2;
    // A timer of 0 ms fires once events are processed, which happens during the pause inside the
    // OK click below. It must therefore be set before that click.
    QTimer::singleShot(0, &w, [&] {
        if (cancel)
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    QTest::mouseClick(f.cmdok, Qt::LeftButton);
    // The window is destroyed by now, so f must not be used from here on.
    QVERIFY(!Forms::isLoaded<form2>());
    QCOMPARE(w.panelText(1), StatusTexts::noOpenCancelled());
    QVERIFY(!Forms::isLoaded<frmmsg>()); // the user moved on: no result
    QCOMPARE(Module1::comSetting, QString());
    QVERIFY(prompts.asked.isEmpty());
}

// A search started from the menu during the pause runs to its end on COM1, and the interrupted
// identification then still finishes on com2. The user's explicit choice must be what remains.
void TestForm2::searchDuringThePause()
{
    VirtualReader first(9600);
    VirtualReader second(9600);
    mapPorts({{1, first.devicePath()}, {2, second.devicePath()}});
    ScriptedPrompts prompts;
    // The answer has to be ready beforehand, because the search asks its one prompt from within
    // the OK click.
    prompts.answer(Prompts::Answer::Yes);
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    form2 &f = Forms::get<form2>();
    f.show();
    setListIndex(f.cmbComport, 1);
    // The menu search finds COM1 while the identification on com2 pauses.
    QTimer::singleShot(0, &w, [&] { ui.mnure->trigger(); });
    QTest::mouseClick(f.cmdok, Qt::LeftButton);
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(requestSpeeds(first, SearchRequest), QList<qint32>({9600}));
    // The identification still asks on com2, where the user said.
    QCOMPARE(requestSpeeds(second, ManualRequest), QList<qint32>({9600}));
    // Had the identification followed the search to COM1, its request would have arrived at the
    // first reader.
    QVERIFY(!first.receivedBytes().contains(ManualRequest));
    // The identification ends last, so the recorded setting and the open port are those of com2
    // and not what the search found.
    QCOMPARE(Module1::comSetting, QStringLiteral("com2,9600,8,n,1"));
    QCOMPARE(ui.MSComm1->CommPort(), 2);
    QVERIFY(ui.MSComm1->PortOpen());
}

QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
