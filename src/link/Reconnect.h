#pragma once

#include "serial/DeviceWatch.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

class MainWindow;

// Reconnect after the device is lost: the main window's port reopens by itself when the device
// is back, and panel 1 says what happened. Owned by the main window.
class Reconnect : public QObject
{
    Q_OBJECT
public:
    // Watches main's port; the watch (DeviceWatch1) is a child of owner.
    Reconnect(MainWindow &main, QObject *owner);

    // The link was lost and is not back yet; the device is awaited where it can come back.
    bool linkLost() const;
    // Panel 1's connection text: shown now or, while the link is lost, once it is back.
    void setLinkText(const QString &text);
    // A command of the user's found the reader: panel 1 no longer says the device is lost,
    // and a later loss is watched again.
    void readerFound(const QString &linkText);
    // The port was closed because the device went: say so and wait for it to come back.
    void portLost(const QString &description);
    // A search, manual selection or Write of the user's takes the link over: the wait ends,
    // and a loss is not watched until a command finds the reader again.
    void endWait();

private:
    friend class CommandOwnsLink;
    void portOpenAttempted(int commPort, const QString &settings, int errorNumber);
    void watchedDeviceBack(const QString &path);

    MainWindow &m_main;
    DeviceWatch *m_watch = nullptr;
    DeviceIdentity m_linkDevice;  // what the last successful open opened
    DeviceIdentity m_watched;     // what the watch awaits
    QString m_panelBeforeLoss[2]; // shown again once the link is back
    QDateTime m_lostAt;
    QString m_lossDescription;
    bool m_closedByLoss = false; // the device went and no open has succeeded since
    bool m_userHasLink = false;  // taken over by the user, the reader not found since
    int m_linkCommands = 0;
};

// Held while a search or a manual identification runs: the user's command owns the link, and
// a loss meanwhile is the command's to report, not the reconnect's.
class CommandOwnsLink
{
public:
    explicit CommandOwnsLink(Reconnect &reconnect);
    ~CommandOwnsLink();
    CommandOwnsLink(const CommandOwnsLink &) = delete;
    CommandOwnsLink &operator=(const CommandOwnsLink &) = delete;

private:
    QPointer<Reconnect> m_reconnect;
};
