#include "link/form2.h"

#include "comm/MSComm.h"
#include "comm/Module1.h"
#include "link/BusyPort.h"
#include "link/Reconnect.h"
#include "link/frmmsg.h"
#include "reader/Protocol.h"
#include "serial/ComPortMap.h"
#include "serial/PortAccess.h"
#include "ui/DialogRole.h"
#include "ui/FixedSize.h"
#include "ui/Forms.h"
#include "ui/MainWindow.h"
#include "ui/Prompts.h"
#include "ui/StatusTexts.h"
#include "ui/StyleRoom.h"
#include "ui/TextFit.h"
#include "ui/TwipsFonts.h"
#include "ui/WindowSetup.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// What the port is set to; compared after the pause, in which other commands may run.
struct PortState
{
    bool open;
    int commPort;
    QString settings;
    QString device;
    // Compares all four members, so a change in any one of them shows that the port was used
    // meanwhile.
    bool operator==(const PortState &) const = default;
};

PortState stateOf(const MSComm &port)
{
    return {port.PortOpen(), port.CommPort(), port.Settings(), port.deviceName()};
}

// A device name takes precedence over the number; parsePortText fills in one or the other. The
// result is that of the setter, so a caller can stop before opening.
bool selectTarget(MSComm &port, const form2::PortChoice &choice)
{
    return choice.device.isEmpty() ? port.setCommPort(choice.port)
                                   : port.setCommDevice(choice.device);
}

QString portTextHelp(const QString &text)
{
#ifdef Q_OS_WIN
    const QString example = QStringLiteral("COM7");
#else
    const QString example = QStringLiteral("/dev/ttyUSB0");
#endif
    return form2::tr("\"%1\" is not a serial port of this machine.\nType com1, com2, com3 "
                     "or com4, or the name of a serial device such as %2.")
        .arg(text, example);
}

// After the message of a failed selection: a COM number whose device is not there says which
// device it means and how to name one. Empty when the device exists.
QString absentDeviceHint(const form2::PortChoice &choice)
{
#ifdef Q_OS_WIN
    Q_UNUSED(choice);
    return {};
#else
    if (!choice.device.isEmpty())
        return {};
    const QString device = ComPortMap::deviceFor(choice.port);
    // The device is there, so the failure has another cause and a hint about connecting it would
    // mislead.
    if (!device.isEmpty() && PortAccess::exists(device))
        return {};
    const QString means =
        device.isEmpty()
            ? form2::tr("COM%1 means no serial device on this machine.").arg(choice.port)
            : form2::tr("COM%1 means %2, which does not exist.")
                  .arg(QString::number(choice.port), device);
    return means + form2::tr(" Connect the reader, or name its device: start the program "
                             "with %1=/dev/ttyUSB0 (the reader's device), or type the "
                             "device into the port box.")
                       .arg(ComPortMap::variableFor(choice.port));
#endif
}

// After the open of a choice failed: who holds the port, when another program does. Empty
// otherwise.
QString busyHint(const MSComm &port, const form2::PortChoice &choice)
{
    if (port.errorNumber() != MSComm::PortAlreadyOpen || port.deviceName().isEmpty())
        return {};
    return busyPortText(choice.device.isEmpty() ? choice.port : 0, port.deviceName());
}

void tellBusy(const QString &hint)
{
    if (!hint.isEmpty())
        ask(hint, {}, Prompts::Buttons::Ok, Prompts::Icon::Exclamation);
}

void tellAbsentDevice(const form2::PortChoice &choice)
{
    const QString hint = absentDeviceHint(choice);
    if (!hint.isEmpty())
        ask(hint, {}, Prompts::Buttons::Ok, Prompts::Icon::Exclamation);
}

// Takes every text as a parameter and uses no form2 member, so cmdok_Click can still show the
// result after the form is gone.
void showFoundText(const QString &model, const QString &version, const QString &portText,
                   const QString &baudText)
{
    QLabel *label = Forms::get<frmmsg>().Label1;
    label->setText(form2::tr("      Found Device\r\n"
                             "Model Name:%1\r\n"
                             "Ver:%2\r\n"
                             "Device ON:%3\r\n"
                             "Device Baud Rate:%4")
                       .arg(model, version, portText, baudText));
    // The label has to grow to the five lines it has just been given.
    label->adjustSize();
}

} // namespace

// Kept above the main window, modeless (a dialog kind of window, as frmsetting).
form2::form2() : QWidget(MainWindow::owner(), Qt::Dialog)
{
    setObjectName(QStringLiteral("form2"));
    WindowSetup::readAsDialog(this);
    setWindowTitle(tr("User Setting"));
    WindowSetup::setFixedBorder(this, Qt::Dialog);
    setFont(simSun(15.75));
    WindowSetup::setFixedSize(this, QSize(twips(5130), twips(1770)));

    const auto label = [this](QLabel *&target, const char *name, const char *text) {
        target = new QLabel(tr(text), this);
        target->setObjectName(QLatin1String(name));
        target->setFont(simSun(12));
    };
    label(Label3, "Label3", QT_TR_NOOP("Please select com port and baud rate :"));
    placeTwips(Label3, 120, 120, 4935, 375);
    label(Label1, "Label1", QT_TR_NOOP("Port:"));
    placeTwips(Label1, 120, 720, 615, 255);
    label(Label2, "Label2", QT_TR_NOOP("Baud:"));
    placeTwips(Label2, 2520, 720, 615, 375);

    cmbComport = new QComboBox(this);
    cmbComport->setObjectName(QStringLiteral("cmbComport"));
    cmbComport->setEditable(true);
    cmbComport->setInsertPolicy(QComboBox::NoInsert);
    cmbComport->setCompleter(nullptr); // a plain text part: typing is never completed
    cmbComport->setFont(simSun(10.5));
    cmbComport->setToolTip(tr("Form Comport select your want used port"));
    placeTwips(cmbComport, 960, 720, 1212, 330);
    connect(cmbComport, &QComboBox::activated, this, &form2::cmbComport_Click);

    cmbBoundary = new QComboBox(this);
    cmbBoundary->setObjectName(QStringLiteral("cmbBoundary"));
    for (const char *rate : Protocol::Rates)
        cmbBoundary->addItem(QString::fromLatin1(rate));
    cmbBoundary->setFont(simSun(10.5));
    cmbBoundary->setToolTip(tr("From ComboBox select you want used baud rate"));
    placeTwips(cmbBoundary, 3360, 720, 1212, 330);

    // A screen reader names each list by its label, not by its value.
    Label1->setBuddy(cmbComport);
    cmbComport->setAccessibleName(Label1->text());
    cmbComport->lineEdit()->setAccessibleName(Label1->text()); // where the port is typed
    Label2->setBuddy(cmbBoundary);
    cmbBoundary->setAccessibleName(Label2->text());

    cmdok = new QPushButton(tr("OK"), this);
    cmdok->setObjectName(QStringLiteral("cmdok"));
    cmdok->setFont(simSun(12));
    placeTwips(cmdok, 1080, 1320, 972, 375);
    connect(cmdok, &QPushButton::clicked, this, &form2::cmdok_Click);

    Command2 = new QPushButton(tr("Cancel"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setFont(simSun(12));
    placeTwips(Command2, 3000, 1320, 975, 375);
    connect(Command2, &QPushButton::clicked, this, &form2::Command2_Click);

    WindowSetup::centre(this, nullptr);
    WindowSetup::keepMarksVisible(this);
    WindowSetup::fitTexts(this); // last: every text is in place
}

void form2::Form_Load()
{
    MainWindow::get().widget()->show();
    // Emptied first, so that loading again does not list the four ports twice.
    cmbComport->clear();
    for (int n = 1; n <= 4; ++n) {
        cmbComport->addItem(QStringLiteral("com%1").arg(n));
        // Which device the number means on this machine.
        cmbComport->setItemData(n - 1, ComPortMap::describe(n), Qt::ToolTipRole);
    }
    cmbComport->setCurrentIndex(0); // the text only: picking an entry is the user's
    cmbBoundary->setCurrentIndex(0);
}

// Ignores surrounding blanks and case: " COM3 " gives port 3 and no device. Anything else, "com5"
// included, goes to resolveDeviceName as a device name; the caller must check isValid before using
// the result.
form2::PortChoice form2::parsePortText(const QString &text)
{
    PortChoice choice;
    const QString name = text.trimmed();
    for (int n = 1; n <= 4; ++n) {
        if (name.compare(QStringLiteral("com%1").arg(n), Qt::CaseInsensitive) == 0) {
            choice.port = n;
            return choice;
        }
    }
    choice.device = ComPortMap::resolveDeviceName(name);
    return choice;
}

void form2::cmbComport_Click()
{
    MainWindow::get().reconnect().endWait(); // the user chooses the port now
    MSComm &port = MainWindow::get().port();
    // The port is closed before its number changes and stays closed until OK opens it.
    if (port.PortOpen())
        port.setPortOpen(false);
    const int position = cmbComport->currentIndex();
    // Position 0 is COM1 and 3 is COM4; without a current entry the index is -1 and the number
    // stays as it is.
    if (position >= 0 && position <= 3)
        port.setCommPort(position + 1);
}

void form2::cmdok_Click()
{
    QPointer<form2> self(this);
    MainWindowPtr main = &MainWindow::get();
    QPointer<MSComm> port = &main->port();

    // The identification uses the texts as they are now, also if they change meanwhile.
    const QString portText = cmbComport->currentText();
    const QString baudText = cmbBoundary->currentText();
    const int baudPosition = cmbBoundary->currentIndex();
    const PortChoice choice = parsePortText(portText);
    if (!choice.isValid()) {
        ask(portTextHelp(portText), {}, Prompts::Buttons::Ok, Prompts::Icon::Exclamation);
        return;
    }
    const QString settings = baudText + Protocol::LineSuffix;
    const CommandOwnsLink owned(main->reconnect());

    QString busy; // who holds the port, said after the identification found no reader
    const int previous = port->CommPort();
    if (port->PortOpen())
        port->setPortOpen(false);
    if (!choice.device.isEmpty() || choice.port != previous) {
        if (!selectTarget(*port, choice) || !port->setSettings(settings) ||
            !port->setPortOpen(true)) {
            const QString why = port->errorDescription();
            const QString busy = busyHint(*port, choice);
            port->setCommPort(previous);
            ask(why, {}, Prompts::Buttons::Ok, Prompts::Icon::Exclamation);
            tellBusy(busy);
            tellAbsentDevice(choice);
            return;
        }
    } else {
        // Failures from here on are skipped; the identification then finds nothing. Only a
        // device the user may not open is said as such: no reader would be the wrong advice.
        selectTarget(*port, choice);
        port->setSettings(settings);
        port->clearError();
        if (!port->setPortOpen(true)) {
            if (port->errorNumber() == MSComm::NoAccess) {
                ask(port->errorDescription(), {}, Prompts::Buttons::Ok, Prompts::Icon::Exclamation);
                return;
            }
            busy = busyHint(*port, choice);
        }
    }
    const PortState prepared = stateOf(*port);

    modelName = QStringLiteral("QK4710");
    const Protocol::Identification &identification = Protocol::ManualIdentification;
    Module1::Delay(identification.pauseMs);
    if (!self || !main || !port || Module1::programEnding)
        return; // the window went away during the pause, or the program is ending
    if (stateOf(*port) != prepared) {
        // A command run during the pause used the port; this identification asks where the
        // user said.
        port->setPortOpen(false);
        selectTarget(*port, choice);
        port->setSettings(settings);
        port->clearError();
        busy = port->setPortOpen(true) ? QString() : busyHint(*port, choice);
    }
    port->Output(identification.request.toByteArray());
    const QString answer = Module1::WaitReply(*port, QString(QLatin1Char(identification.marker)),
                                              identification.timeoutMs)
                               .value_or(QString());
    if (answer.isEmpty()) {
        ask(tr("QK-4710 not on the current com port or baud"), tr("Warning"), Prompts::Buttons::Ok,
            Prompts::Icon::Information);
        tellBusy(busy);
        tellAbsentDevice(choice);
        return;
    }

    versionText = tr("1.3 Released:2002/1");
    main->setPanelText(2, StatusTexts::firmware());
    Forms::get<frmmsg>().showWindow();
    if (baudPosition >= 0 && main)
        main->selectFoundBaud(baudPosition);
    Module1::comSetting = portText + QStringLiteral(",") + baudText + QStringLiteral(",8,n,1");
    if (main)
        main->reconnect().readerFound(StatusTexts::on() + Module1::comSetting);
    if (!self) {
        // Gone while the settings window loaded: the result is shown all the same.
        showFoundText(QStringLiteral("QK4710"), tr("1.3 Released:2002/1"), portText, baudText);
        return;
    }
    m_portText = portText;
    m_baudText = baudText;
    ShowFoundDevice();
    if (Forms::slot<form2>() == this)
        Forms::unload<form2>();
    else
        hide();
}

void form2::ShowFoundDevice()
{
    showFoundText(modelName, versionText, m_portText, m_baudText);
}

void form2::Command2_Click()
{
    Forms::unload<form2>();
    MainWindow *main = MainWindow::find();
    if (!main)
        return;
    main->reconnect().endWait(); // "No open": the port is not the watch's to bring back
    main->setTestMenusEnabled(false);
    main->setPanelText(1, StatusTexts::noOpenCancelled());
}

void form2::keyPressEvent(QKeyEvent *event)
{
    // The focused control gets Return or Enter first, then Escape counts as Cancel; other keys
    // take the default handling.
    if (!WindowSetup::pressFocusedOnEnter(event, this) &&
        !WindowSetup::pressOnEscape(event, Command2))
        QWidget::keyPressEvent(event);
}

// Unlike Cancel, closing by the title bar leaves the test menus and the panel text as they are.
void form2::closeEvent(QCloseEvent *event)
{
    if (Forms::slot<form2>() == this)
        Forms::unload<form2>();
    event->accept();
}
