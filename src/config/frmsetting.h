#pragma once

#include "reader/CommandText.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace SetFile {
struct Decoded;
}

// The settings window, "FILE SETTING". Its lasting variables are in SettingsState; the
// controls keep their names. Select list positions with setListIndex (runs the Click); set
// field texts with setText (a different text runs the Change at once, nested).
class frmsetting : public QWidget
{
    Q_OBJECT
public:
    frmsetting();
    void Form_Load();
    // Runs when the window closes (Abort or the close box); the window is destroyed after it.
    void Form_Unload();

    // Shows the window modeless, in front and active.
    void showWindow();
    // Shows the window (loaded if it is not) with settings read from a file in its lists and
    // fields. Each selection runs the list's Click and each new text the field's Change, so
    // the working codes, lengths and fills follow the file; a handler may close the window.
    static void showSettings(const SetFile::Decoded &settings);

    QLabel *Label1 = nullptr;        // "Baud Value"
    QLabel *Label2 = nullptr;        // "QK-4710 related setting: "
    QLabel *Label3 = nullptr;        // "Delimiter"
    QLabel *Label4 = nullptr;        // "Form Character"
    QLabel *Label5 = nullptr;        // "Number Of Charater"
    QLabel *Label6 = nullptr;        // "Prefix Character:"
    QLabel *Label7 = nullptr;        // "Postfix Character:"
    QLabel *Label8 = nullptr;        // "Onremove Character:"
    QLabel *Label9 = nullptr;        // "( When ibutton disconnected )"
    QComboBox *Combo1 = nullptr;     // baud rate
    QComboBox *Combo3 = nullptr;     // delimiter
    QComboBox *Combo4 = nullptr;     // form character
    QComboBox *Combo5 = nullptr;     // number of characters
    QLineEdit *Text1 = nullptr;      // prefix characters
    QLineEdit *Text2 = nullptr;      // postfix characters
    QLineEdit *Text3 = nullptr;      // on-remove characters
    QCheckBox *Check1 = nullptr;     // "Enable Keyboard Lock"
    QPushButton *Command1 = nullptr; // "OK"
    QPushButton *Command2 = nullptr; // "Abort"
    QPushButton *Command3 = nullptr; // " Write "

    void Combo1_Click();
    void Combo3_Click();
    void Combo4_Click();
    void Combo5_Click();
    void Text1_Change();
    void Text2_Change();
    void Text3_Change();
    void Command1_Click(); // OK
    void Command2_Click(); // Abort
    void Command3_Click(); // " Write ": defined with the write to the reader (Write.cpp)

    // The controls as the command text reads them.
    SettingsControls controls() const;
    // The command text from the window (BuildCommandText of CommandText.h), kept in
    // commandText and put into frmMain's holder Text1. Used by OK and Write.
    QString BuildCommandText();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void restoreConfirmed();
    void fieldChange(QLineEdit *field, std::optional<int> &length, QString &fill,
                     QString &accepted);

    // The last text each field took, given back when a character is refused.
    QString m_accepted1;
    QString m_accepted2;
    QString m_accepted3;
};
