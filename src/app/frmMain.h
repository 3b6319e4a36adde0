#pragma once

#include "reader/ReceiveDecoder.h"
#include "devicetest/ReceiveTextBox.h"
#include "serial/DeviceWatch.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>

class MSComm;
class QAction;
class QCloseEvent;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;

// The main window: menus, the two-panel status bar, the serial port, the hidden holder of the
// configuration text and the controls of the two test views. The window itself, its start-up
// and its status bar are in app/frmMain.cpp; each group of handlers below names its file.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    frmMain();
    ~frmMain() override;

    // Start-up: show the window and ask whether to search all ports.
    void Form_Load();

    // Status bar panels 1 and 2.
    void setPanelText(int panel, const QString &text);
    QString panelText(int panel) const;

    // Controls, reached directly by the subsystems as the window's own code would.
    QPlainTextEdit *Text1 = nullptr; // holder of the configuration text; never shown
    ReceiveTextBox *Text2 = nullptr; // RS232 test display (a QPlainTextEdit)
    QPlainTextEdit *Text3 = nullptr; // keyboard test input
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QRadioButton *Option3 = nullptr;
    QRadioButton *Option4 = nullptr;
    QPushButton *Command1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    MSComm *MSComm1 = nullptr;
    DeviceWatch *DeviceWatch1 = nullptr; // a lost device coming back (app/Reconnect.cpp)

    QMenu *munfile = nullptr;
    QAction *mnufnew = nullptr;
    QAction *mnufopen = nullptr;
    QAction *mnufsave = nullptr;
    QAction *mnuclose = nullptr;
    QAction *line1 = nullptr;
    QAction *mnure = nullptr;
    QAction *mnufexit = nullptr;
    QAction *mnuset = nullptr;
    QMenu *mnutest = nullptr;
    QAction *mnurs = nullptr;
    QAction *mnukeybo = nullptr;

    // Receive display state (devicetest/ReceiveDisplay.cpp).
    bool ifhex = false;
    QString inData;
    ReceiveDecoder receiveDecoder;

    // File menu, and the closing of the window: files/FileMenu.cpp (both end the program
    // through app/ProgramEnd.h)
    void mnufnew_Click();
    void mnufopen_Click();
    void mnufsave_Click();
    void mnuclose_Click();
    void mnufexit_Click();
    // Returns whether the window may close.
    bool Form_Unload();
    // File > Search Device: link/SearchMenu.cpp
    void mnure_Click();
    // Setting: config/SettingMenu.cpp
    void mnuset_Click();
    // Test menu and the test views: devicetest/TestViews.cpp
    void mnurs_Click();
    void mnukeybo_Click();
    void Command1_Click();
    void LeaveTestViews();
    // Receive display of the RS232 view: devicetest/ReceiveDisplay.cpp
    void Option3_Click();
    void Option4_Click();
    void MSComm1_OnComm();
    // The RS232 view's text box menu (Copy, Select All, Clear, Save As...):
    // devicetest/ReceiveMenu.cpp
    void Text2_SaveAs();
    // Reconnect after the device is lost: app/Reconnect.cpp
    // The link was lost and is not back yet; the device is awaited where it can come back.
    bool linkLost() const;
    // Panel 1's connection text: shown now or, while the link is lost, once it is back.
    void setLinkText(const QString &text);
    // A command of the user's found the reader: panel 1 no longer says the device is lost.
    void readerFound(const QString &linkText);
    // The port was closed because the device went: say so and wait for it to come back.
    void MSComm1_deviceLost(const QString &description);
    // A search, manual selection or Write of the user's takes the link over: the wait ends.
    void EndReconnect();
    // Held while a search or a manual identification runs: a loss meanwhile is theirs.
    class LinkCommand
    {
    public:
        explicit LinkCommand(frmMain &main);
        ~LinkCommand();
        LinkCommand(const LinkCommand &) = delete;
        LinkCommand &operator=(const LinkCommand &) = delete;

    private:
        QPointer<frmMain> m_main;
    };

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildMenus();
    void buildControls();
    void buildStatusBar();
    void MSComm1_openAttempted(int commPort, const QString &settings, int errorNumber);
    void DeviceWatch1_deviceReturned(const QString &path);

    QLabel *m_panel[2] = {nullptr, nullptr};
    // Reconnect state (app/Reconnect.cpp).
    DeviceIdentity m_linkDevice;  // what the last successful open opened
    QString m_panelBeforeLoss[2]; // shown again once the link is back
    QDateTime m_lostAt;
    QString m_lossDescription;
    bool m_closedByLoss = false; // the device went and no open has succeeded since
    int m_linkCommands = 0;
};
