#pragma once

#include <QWidget>

class QComboBox;

// The settings window, "FILE SETTING".
class frmsetting : public QWidget
{
    Q_OBJECT
public:
    frmsetting();
    void Form_Load();

    QComboBox *Combo1 = nullptr; // baud rate

    void Combo1_Click();
    void Command3_Click(); // " Write ": defined with the write to the reader (Write.cpp)
};
