#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

// One serial device for the engine: opened at a rate (8,n,1), bytes in by signal, bytes out
// without waiting. A device that fails while open (unplugged, peer gone) is closed at once and
// reported by lost(), so it can never keep the event loop busy.
class SerialLink : public QObject
{
    Q_OBJECT
public:
    enum class Failure
    {
        None,
        Absent,   // the path names no serial device
        Busy,     // another program holds it
        Denied,   // no permission (the description names the group to join)
        Failed,   // the device refused to open or to take the line settings
        Vanished, // it went away while open
    };

    explicit SerialLink(const QString &device, QObject *parent = nullptr);
    ~SerialLink() override;

    QString device() const { return m_device; }
    // Opens the device at baud; a link that is open is closed first. False with failure().
    bool open(qint32 baud);
    void close();
    bool isOpen() const { return m_port.isOpen() && !m_lost; }
    qint32 baud() const { return m_baud; }

    // Hands the bytes to the device; they go out from the event loop. False when the link is
    // closed or the device refused them (then it counts as vanished).
    bool send(const QByteArray &bytes);
    // Throws away what waits in the line, read or not yet: bytes that came before a question are
    // not its answer. How many there were; seen gets those already read (the rest only counted).
    qint64 discardWaiting(QByteArray *seen = nullptr);
    // Hands on at once what has come and is not yet read, as the event loop would: a timer that
    // ran late must not take an answer that came in time for none.
    void takeWaiting();
    // Bytes still waiting to go out.
    qint64 bytesToWrite() const { return m_port.isOpen() ? m_port.bytesToWrite() : 0; }

    Failure failure() const { return m_failure; }
    QString failureText() const { return m_failureText; }
    // "absent", "busy", "denied", "failed", "vanished" (empty without a failure).
    static QString failureName(Failure failure);

signals:
    void received(const QByteArray &bytes);
    void lost(const QString &why);
    // Every exchange, for the verbose log: sent is true for bytes going out.
    void traffic(bool sent, const QByteArray &bytes);

private:
    bool fail(Failure failure, const QString &text);
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void vanish();

    QSerialPort m_port;
    QString m_device;
    qint32 m_baud = 0;
    bool m_lost = false;
    Failure m_failure = Failure::None;
    QString m_failureText;
};
