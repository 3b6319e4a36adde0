// Reconnect after the device is lost: the port reopens by itself when the device is back.
#include "link/Reconnect.h"

#include "comm/MSComm.h"
#include "comm/Module1.h"
#include "reader/Protocol.h"
#include "serial/ComPortMap.h"
#include "ui/MainWindow.h"
#include "ui/StatusTexts.h"

#include <QElapsedTimer>

#include <utility>

namespace {

QString timeText(const QDateTime &when)
{
    return when.toString(QStringLiteral("HH:mm:ss"));
}

// Panel 1's tooltip while nothing reopens the port by itself.
QString lostToolTip(const QString &description, const QDateTime &lostAt)
{
    return Reconnect::tr("%1\nLink lost at %2.").arg(description, timeText(lostAt));
}

// Asks what is back at the link whether it is the reader, once, serving no events: the answer
// is no received data for the RS232 view, and the rest of it is read away too.
bool readerAnswers(MSComm &port)
{
    const Protocol::Identification &identification = Protocol::SearchIdentification;
    if (!port.Output(identification.request.toByteArray()))
        return false;
    const QString reply = Module1::WaitReply(port, QString(QLatin1Char(identification.marker)),
                                             identification.timeoutMs)
                              .value_or(QString());
    constexpr int QuietMs = 50;
    constexpr int RestMs = 300;
    QElapsedTimer rest;
    rest.start();
    while (port.PortOpen() && rest.elapsed() < RestMs) {
        if (port.InBufferCount() == 0 && !port.waitForInput(QuietMs))
            break;
        port.Input();
    }
    return !reply.isEmpty();
}

} // namespace

CommandOwnsLink::CommandOwnsLink(Reconnect &reconnect) : m_reconnect(&reconnect)
{
    reconnect.endWait();
    ++reconnect.m_linkCommands;
}

CommandOwnsLink::~CommandOwnsLink()
{
    if (m_reconnect)
        --m_reconnect->m_linkCommands;
}

Reconnect::Reconnect(MainWindow &main, QObject *owner) : QObject(owner), m_main(main)
{
    setObjectName(QStringLiteral("reconnect"));
    MSComm &port = main.port();
    connect(&port, &MSComm::deviceLost, this, &Reconnect::portLost);
    connect(&port, &MSComm::openAttempted, this, &Reconnect::portOpenAttempted);
    m_watch = new DeviceWatch(owner);
    m_watch->setObjectName(QStringLiteral("DeviceWatch1"));
    connect(m_watch, &DeviceWatch::appeared, this,
            [this](const Target &target) { watchedDeviceBack(target.device); });
}

bool Reconnect::linkLost() const
{
    return m_lostAt.isValid();
}

void Reconnect::setLinkText(const QString &text)
{
    if (linkLost())
        m_panelBeforeLoss[0] = text;
    else if (m_closedByLoss)
        m_main.setPanelText(
            1, StatusTexts::deviceLost()); // the user's command took over but opened nothing yet
    else
        m_main.setPanelText(1, text);
}

void Reconnect::readerFound(const QString &linkText)
{
    m_userHasLink = false; // a link the status claims again: the watch's to keep
    // The port is open and the reader answered: "Device lost" would now be untrue.
    if (!linkLost() && !m_closedByLoss && m_main.panelText(1) == StatusTexts::deviceLost())
        m_main.setPanelText(1, linkText);
}

void Reconnect::portOpenAttempted(int, const QString &, int errorNumber)
{
    // Known now, while it is there: an adapter that comes back under another name is found by
    // what it is.
    if (errorNumber == MSComm::NoError) {
        m_linkDevice = DeviceIdentity::of(m_main.port().deviceName());
        m_closedByLoss = false;
    }
}

void Reconnect::portLost(const QString &description)
{
    const QString device = m_main.port().deviceName();
    // A search or a manual identification tries ports itself and says how it went.
    // Nor is a link the user took over and no command has found the reader on since (a
    // search that found nothing, a manual selection open or cancelled): reopening it would
    // bring back a port the status does not claim.
    const bool watch = m_linkCommands == 0 && !m_userHasLink && !Module1::programEnding;
    if (watch && !linkLost()) {
        m_panelBeforeLoss[0] = m_main.panelText(1);
        m_panelBeforeLoss[1] = m_main.panelText(2);
    }
    m_closedByLoss = true;
    m_main.setPanelText(1, StatusTexts::deviceLost());
    m_main.setPanelText(2, QString());
    m_main.setPanelToolTip(1, description);
    if (!watch)
        return;
    m_lostAt = QDateTime::currentDateTime();
    m_lossDescription = description;
    if (!DeviceWatch::canReturn(device)) {
        m_main.setPanelToolTip(1, lostToolTip(description, m_lostAt));
        return;
    }
    m_main.setPanelToolTip(1, tr("%1\nLink lost at %2; the port reopens when %3 is back.")
                                  .arg(description, timeText(m_lostAt), device));
    DeviceIdentity watched = m_linkDevice;
    if (watched.path != device) {
        watched = {};
        watched.path = device;
    }
    m_watched = watched;
    m_watch->start(watched);
}

void Reconnect::endWait()
{
    m_userHasLink = true;
    m_watch->stop();
    if (linkLost()) // nothing reopens by itself any more
        m_main.setPanelToolTip(1, lostToolTip(m_lossDescription, m_lostAt));
    m_lostAt = {};
}

void Reconnect::watchedDeviceBack(const QString &path)
{
    if (!linkLost() || m_linkCommands > 0 || Module1::programEnding)
        return;
    // The same port number and line settings as before; only the device's name may be new.
    const int port = m_main.port().CommPort();
    if (ComPortMap::deviceFor(port) == path)
        m_main.port().setCommPort(port);
    else
        m_main.port().setCommDevice(path);
    m_main.port().clearError();
    if (!m_main.port().setPortOpen(true))
        return; // not ready yet (its permissions may still be set up): the next look tries
    m_watch->stop();
    // The same link may now lead to another reader, at another rate, or to none.
    const bool answered = readerAnswers(m_main.port());
    if (!m_main.port().PortOpen()) {
        // Gone again while asked: its loss is told and watched as any other.
        if (linkLost() && !m_watch->isWatching())
            m_watch->start(m_watched);
        return;
    }
    const QDateTime lostAt = std::exchange(m_lostAt, {});
    if (!answered) {
        // As a manual selection that found nothing leaves it: the port open, the status not
        // claiming the reader.
        m_main.setPanelToolTip(1, tr("Link lost at %1; a device is back at %2 (%3, %4), but no "
                                     "QK-4710 answered there.")
                                      .arg(timeText(lostAt), timeText(QDateTime::currentDateTime()),
                                           m_main.port().deviceName(), m_main.port().Settings()));
        return;
    }
    m_main.setPanelText(1, m_panelBeforeLoss[0]);
    m_main.setPanelText(2, m_panelBeforeLoss[1]);
    m_main.setPanelToolTip(1, tr("Link lost at %1, back at %2: %3, %4.")
                                  .arg(timeText(lostAt), timeText(QDateTime::currentDateTime()),
                                       m_main.port().deviceName(), m_main.port().Settings()));
}
