#pragma once

#include <QWidget>

class QKeyEvent;
class QLabel;
class QPushButton;

// The result window of manual port selection, "Search QK-4710". OK only hides it, so later
// selections reuse it.
class frmmsg : public QWidget
{
    Q_OBJECT
public:
    frmmsg();
    void Form_Load();

    QLabel *Label1 = nullptr; // sizes itself to the found-device text
    QPushButton *Command1 = nullptr;

    void Command1_Click();

    // Shows the window not modal, centred on the main window the first time.
    void showWindow();

protected:
    // Return and Enter press OK.
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_placed = false;
};
