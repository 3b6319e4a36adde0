#include "link/AutoSearch.h"

#include "comm/MSComm.h"
#include "comm/Module1.h"
#include "link/BusyPort.h"
#include "link/Frmmsg1.h"
#include "link/Reconnect.h"
#include "link/form2.h"
#include "reader/Protocol.h"
#include "reader/SearchOrder.h"
#include "ui/Forms.h"
#include "ui/MainWindow.h"
#include "ui/Prompts.h"
#include "ui/StatusTexts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

namespace {

// Puts the port on the attempt's port number and line settings, closed.
void prepare(MSComm &port, int commPort, const QString &settings)
{
    if (port.PortOpen())
        port.setPortOpen(false);
    port.setCommPort(commPort);
    port.setSettings(settings);
}

void found(MainWindow &main, const SearchChoices &choices, int commPort, int slot)
{
    const QString baud = SearchOrder::baudText(slot);
    QPointer<Frmmsg1> progress = &Forms::get<Frmmsg1>();
    progress->Label2->setText(QCoreApplication::translate("AutoSearch",
                                                          "      Found Device\r\n"
                                                          "Model Name:QK4710\r\n"
                                                          "Ver:1.3 Released:2002/1\r\n"
                                                          "Device ON: Com%1\r\n"
                                                          "Device Baud Rate:%2,n,8,1")
                                  .arg(commPort)
                                  .arg(baud));
    Module1::comSetting = QStringLiteral("Com%1,%2,n,8,1").arg(commPort).arg(baud);
    const auto showButton = [&progress] {
        if (!progress)
            progress = &Forms::get<Frmmsg1>();
        progress->Cmd1->show();
        progress->Line1->show();
        // Also when the user closed the window during the search: the result is shown.
        progress->showWindow();
    };
    if (!choices.buttonAfterBaud)
        showButton();
    main.setPanelText(2, StatusTexts::firmware());
    main.setPanelText(1, StatusTexts::opening());
    main.reconnect().readerFound(StatusTexts::opening()); // a later loss is watched again
    if (choices.preselectBaud)
        main.selectFoundBaud(SearchOrder::listPosition(slot));
    if (choices.buttonAfterBaud)
        showButton();
}

// denied: why ports could not be opened (no access, in use), one line each.
void notFound(MainWindow &main, const SearchChoices &choices, const QStringList &denied)
{
    main.setPanelText(1, choices.failPanel1);
    main.setPanelText(2, choices.failPanel2);
    // Hidden, not closed: the next search shows it again as it is.
    if (Frmmsg1 *progress = Forms::find<Frmmsg1>())
        progress->hide();
    ask(QCoreApplication::translate("AutoSearch", "Doesn't find QK-4710 (Device)"), {},
        Prompts::Buttons::Ok, Prompts::Icon::None);
    // A port the user may not open, or one another program holds, is no missing reader: say
    // how to get access, or who has it.
    if (!denied.isEmpty())
        ask(denied.join(QLatin1Char('\n')), {}, Prompts::Buttons::Ok, Prompts::Icon::Exclamation);
}

} // namespace

SearchChoices SearchChoices::startUp()
{
    return {StatusTexts::doesNotFind(), StatusTexts::notFound(), true,
            QCoreApplication::translate("AutoSearch", "Search for QK-4710")};
}

SearchChoices SearchChoices::menu()
{
    SearchChoices choices{StatusTexts::noOpen(), StatusTexts::doesNotFind(), true,
                          QCoreApplication::translate("AutoSearch", "Search for QK-4710")};
    choices.buttonAfterBaud = true;
    return choices;
}

SearchChoices SearchChoices::write()
{
    // False here keeps a found rate from changing the main window's baud selection, unlike the
    // other two entries.
    return {StatusTexts::noOpen(), StatusTexts::doesNotFind(), false,
            QCoreApplication::translate("AutoSearch", "Search QK-4710")};
}

SearchChoices SearchChoices::of(SearchEntry entry)
{
    switch (entry) {
    case SearchEntry::StartUp:
        return startUp();
    case SearchEntry::Menu:
        return menu();
    case SearchEntry::Write:
        return write();
    }
    // The cases above all return; a new entry needs its own, since reaching this point is
    // undefined behaviour.
    Q_UNREACHABLE();
}

void AutoSearch(const SearchChoices &choices)
{
    MainWindowPtr main = &MainWindow::get();
    MSComm &port = main->port();
    const CommandOwnsLink owned(main->reconnect());
    main->setPanelText(1, StatusTexts::autoSearching());
    Forms::get<Frmmsg1>().showWindow();

    const Protocol::Identification &identification = Protocol::SearchIdentification;
    SearchPlan plan;
    int failure = 0;
    QStringList denied;
    QList<int> busyPorts;
    while (plan.next(failure)) {
        const QString settings = SearchOrder::baudText(plan.slot()) + Protocol::LineSuffix;
        prepare(port, plan.port(), settings);
        Module1::Delay(identification.pauseMs);
        if (!main || Module1::programEnding)
            return; // the program is ending
        // A command run during the pause may have used the port (another search, Write,
        // manual selection): this attempt goes where the search is.
        prepare(port, plan.port(), settings);
        port.clearError();
        port.setPortOpen(true);
        QString refused;
        if (port.errorNumber() == MSComm::PortAlreadyOpen) {
            // Looked up once per port: the holder is found by reading other processes' files.
            if (!busyPorts.contains(plan.port())) {
                busyPorts.append(plan.port());
                refused = busyPortText(plan.port(), port.deviceName());
            }
            port.setPortOpen(false);
        } else if (port.errorNumber() == MSComm::NoAccess) {
            refused = port.errorDescription();
        }
        if (!refused.isEmpty() && !denied.contains(refused))
            denied.append(refused);
        port.Output(identification.request.toByteArray());
        const QString reply = Module1::WaitReply(port, QString(QLatin1Char(identification.marker)),
                                                 identification.timeoutMs)
                                  .value_or(QString());
        failure = port.errorNumber();
        if (!reply.isEmpty()) {
            found(*main, choices, plan.port(), plan.slot());
            return;
        }
    }
    notFound(*main, choices, denied);
}

// True means that a search ran, not that a reader was found; any answer but Yes, a dismissed box
// included, shows form2 instead.
bool AskAndSearch(const SearchChoices &choices)
{
    if (ask(QCoreApplication::translate("AutoSearch", " Search for all COM ports"),
            choices.questionTitle, Prompts::Buttons::YesNo,
            Prompts::Icon::None) == Prompts::Answer::Yes) {
        AutoSearch(choices);
        return true;
    }
    Forms::get<form2>().show();
    return false;
}
