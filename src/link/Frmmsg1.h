#pragma once

#include <QWidget>

class QKeyEvent;
class QLabel;
class QPushButton;
class QTimer;

// A filled circle of the progress row: dark blue with a pale yellow border, as large as the
// narrower side of its box and centred in it.
class Shape : public QWidget
{
    Q_OBJECT
public:
    explicit Shape(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The progress window of the automatic search, "Search for QK-4710": four dots that appear one
// by one while the search runs, then the result with an OK button.
class Frmmsg1 : public QWidget
{
    Q_OBJECT
public:
    Frmmsg1();
    void Form_Load();

    // Shows the window, centred on the main window the first time.
    void showWindow();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    Shape *Shape2 = nullptr;
    Shape *Shape3 = nullptr;
    Shape *Shape4 = nullptr;
    Shape *Shape5 = nullptr;
    QTimer *Timer2 = nullptr;
    QTimer *Timer3 = nullptr;
    QTimer *Timer4 = nullptr;
    QTimer *Timer5 = nullptr;
    QWidget *Line1 = nullptr;
    QPushButton *Cmd1 = nullptr;

    void Timer2_Timer();
    void Timer3_Timer();
    void Timer4_Timer();
    void Timer5_Timer();
    void Cmd1_Click();

protected:
    // Closing with the title bar unloads the window; a running search makes it anew for its
    // result.
    void closeEvent(QCloseEvent *event) override;
    // Return and Enter press OK once it is shown (a plain window has no default button).
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_placed = false;
};
