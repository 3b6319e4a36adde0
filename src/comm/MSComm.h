#pragma once

#include "reader/Protocol.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QVariant>

// The serial port as the rest of the program sees it, with the members of the classic
// communications control. Operations never throw: a failure records an error number and a
// description (read them with errorNumber()/errorDescription()) and the call returns false.
// As with the classic control, a recorded error stays until clearError() or the next failure.
class MSComm : public QObject
{
    Q_OBJECT
public:
    // Error numbers (errorNumber()).
    using Error = Protocol::Error;
    using enum Protocol::Error;

    // CommEvent values.
    enum Event
    {
        EvReceive = 2,
        EvRxOver = 1008
    };

    // OnComm with CommEvent 1008 is raised once when more than this many bytes wait unread;
    // nothing is dropped. Reset when the waiting bytes are read.
    static constexpr qint64 InBufferSize = 65536;

    explicit MSComm(QObject *parent = nullptr);
    ~MSComm() override;

    int CommPort() const { return m_commPort; }
    // Selects COM number port (mapped to a device by ComPortMap); forgets a CommDevice.
    bool setCommPort(int port);
    // Names the device to open directly (a path such as /dev/ttyUSB0, or COM7), overriding the
    // COM map until the next setCommPort. Set while the port is closed.
    bool setCommDevice(const QString &device);

    QString Settings() const { return m_settings; }
    bool setSettings(const QString &settings);

    bool PortOpen() const;
    bool setPortOpen(bool open);

    // A text goes out as one byte per character (codes 0..255); bytes go out unchanged.
    // Returns once the bytes have been handed to the device.
    bool Output(const QByteArray &bytes);
    bool Output(const QString &text);

    // Everything received since the last read; mode 0 gives a QString (one character per
    // byte), mode 1 a QByteArray. Invalid QVariant on failure.
    QVariant Input();

    int InputMode() const { return m_inputMode; }
    bool setInputMode(int mode);

    int CommEvent() const { return m_commEvent; }
    qint64 InBufferCount() const;

    int errorNumber() const { return m_errorNumber; }
    QString errorDescription() const { return m_errorDescription; }
    void clearError();

    // The device the open port uses (or the last one tried).
    QString deviceName() const { return m_device; }
    // The baud rate of Settings, 0 when it cannot be parsed.
    qint32 baudRate() const;

    // Blocks until input arrives or msecs pass, serving no events; OnComm is not raised for
    // what arrives meanwhile (the caller reads it). False on timeout or failure.
    bool waitForInput(int msecs);

signals:
    void OnComm();
    // The open device vanished (unplugged, peer closed); the port is closed already.
    void deviceLost(const QString &description);
    // Observation points for tests and diagnostics.
    void outputWritten(const QByteArray &bytes);
    void openAttempted(int commPort, const QString &settings, int errorNumber);

private:
    struct LineSettings
    {
        qint32 baud = 9600;
        QSerialPort::Parity parity = QSerialPort::NoParity;
        QSerialPort::DataBits dataBits = QSerialPort::Data8;
        QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    };
    static bool parseSettings(const QString &text, LineSettings *out);

    bool fail(int number, const QString &description);
    bool applySettings(const LineSettings &line);
    bool openPort();
    void closePort();
    void onReadyRead();
    void onErrorOccurred(QSerialPort::SerialPortError error);
    void deviceVanished();
    void raisePending();
    bool checkOpen();

    class BlockingScope;

    QSerialPort m_port;
    int m_commPort = 1;
    QString m_settings = QStringLiteral("9600,n,8,1");
    int m_inputMode = 0;
    int m_commEvent = 0;
    int m_errorNumber = 0;
    QString m_errorDescription;
    QString m_device;
    QString m_explicitDevice;
    int m_blocking = 0;  // inside a blocking wait: do not raise OnComm
    bool m_lost = false; // the device vanished; the port is closed at the next chance
    bool m_overflowRaised = false;
    bool m_readSinceRaise = false; // Input() ran during the last receive notification
};
