#include "config/frmsetting.h"

#include "comm/MSComm.h"
#include "comm/Module1.h"
#include "config/WriteRecord.h"
#include "link/Reconnect.h"
#include "reader/Protocol.h"
#include "ui/MainWindow.h"
#include "ui/Prompts.h"
#include "ui/StatusTexts.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>

namespace {

// Looked up when shown: the translation is loaded after static initialisation.
QString writeTitle()
{
    return frmsetting::tr("Write");
}

QString checkAgain()
{
    return frmsetting::tr("Check the connection and search for the QK-4710 again.");
}

// A serial step failed: say so and leave the port closed, a state the user can see and mend.
// When the reader went, say that: the port reopens by itself once it is back.
void serialFailure(MainWindow &main, MSComm &port, const QString &what, const QString &whenLost)
{
    if (main.reconnect().linkLost()) {
        port.clearError();
        ask(frmsetting::tr("%1\nConnect it again: the port reopens by itself when it is back.")
                .arg(whenLost),
            writeTitle(), Prompts::Buttons::Ok, Prompts::Icon::Exclamation);
        return;
    }
    const QString why = port.errorDescription();
    port.setPortOpen(false);
    port.clearError();
    main.setPanelText(1, StatusTexts::noOpen());
    ask(why.isEmpty() ? frmsetting::tr("%1.\n%2").arg(what, checkAgain())
                      : frmsetting::tr("%1: %2.\n%3").arg(what, why, checkAgain()),
        writeTitle(), Prompts::Buttons::Ok, Prompts::Icon::Exclamation);
}

// After Write's own message: the result is not on the production record.
void tellNotRecorded(const QString &why)
{
    if (!why.isEmpty())
        ask(frmsetting::tr("The result could not be recorded: %1.").arg(why), writeTitle(),
            Prompts::Buttons::Ok, Prompts::Icon::Exclamation);
}

} // namespace

void frmsetting::Command3_Click()
{
    QPointer<frmsetting> self(this);
    MainWindowPtr main = &MainWindow::get();
    QPointer<MSComm> port = &main->port();

    if (!port->PortOpen()) {
        if (ask(tr("Would you search QK-4710 and write datum to device?"), tr("QK4710 No Open"),
                Prompts::Buttons::YesNo, Prompts::Icon::None) != Prompts::Answer::Yes)
            return;
        main->reconnect().endWait(); // this Write finds the reader now
        show();
        raise();
        main->setPanelText(1, StatusTexts::wait());
        // Yes searches (found or not, nothing is sent in this click; a later Write writes);
        // No shows the manual port selection, which ends this Write below.
        if (main->askAndSearch(SearchEntry::Write))
            return;
    }
    // Manual port selection on the screen: the user is choosing a port, do nothing.
    if (MainWindow::get().manualSelectionShown())
        return;
    if (!self || !main || !port)
        return;

    BuildCommandText(); // unlike OK: no confirmed state, the window stays
    const QString text = main->holderText();
    port->setInputMode(1);

    // One Output per byte of the text.
    const QByteArray bytes = CommandBytes(text);
    // Each result on record before Write's message tells it.
    QElapsedTimer clock;
    clock.start();
    const int fromBaud = port->baudRate();
    const auto record = [&](const char *status, const QString &message) {
        const int toBaud = bytes.size() > Protocol::BaudCodeByte
                               ? Protocol::rateText(uchar(bytes.at(Protocol::BaudCodeByte))).toInt()
                               : 0;
        return recordWrite(
            *port, bytes,
            {QString::fromLatin1(status), message, fromBaud, toBaud, clock.elapsed()});
    };
    for (const char byte : bytes) {
        if (!port->Output(QByteArray(1, byte))) {
            const QString notRecorded = record("serial-error", port->errorDescription());
            serialFailure(*main, *port, tr("The settings could not be sent to the QK-4710"),
                          tr("The QK-4710 was disconnected while the settings were sent: they "
                             "may not have been taken."));
            tellNotRecorded(notRecorded);
            return;
        }
    }

    bool acknowledged = false;
    if (!Module1::WaitReply(*port, QString(QChar(uchar(Protocol::AckByte))), Protocol::AckTimeoutMs,
                            &acknowledged)) {
        const QString notRecorded = record("serial-error", port->errorDescription());
        serialFailure(*main, *port, tr("The QK-4710's answer to the settings could not be read"),
                      tr("The QK-4710 was disconnected before it confirmed the settings: they "
                         "may not have been taken."));
        tellNotRecorded(notRecorded);
        return;
    }
    if (!acknowledged) {
        const QString notRecorded =
            record("no-ack",
                   QStringLiteral("no acknowledgement within %1 ms").arg(Protocol::AckTimeoutMs));
        // The reader may still work at its old rate: leave the port as it is.
        ask(tr("The QK-4710 did not confirm the settings within %1 ms, so they may not have "
               "been taken.\n%2")
                .arg(Protocol::AckTimeoutMs)
                .arg(checkAgain()),
            writeTitle(), Prompts::Buttons::Ok, Prompts::Icon::Exclamation);
        tellNotRecorded(notRecorded);
        return;
    }

    // Reopen at the rate the command gave the reader, which is the list's entry whenever one
    // is chosen, and 9600 (code 00) when none is.
    QString rate = bytes.size() > Protocol::BaudCodeByte
                       ? Protocol::rateText(uchar(bytes.at(Protocol::BaudCodeByte)))
                       : QString();
    if (rate.isEmpty() && self)
        rate = Combo1->currentText();

    const QString notRecorded = record("ok", QStringLiteral("acknowledged"));
    ask(tr("Congratulation! The data has been write to QK-4710"), tr("Successful"),
        Prompts::Buttons::Ok, Prompts::Icon::None);
    tellNotRecorded(notRecorded);
    if (!main || !port)
        return;

    port->setPortOpen(false);
    const QString settings = rate + Protocol::LineSuffix;
    if (!port->setSettings(settings) || !port->setPortOpen(true)) {
        // The device open a moment ago is not there any more: it was unplugged.
        if (port->errorNumber() == MSComm::PortInvalid && !main->reconnect().linkLost())
            main->reconnect().portLost(port->errorDescription());
        if (main->reconnect().linkLost() && port->Settings() == settings)
            main->reconnect().setLinkText(StatusTexts::on() + settings);
        serialFailure(*main, *port, tr("The port could not be reopened at \"%1\"").arg(settings),
                      tr("The QK-4710 was disconnected before the port was reopened at \"%1\".")
                          .arg(settings));
        return;
    }
    main->setPanelText(1, StatusTexts::on() + settings);
}
