#pragma once

#include <QString>
#include <QWidget>

class QCloseEvent;
class QComboBox;
class QLabel;
class QPushButton;

// Manual port selection, "User Setting": the user names the port and the baud rate, OK sends
// one identification request there.
class form2 : public QWidget
{
    Q_OBJECT
public:
    form2();
    void Form_Load();

    QLabel *Label3 = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *cmbComport = nullptr; // editable: a port may be typed by hand
    QLabel *Label2 = nullptr;
    QComboBox *cmbBoundary = nullptr; // the ten rates, in the order of the settings window
    QPushButton *cmdok = nullptr;
    QPushButton *Command2 = nullptr;

    // Fed to ShowFoundDevice.
    QString modelName;
    QString versionText;

    void cmbComport_Click();
    void cmdok_Click();
    void Command2_Click();
    // Puts the found-device text into frmmsg's Label1.
    void ShowFoundDevice();

    // What a text typed into the port box means: COM number 1..4 (port), a serial device of
    // this machine (device), or nothing usable (neither).
    struct PortChoice
    {
        int port = 0;
        QString device;
        bool isValid() const { return port > 0 || !device.isEmpty(); }
    };
    static PortChoice parsePortText(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The texts the last identification used, as the user gave them.
    QString m_portText;
    QString m_baudText;
};
