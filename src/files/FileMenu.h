#pragma once

#include <QObject>

class MainWindow;

// The main window's File menu (New, Open, Save, Save as, Exit) and the question at its closing.
// Owned by the main window, whose handlers forward here; the settings it reads and writes are
// the main window's holder text.
class FileMenu : public QObject
{
    Q_OBJECT
public:
    FileMenu(MainWindow &main, QObject *parent);

    void newFile();
    void openFile();
    void saveFile();
    void saveFileAs();
    void exitProgram();
    // Asked when the window closes; returns whether it may.
    bool mayClose();

private:
    MainWindow &m_main;
};
