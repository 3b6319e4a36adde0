#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// A simulated QK-4710 reader on a pseudo-terminal pair. The program under test opens the slave
// side (devicePath()) as its serial port; the reader works the master side from a thread of its
// own, so it answers while the program's thread is blocked in a wait. All methods are
// thread-safe.
class VirtualReader
{
public:
    enum class Behaviour
    {
        Normal,  // answers identification at its own speed, takes the configuration, answers AA
        Silent,  // hears everything, answers nothing
        NoAck,   // answers identification; takes the configuration but sends no AA (keeps speed)
        LateAck, // like Normal but the AA comes after ackDelayMs (default 500 ms)
    };
    struct Chunk
    {
        QByteArray bytes;
        qint32 lineSpeed; // the speed the program had set on the port when this was read
    };

    explicit VirtualReader(qint32 baud = 9600); // opens a raw pty pair and starts
    ~VirtualReader();                           // stops, closes everything
    VirtualReader(const VirtualReader &) = delete;
    VirtualReader &operator=(const VirtualReader &) = delete;

    bool isValid() const;
    QString devicePath() const; // the slave side (/dev/pts/N): what MSComm opens

    void setBaud(qint32 baud); // the speed the reader itself works at
    qint32 baud() const;
    qint32 lineSpeed() const;                   // the speed the program has set on the port now
    void setIdAnswer(const QByteArray &answer); // default "QK4710 V1.3\r\n"
    QByteArray idAnswer() const;
    void setBehaviour(Behaviour b);
    Behaviour behaviour() const;
    void setAckDelayMs(int ms);
    int ackDelayMs() const;

    void send(const QByteArray &bytes); // raw bytes to the program
    // One token read, shaped by the last configuration taken (prefix, token digits cut to the
    // number of characters, postfix, delimiter); the default shape without one.
    void sendToken();
    // The bytes sendToken() sends now: the token number as 16 hex digits, from the form
    // character on, as many as the number of characters, between prefix and postfix, then
    // the delimiter.
    QByteArray tokenBytes() const;
    // The 8-byte number of the token on the reader (family code, serial number, CRC).
    void setTokenNumber(const QByteArray &eightBytes);
    QByteArray tokenNumber() const;
    // What the reader sends when the token is taken away: the on-remove characters of the last
    // configuration (nothing without any).
    void sendRemoval();
    void vanish(); // closes the pty (like unplugging)
    bool isVanished() const;

    QList<Chunk> received() const;    // every read, in order
    QByteArray receivedBytes() const; // all bytes received, concatenated
    void clearReceived();
    bool waitForReceived(qsizetype totalBytes,
                         int timeoutMs);  // until receivedBytes() has that many
    int identifyCount() const;            // identification requests answered
    QByteArray lastConfiguration() const; // the last 34-byte command taken (empty: none)
    int configurationCount() const;

    // Baud rate for a configuration baud code 0..9, 0 for any other code.
    static qint32 baudForCode(int code);
    static QString behaviourName(Behaviour b);
    // "normal", "silent", "noack", "lateack"; false for anything else.
    static bool parseBehaviour(const QString &name, Behaviour *out);

    // One short line per request heard and per answer given (the program's log). Called on
    // the reader's own thread.
    void setLogger(std::function<void(const QString &line)> logger);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
