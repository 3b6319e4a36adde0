#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class MSComm;
class Reconnect;
namespace SetFile {
struct Decoded;
}

// Where a search for the reader starts: each has its own failure texts, question title and
// choice of preselecting the found rate.
enum class SearchEntry
{
    StartUp,
    Menu,
    Write
};

// What the main window offers the subsystems it owns and the other windows: its status bar,
// its serial port, the reconnect and the holder of the configuration text. They reach it through
// this, never through its controls.
class MainWindow
{
public:
    // The main window when it is loaded, else null; never loads it.
    static MainWindow *find();
    // Loads it when it is not (its start-up runs), as the windows use it.
    static MainWindow &get();
    // How find() and get() reach the main window: set once by the window class itself
    // (app/frmMain.cpp), so that the windows here need not know it.
    struct Loader
    {
        MainWindow *(*find)();
        MainWindow &(*get)();
    };
    static bool setLoader(Loader loader);

    // The owner of the other windows; null-checked through a QPointer across waits.
    virtual QWidget *widget() = 0;
    virtual MSComm &port() = 0;
    // Status bar panels 1 and 2.
    virtual void setPanelText(int panel, const QString &text) = 0;
    virtual QString panelText(int panel) const = 0;
    virtual void setPanelToolTip(int panel, const QString &text) = 0;
    virtual Reconnect &reconnect() = 0;
    // The hidden holder of the configuration text (Text1): what is not saved yet.
    virtual QString holderText() const = 0;
    virtual void setHolderText(const QString &text) = 0;
    virtual void clearHolder() = 0;
    // Back from a test view to the plain window.
    virtual void leaveTestViews() = 0;
    // A search or a manual selection found the reader at this position of the baud list: the
    // settings window (loaded if it is not) selects it, running the list's Click.
    virtual void selectFoundBaud(int listPosition) = 0;
    // Asks " Search for all COM ports" as that entry does: Yes searches and gives true, No
    // shows the manual port selection and gives false.
    virtual bool askAndSearch(SearchEntry entry) = 0;
    // Whether the manual port selection (form2, loaded if it is not) is on the screen.
    virtual bool manualSelectionShown() = 0;
    // The settings window (loaded if it is not) on the screen; with settings read from a file,
    // its lists and fields then show them.
    virtual void showSettingsWindow() = 0;
    virtual void showSettings(const SetFile::Decoded &settings) = 0;
    // The Test menu's RS232 and Keyboard entries.
    virtual void setTestMenusEnabled(bool enabled) = 0;

    // The owner of a window of the program: the main window when it is loaded, else none.
    static QWidget *owner()
    {
        MainWindow *main = find();
        return main ? main->widget() : nullptr;
    }

protected:
    ~MainWindow() = default;
};

// The main window held across a wait: null once it is gone.
class MainWindowPtr
{
public:
    MainWindowPtr(MainWindow *main) : m_main(main), m_widget(main ? main->widget() : nullptr) {}
    MainWindow *get() const { return m_widget ? m_main : nullptr; }
    MainWindow *operator->() const { return get(); }
    MainWindow &operator*() const { return *get(); }
    explicit operator bool() const { return !m_widget.isNull(); }

private:
    MainWindow *m_main;
    QPointer<QWidget> m_widget;
};
