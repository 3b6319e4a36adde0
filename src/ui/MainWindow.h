#pragma once

#include <QString>

class MSComm;
class QWidget;
class Reconnect;

// What the main window offers the subsystems it owns and the other windows: its status bar,
// its serial port and the reconnect. They reach it through this, never through its controls.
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

protected:
    ~MainWindow() = default;
};
