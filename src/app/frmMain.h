#pragma once

#include "ui/MainWindow.h"

#include <QMainWindow>

class MSComm;
class QAction;
class QCloseEvent;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class FileMenu;
class PortSearch;
class Reconnect;
class TestViews;

// The main window: menus, the two-panel status bar, the serial port, the hidden holder of the
// configuration text; it owns the test views, the File menu, the search and the reconnect, which
// reach it through ui/MainWindow.h. The window itself, its start-up, its status bar and the
// forwards of its handlers are in app/frmMain.cpp; each group of handlers below names the file of
// its work.
class frmMain : public QMainWindow, public MainWindow
{
    Q_OBJECT
public:
    frmMain();
    ~frmMain() override;

    // Start-up: show the window and ask whether to search all ports.
    void Form_Load();

    // What the subsystems and the other windows reach (ui/MainWindow.h).
    QWidget *widget() override;
    MSComm &port() override;
    void setPanelText(int panel, const QString &text) override;
    QString panelText(int panel) const override;
    void setPanelToolTip(int panel, const QString &text) override;
    Reconnect &reconnect() override;
    QString holderText() const override;
    void setHolderText(const QString &text) override;
    void clearHolder() override;
    void leaveTestViews() override;
    void setTestMenusEnabled(bool enabled) override;
    void selectFoundBaud(int listPosition) override;
    bool askAndSearch(SearchEntry entry) override;
    bool manualSelectionShown() override;
    void showSettingsWindow() override;
    void showSettings(const SetFile::Decoded &settings) override;

    // File menu, and the closing of the window, forwarded to the main window's FileMenu:
    // files/FileMenu.cpp (both end the program through ui/ProgramEnd.h)
    void mnufnew_Click();
    void mnufopen_Click();
    void mnufsave_Click();
    void mnuclose_Click();
    void mnufexit_Click();
    // Returns whether the window may close.
    bool Form_Unload();
    // File > Search Device: app/frmMain.cpp, searching through link/PortSearch.h
    void mnure_Click();
    // Setting: app/frmMain.cpp, showing config/frmsetting.h
    void mnuset_Click();
    // Test menu and the test views, forwarded to the main window's TestViews
    // (devicetest/TestViews.h): devicetest/TestViews.cpp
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
    // Reconnect after the device is lost: link/Reconnect.cpp, the main window's own object.
    bool linkLost() const;
    void EndReconnect();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Controls, named as the window names them (setObjectName); the tests find them by those
    // names. The test views' controls are TestViews'.
    QPlainTextEdit *Text1 = nullptr; // holder of the configuration text; never shown
    QStatusBar *StatusBar1 = nullptr;
    MSComm *MSComm1 = nullptr;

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

    void buildMenus();
    void buildControls();
    void buildStatusBar();

    QLabel *m_panel[2] = {nullptr, nullptr};
    Reconnect *m_reconnect = nullptr;
    PortSearch *m_search = nullptr;
    TestViews *m_testViews = nullptr;
    FileMenu *m_fileMenu = nullptr;
};
