#pragma once

#include <QString>

class MSComm;
class QWidget;
class Reconnect;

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

protected:
    ~MainWindow() = default;
};
