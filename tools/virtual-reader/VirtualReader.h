#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// A simulated QK-4710 reader on a pseudo-terminal pair. The program under test opens the slave
// side (devicePath()) as its serial port; the reader works the master side from a thread of its
// own, so it answers while the program's thread is blocked in a wait. Like a reader it acts
// only on what it hears at its own speed: bytes read while the program's line speed differs are
// recorded (received()) and otherwise ignored. All methods are thread-safe.
class VirtualReader
{
public:
    enum class Behaviour
    {
        Normal,  // answers identification at its own speed, takes the configuration, answers AA
        Silent,  // hears everything, answers nothing, takes nothing
        NoAck,   // answers identification; takes the configuration but sends no AA (keeps speed)
        LateAck, // like Normal but the AA comes after ackDelayMs (default 500 ms)
        Unacked, // takes the configuration and moves to its speed, but sends no AA
        Noise,   // not a reader: answers every request with fresh random bytes that hold a
                 // "0" and an AA (never first); takes nothing, keeps its speed
        Stream,  // not a reader: sends a position line (NMEA-like, each one different, holding
                 // "0"s) ten times a second, asked or not; answers nothing, takes nothing
        AnyRate, // answers identification at whatever speed the program sets (a device that
                 // ignores the line speed); takes the configuration, sends no AA, keeps its speed
        TokenWaiting, // like Normal, but a token read waits in the line when the program first
                      // opens the port (touched just before; the line kept it)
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
    // The speed the program has set on the port now; 0 while it has the port closed.
    qint32 lineSpeed() const;
    void setIdAnswer(const QByteArray &answer); // default "QK4710 V1.3\r\n"
    QByteArray idAnswer() const;
    void setBehaviour(Behaviour b);
    Behaviour behaviour() const;
    void setAckDelayMs(int ms);
    int ackDelayMs() const;

    // Raw bytes to the program. As on a line, what the program does not read before it closes
    // the port is lost, and so is what is sent while the port is closed.
    void send(const QByteArray &bytes);
    // One token read, shaped by the last configuration taken (see tokenBytes()). A program at
    // another line speed than the reader's gets noise of the same length (bytes 80..FF).
    void sendToken();
    // The bytes of one token read: prefix characters, the token number as 16 hex digits from
    // the form character (byte 8) on, as many as the number of characters (byte 9), postfix
    // characters, delimiter (byte 7: CR LF, CR, LF, TAB). Without a configuration: the 16
    // digits and CR LF.
    QByteArray tokenBytes() const;
    // The token on the reader, 8 bytes in the order they are shown (default: a family 01
    // token with a valid CRC, CRC first).
    void setTokenNumber(const QByteArray &eightBytes);
    QByteArray tokenNumber() const;
    // What the reader sends when the token is taken away: the on-remove characters of the last
    // configuration (nothing without any).
    void sendRemoval();
    // Closes the pty (like unplugging); returns when it is closed. The reader stays vanished.
    // The kernel may hand the same /dev/pts number to the next pty, so do not open the old path
    // again expecting an error.
    void vanish();
    bool isVanished() const;
    // A symbolic link at path to the device, as a stable name across readers: a stale link
    // there is replaced (any other file is left alone: false). The link goes when the reader
    // vanishes or is destroyed, as an unplugged adapter's device does, unless another reader
    // has taken the path meanwhile. False also when the reader has vanished.
    bool linkAt(const QString &path);
    QString linkPath() const;

    QList<Chunk> received() const;    // every read, in order
    QByteArray receivedBytes() const; // all bytes received, concatenated
    void clearReceived();
    // Until receivedBytes() has that many bytes; false on timeout.
    bool waitForReceived(qsizetype totalBytes, int timeoutMs);
    int identifyCount() const; // identification requests answered
    // The last 34-byte command taken (empty: none). A command whose baud code is not 00..09
    // is refused: not taken, no AA.
    QByteArray lastConfiguration() const;
    int configurationCount() const;

    // Baud rate for a configuration baud code 0..9, 0 for any other code.
    static qint32 baudForCode(int code);
    static QString behaviourName(Behaviour b);
    // "normal", "silent", "noack", "lateack", "unacked", "noise", "stream", "anyrate",
    // "tokenwaiting"; false for anything else.
    static bool parseBehaviour(const QString &name, Behaviour *out);

    // One short line per request heard and per answer given (the program's log). Called on
    // the reader's own thread with the reader locked: it must not call back into the reader.
    void setLogger(std::function<void(const QString &line)> logger);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
