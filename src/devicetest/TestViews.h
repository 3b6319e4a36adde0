#pragma once

#include "devicetest/ReceiveTextBox.h"
#include "reader/ReceiveDecoder.h"

#include <QObject>
#include <QString>

class MainWindow;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The two test views of the main window (RS232 and keyboard) and the receive display of the
// RS232 view. Owned by the main window, whose handlers forward here; its controls lie on the
// main window's surface under their own names.
class TestViews : public QObject
{
    Q_OBJECT
public:
    TestViews(MainWindow &main, QWidget *surface);

    ReceiveTextBox *Text2 = nullptr; // RS232 test display (a QPlainTextEdit)
    QPlainTextEdit *Text3 = nullptr; // keyboard test input
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QRadioButton *Option3 = nullptr;
    QRadioButton *Option4 = nullptr;
    QPushButton *Command1 = nullptr;

    // Receive display state (ReceiveDisplay.cpp).
    bool ifhex = false;
    QString inData;
    ReceiveDecoder receiveDecoder;

    // TestViews.cpp
    void showRs232();
    void showKeyboard();
    void leave();
    // ReceiveDisplay.cpp
    void showAscii();
    void showHex();
    void portEvent();
    // ReceiveMenu.cpp: Save As... of Text2's menu.
    void saveReceived();

private:
    MainWindow &m_main;
};
