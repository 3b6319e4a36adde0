// Reconnect after the device is lost: the port reopens by itself when the device is back.
#include "app/frmMain.h"
#include "serial/ComPortMap.h"
#include "comm/MSComm.h"
#include "comm/Module1.h"

#include <QLabel>

#include <utility>

namespace {

const QString LostText = QStringLiteral("QK-4710 ON:Device lost");

QString timeText(const QDateTime &when)
{
    return when.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

frmMain::LinkCommand::LinkCommand(frmMain &main) : m_main(&main)
{
    main.EndReconnect();
    ++main.m_linkCommands;
}

frmMain::LinkCommand::~LinkCommand()
{
    if (m_main)
        --m_main->m_linkCommands;
}

bool frmMain::linkLost() const
{
    return m_lostAt.isValid();
}

void frmMain::setLinkText(const QString &text)
{
    if (linkLost())
        m_panelBeforeLoss[0] = text;
    else if (m_closedByLoss)
        setPanelText(1, LostText); // the user's command took over but opened nothing yet
    else
        setPanelText(1, text);
}

void frmMain::readerFound(const QString &linkText)
{
    // The port is open and the reader answered: "Device lost" would now be untrue.
    if (!linkLost() && !m_closedByLoss && panelText(1) == LostText)
        setPanelText(1, linkText);
}

void frmMain::MSComm1_openAttempted(int, const QString &, int errorNumber)
{
    // Known now, while it is there: an adapter that comes back under another name is found by
    // what it is.
    if (errorNumber == MSComm::NoError) {
        m_linkDevice = DeviceIdentity::of(MSComm1->deviceName());
        m_closedByLoss = false;
    }
}

void frmMain::MSComm1_deviceLost(const QString &description)
{
    const QString device = MSComm1->deviceName();
    // A search or a manual identification tries ports itself and says how it went.
    const bool watch = m_linkCommands == 0 && !Module1::programEnding;
    if (watch && !linkLost()) {
        m_panelBeforeLoss[0] = panelText(1);
        m_panelBeforeLoss[1] = panelText(2);
    }
    m_closedByLoss = true;
    setPanelText(1, LostText);
    setPanelText(2, QString());
    m_panel[0]->setToolTip(description);
    if (!watch)
        return;
    m_lostAt = QDateTime::currentDateTime();
    m_lossDescription = description;
    if (!DeviceWatch::canReturn(device)) {
        m_panel[0]->setToolTip(
            QStringLiteral("%1\nLink lost at %2.").arg(description, timeText(m_lostAt)));
        return;
    }
    m_panel[0]->setToolTip(QStringLiteral("%1\nLink lost at %2; the port reopens when %3 is "
                                          "back.")
                               .arg(description, timeText(m_lostAt), device));
    DeviceIdentity watched = m_linkDevice;
    if (watched.path != device) {
        watched = {};
        watched.path = device;
    }
    DeviceWatch1->start(watched);
}

void frmMain::EndReconnect()
{
    DeviceWatch1->stop();
    if (linkLost()) // nothing reopens by itself any more
        m_panel[0]->setToolTip(
            QStringLiteral("%1\nLink lost at %2.").arg(m_lossDescription, timeText(m_lostAt)));
    m_lostAt = {};
}

void frmMain::DeviceWatch1_deviceReturned(const QString &path)
{
    if (!linkLost() || m_linkCommands > 0 || Module1::programEnding)
        return;
    // The same port number and line settings as before; only the device's name may be new.
    const int port = MSComm1->CommPort();
    if (ComPortMap::deviceFor(port) == path)
        MSComm1->setCommPort(port);
    else
        MSComm1->setCommDevice(path);
    MSComm1->clearError();
    if (!MSComm1->setPortOpen(true))
        return; // not ready yet (its permissions may still be set up): the next look tries
    DeviceWatch1->stop();
    const QDateTime lostAt = std::exchange(m_lostAt, {});
    setPanelText(1, m_panelBeforeLoss[0]);
    setPanelText(2, m_panelBeforeLoss[1]);
    m_panel[0]->setToolTip(QStringLiteral("Link lost at %1, back at %2: %3, %4.")
                               .arg(timeText(lostAt), timeText(QDateTime::currentDateTime()),
                                    MSComm1->deviceName(), MSComm1->Settings()));
}
