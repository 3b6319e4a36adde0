#include "VirtualReader.h"

#include "PtySpeed.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The reader's side of the protocol, written here on purpose and not taken from the program's
// protocol header: this is the other end of the wire, and an independent copy is what lets it
// catch a fault in that header.
constexpr qint32 BaudTable[] = {9600, 300, 600, 1200, 2400, 4800, 19200, 38400, 57600, 115200};
constexpr qsizetype ConfigLength = 34;
const QByteArray ConfigOpening("\x1B\x1D\x00\x10\x1D", 5);
constexpr char Ack = char(0xAA);
// A frame whose bytes stop coming for this long is dropped when the next bytes come.
constexpr auto FrameGap = std::chrono::milliseconds(500);
// Bytes the program does not read are kept up to this many, then dropped (a line loses them).
constexpr qsizetype MaxQueued = 1 << 20;
// The speed the slave is left at while no program has it open (Qt puts it back on close): no
// program works at it, so it tells "port closed", and what is sent then is lost as on a line.
constexpr speed_t IdleSpeed = B50;
constexpr qint32 IdleBaud = 50;
// Longest stretch of bytes shown in one log line.
constexpr qsizetype LogBytes = 40;
// How often to look whether the program has read what we sent (only while it has not).
constexpr int UnreadCheckMs = 200;
// A streaming device's line period (10 Hz).
constexpr auto StreamPeriod = std::chrono::milliseconds(100);

// Dallas/Maxim 1-Wire CRC-8 (x^8 + x^5 + x^4 + 1, reflected).
quint8 crc8(const QByteArray &bytes)
{
    quint8 crc = 0;
    for (char c : bytes) {
        quint8 b = quint8(c);
        for (int i = 0; i < 8; ++i) {
            const bool mix = (crc ^ b) & 1;
            crc >>= 1;
            if (mix)
                crc ^= 0x8C;
            b >>= 1;
        }
    }
    return crc;
}

// The token as it is usually printed: CRC, serial number most significant byte first, family.
QByteArray defaultTokenNumber()
{
    const QByteArray rom = QByteArray::fromHex("01 5D 3C 2B 1A 0E 00"); // family 01, then serial
    QByteArray printed;
    printed.append(char(crc8(rom)));
    for (qsizetype i = rom.size() - 1; i >= 0; --i)
        printed.append(rom.at(i));
    return printed;
}

// A position line as a GPS sends it, for the tenth of a second tenths since midnight; every
// line differs from the one before.
QByteArray positionLine(qint64 tenths)
{
    const qint64 s = tenths / 10;
    const QByteArray body =
        QStringLiteral("GPGGA,%1%2%3.%4,4807.038,N,01131.000,E,1,08,0.9,545.4,M,"
                       "46.9,M,,")
            .arg((s / 3600) % 24, 2, 10, QChar('0'))
            .arg((s / 60) % 60, 2, 10, QChar('0'))
            .arg(s % 60, 2, 10, QChar('0'))
            .arg(tenths % 10 * 10, 2, 10, QChar('0'))
            .toLatin1();
    quint8 sum = 0;
    for (char c : body)
        sum ^= quint8(c);
    return '$' + body + '*' + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

QString hex(const QByteArray &bytes)
{
    QString text = QString::fromLatin1(bytes.left(LogBytes).toHex(' ').toUpper());
    if (bytes.size() > LogBytes)
        text += QStringLiteral(" ... (%1 bytes)").arg(bytes.size());
    return text;
}

// Text with control characters named, for the log.
QString printable(const QByteArray &bytes)
{
    QString text;
    for (char c : bytes) {
        if (c == '\r')
            text += QStringLiteral("<CR>");
        else if (c == '\n')
            text += QStringLiteral("<LF>");
        else if (c == '\t')
            text += QStringLiteral("<TAB>");
        else if (quint8(c) < 0x20 || quint8(c) >= 0x7F)
            text += QStringLiteral("<%1>").arg(quint8(c), 2, 16, QChar('0')).toUpper();
        else
            text += QChar::fromLatin1(c);
    }
    return text;
}

// What a host at the wrong speed makes of the bytes: framing garbage, never plain text.
QByteArray garbled(const QByteArray &bytes)
{
    QByteArray noise(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        noise[i] = char(0x80 | (quint8(bytes.at(i)) >> 1));
    return noise;
}

// Characters of one block of the configuration: a count byte and up to seven characters.
QByteArray block(const QByteArray &config, int countAt)
{
    const int count = qBound(0, int(quint8(config.at(countAt))), 7);
    return config.mid(countAt + 1, count);
}

} // namespace

struct VirtualReader::Private
{
    mutable std::mutex mutex;
    std::condition_variable changed; // received bytes, vanish done

    int master = -1;
    int slave = -1; // kept open so the master never reads EIO while the program is closed
    int wake = -1;
    // Opens and closes of the device by programs: the last close is the far side hanging up,
    // also when the program was killed and could not undo its exclusive mode.
    int notify = -1;
    int openers = 0;
    QString path;
    QString link; // a symbolic link to path, made by linkAt()

    qint32 baud = 9600;
    Behaviour behaviour = Behaviour::Normal;
    int ackDelayMs = 500;
    QByteArray idAnswer = QByteArrayLiteral("QK4710 V1.3\r\n");
    QByteArray tokenNumber = defaultTokenNumber();
    std::function<void(const QString &)> logger;

    QList<Chunk> chunks;
    QByteArray all;
    QByteArray frame; // bytes heard at the right speed, not yet framed
    Clock::time_point lastHeard;
    QByteArray outgoing;
    std::optional<Clock::time_point> lateAckAt;
    Clock::time_point nextLine; // a streaming device's next line
    qint64 lineTenths = 123519 * 10;
    bool tokenPlaced = false;     // the waiting token read of TokenWaiting
    bool unreadByProgram = false; // bytes of ours may wait in the slave's input queue
    Clock::time_point lastWritten;
    qint32 lateAckBaud = 0;

    std::mt19937 random{std::random_device{}()};

    int identifyCount = 0;
    int configurationCount = 0;
    QByteArray lastConfiguration;

    bool stopping = false;
    bool vanishRequested = false;
    bool vanished = false;
    std::thread worker;

    void poke() const
    {
        if (wake >= 0) {
            const quint64 one = 1;
            [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
        }
    }

    void log(const QString &line) const
    {
        if (logger)
            logger(line);
    }

    // 0 while the program has the port closed.
    qint32 speedLocked() const
    {
        const qint32 speed = ptyLineSpeed(slave >= 0 ? slave : master);
        return speed == IdleBaud ? 0 : speed;
    }

    void closePty()
    {
        if (notify >= 0)
            ::close(notify);
        notify = -1;
        openers = 0;
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
        master = slave = -1;
        outgoing.clear();
        lateAckAt.reset();
        vanished = true;
        removeLink();
    }

    // Only a link that still leads to this reader: another reader may have the name now.
    void removeLink()
    {
        if (link.isEmpty())
            return;
        const QByteArray name = QFile::encodeName(link);
        char target[PATH_MAX];
        const ssize_t n = ::readlink(name.constData(), target, sizeof target - 1);
        if (n > 0 && QFile::decodeName(QByteArray(target, n)) == path)
            ::unlink(name.constData());
        link.clear();
    }

    void queue(const QByteArray &bytes)
    {
        if (outgoing.size() + bytes.size() > MaxQueued)
            return;
        // A copy of our own: no buffer shared with the caller's thread.
        outgoing.append(bytes.constData(), bytes.size());
    }

    // What the program left unread when it closed the port would reach it at the next open;
    // a line loses it.
    void discardUnread()
    {
        if (!unreadByProgram || slave < 0)
            return;
        int waiting = 0;
        // The kernel hands written bytes to the slave's queue a moment later: an empty queue
        // right after a write does not mean they were read.
        const bool settled = Clock::now() - lastWritten >= std::chrono::milliseconds(UnreadCheckMs);
        if (::ioctl(slave, FIONREAD, &waiting) == 0 && waiting == 0 && settled) {
            unreadByProgram = false;
        } else if (speedLocked() == 0) {
            ::tcflush(slave, TCIFLUSH);
            unreadByProgram = false;
            log(QStringLiteral("port closed: what it left unread is lost"));
        }
    }

    // What the reader sends of itself (a token read); a program at another speed gets noise.
    void sendRead(const QString &what, const QByteArray &bytes)
    {
        if (vanished || bytes.isEmpty())
            return;
        const qint32 speed = speedLocked();
        if (speed == 0) {
            log(QStringLiteral("%1 while the port is closed: lost").arg(what));
            return;
        }
        if (speed != baud) {
            log(QStringLiteral("%1 at %2 baud (mine %3): the program gets noise")
                    .arg(what)
                    .arg(speed)
                    .arg(baud));
            queue(garbled(bytes));
        } else {
            log(QStringLiteral("%1: %2").arg(what, printable(bytes)));
            queue(bytes);
        }
        poke();
    }

    // What a device that is no reader answers: eight random bytes, a "0" among them, and an AA
    // that is never the first.
    QByteArray noise()
    {
        const auto pick = [this](int from, int to) {
            return std::uniform_int_distribution<int>(from, to)(random);
        };
        QByteArray bytes(8, Qt::Uninitialized);
        for (char &c : bytes)
            c = char(pick(0, 255));
        if (bytes.at(0) == Ack)
            bytes[0] = char(0x55);
        const int zero = pick(1, 7);
        bytes[zero] = '0';
        bytes[1 + (zero + pick(0, 5)) % 7] = Ack; // any place but the first and the "0"'s
        return bytes;
    }

    // Straight into the line, not counted as unread: it waits there for the program's next
    // open, as a line that kept it would hold it.
    void leaveInLine(const QByteArray &bytes)
    {
        if (master >= 0 && ::write(master, bytes.constData(), size_t(bytes.size())) > 0)
            log(QStringLiteral("waiting in the line: %1").arg(printable(bytes)));
    }

    QByteArray tokenLocked() const { return tokenNumber.toHex().toUpper() + "\r\n"; }

    // The tty as no program has it: raw at the idle speed, not exclusive, nothing queued.
    void setIdle()
    {
        termios tio{};
        if (::tcgetattr(slave, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::cfsetspeed(&tio, IdleSpeed);
            ::tcsetattr(slave, TCSANOW, &tio);
        }
    }

    // A program that ends without closing the port (killed) leaves the tty exclusive and at
    // its speed while we hold our side: nobody else could open it until we ended. A program
    // that closes the port undoes both itself.
    void afterLastClose()
    {
        readNotifications(); // an open queued meanwhile: a program has it again
        int exclusive = 0;
        if (openers > 0 || ::ioctl(slave, TIOCGEXCL, &exclusive) != 0 || !exclusive)
            return;
        // Whoever set it is gone (a live one's open would be counted by now), and while it is
        // set no other program can open the tty: safe to reset it before clearing the mode.
        setIdle();
        ::tcflush(slave, TCIOFLUSH);
        frame.clear();
        outgoing.clear();
        lateAckAt.reset();
        unreadByProgram = false;
        ::ioctl(slave, TIOCNXCL);
        log(QStringLiteral("the program left without closing the port: exclusive mode and "
                           "input cleared"));
    }

    // Counts the programs that have the device open; true when the last one closed it.
    bool readNotifications()
    {
        alignas(inotify_event) char buffer[4096];
        bool lastClosed = false;
        ssize_t n = 0;
        while ((n = ::read(notify, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->mask & IN_OPEN)
                    ++openers;
                if ((event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) && openers > 0 &&
                    --openers == 0)
                    lastClosed = true;
                at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
            }
        }
        return lastClosed && openers == 0;
    }

    void heard(const QByteArray &bytes);
    void frameInput();
    void takeConfiguration(const QByteArray &config);
    void run();
};

void VirtualReader::Private::heard(const QByteArray &bytes)
{
    const qint32 speed = speedLocked();
    chunks.append(Chunk{bytes, speed});
    all.append(bytes);
    changed.notify_all();

    const auto now = Clock::now();
    if (speed != baud && behaviour != Behaviour::AnyRate) {
        // At another speed a reader hears only noise, and it spoils what came before.
        log(QStringLiteral("heard %1 at %2 baud (mine %3): noise")
                .arg(hex(bytes))
                .arg(speed)
                .arg(baud));
        frame.clear();
        return;
    }
    log(QStringLiteral("heard %1 at %2 baud").arg(hex(bytes)).arg(speed));
    if (!frame.isEmpty() && now - lastHeard > FrameGap)
        frame.clear();
    lastHeard = now;
    frame.append(bytes);
    frameInput();
}

void VirtualReader::Private::frameInput()
{
    while (!frame.isEmpty()) {
        if (frame.at(0) != '\x1B') {
            frame.remove(0, 1); // noise, one byte at a time
            continue;
        }
        if (frame.size() < 2)
            return;
        const char kind = frame.at(1);
        if (kind == '\x00' || kind == '\x01') {
            if (frame.size() < 3)
                return;
            if (frame.at(2) != '\r') {
                frame.remove(0, 1);
                continue;
            }
            frame.remove(0, 3);
            if (behaviour == Behaviour::Silent || behaviour == Behaviour::Stream) {
                log(QStringLiteral("identification %1: silent").arg(int(kind)));
                continue;
            }
            if (behaviour == Behaviour::Noise) {
                const QByteArray bytes = noise();
                queue(bytes);
                log(QStringLiteral("identification %1: noise %2").arg(int(kind)).arg(hex(bytes)));
                continue;
            }
            ++identifyCount;
            queue(idAnswer);
            log(QStringLiteral("identification %1: answered %2")
                    .arg(int(kind))
                    .arg(QString::fromLatin1(idAnswer.trimmed())));
            continue;
        }
        const qsizetype known = qMin(frame.size(), ConfigOpening.size());
        if (frame.left(known) != ConfigOpening.left(known)) {
            frame.remove(0, 1);
            continue;
        }
        if (frame.size() < ConfigLength)
            return;
        const QByteArray config = frame.left(ConfigLength);
        frame.remove(0, ConfigLength);
        takeConfiguration(config);
    }
}

void VirtualReader::Private::takeConfiguration(const QByteArray &config)
{
    const int code = quint8(config.at(5));
    const qint32 newBaud = VirtualReader::baudForCode(code);
    if (behaviour == Behaviour::Silent || behaviour == Behaviour::Stream) {
        log(QStringLiteral("configuration: silent"));
        return;
    }
    if (behaviour == Behaviour::Noise) {
        const QByteArray bytes = noise();
        queue(bytes);
        log(QStringLiteral("configuration: noise %1").arg(hex(bytes)));
        return;
    }
    if (newBaud == 0) {
        log(QStringLiteral("configuration with baud code %1: refused")
                .arg(code, 2, 16, QChar('0')));
        return;
    }
    ++configurationCount;
    lastConfiguration = config;
    switch (behaviour) {
    case Behaviour::Normal:
    case Behaviour::TokenWaiting:
        queue(QByteArray(1, Ack));
        log(QStringLiteral("configuration taken: answered AA, now %1 baud").arg(newBaud));
        baud = newBaud;
        break;
    case Behaviour::NoAck:
        log(QStringLiteral("configuration taken: no AA, staying at %1 baud").arg(baud));
        break;
    case Behaviour::LateAck:
        lateAckAt = Clock::now() + std::chrono::milliseconds(ackDelayMs);
        lateAckBaud = newBaud;
        log(QStringLiteral("configuration taken: AA in %1 ms").arg(ackDelayMs));
        break;
    case Behaviour::Unacked:
        log(QStringLiteral("configuration taken: no AA, now %1 baud").arg(newBaud));
        baud = newBaud;
        break;
    case Behaviour::AnyRate:
        log(QStringLiteral("configuration taken: no AA, answering at every speed"));
        break;
    case Behaviour::Silent:
    case Behaviour::Noise:
    case Behaviour::Stream:
        break;
    }
}

void VirtualReader::Private::run()
{
    std::unique_lock lock(mutex);
    while (!stopping) {
        if (vanishRequested && !vanished) {
            closePty();
            log(QStringLiteral("vanished"));
            changed.notify_all();
        }
        discardUnread();
        int timeout = unreadByProgram ? UnreadCheckMs : -1;
        if (lateAckAt) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*lateAckAt - Clock::now());
            timeout = int(std::clamp<qint64>(left.count(), 0, timeout < 0 ? INT_MAX : timeout));
        }
        if (behaviour == Behaviour::Stream) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextLine - Clock::now());
            timeout = int(std::clamp<qint64>(left.count(), 0, timeout < 0 ? INT_MAX : timeout));
        }
        pollfd fds[3] = {{wake, POLLIN, 0}, {master, POLLIN, 0}, {notify, POLLIN, 0}};
        if (!outgoing.isEmpty())
            fds[1].events |= POLLOUT;
        const nfds_t count = master < 0 ? 1 : notify < 0 ? 2 : 3;

        lock.unlock();
        const int ready = ::poll(fds, count, timeout);
        lock.lock();

        if (ready < 0 && errno != EINTR) {
            closePty(); // cannot go on: behave as unplugged rather than hang a vanish()
            log(QStringLiteral("poll failed: vanished"));
            changed.notify_all();
            break;
        }
        if (fds[0].revents & POLLIN) {
            quint64 value = 0;
            [[maybe_unused]] const ssize_t n = ::read(wake, &value, sizeof value);
        }
        if (vanished || stopping)
            continue;
        if (behaviour == Behaviour::Stream && Clock::now() >= nextLine) {
            // Asked or not, at its own pace; a program at another speed gets noise.
            sendRead(QStringLiteral("line"), positionLine(lineTenths++));
            nextLine = std::max(nextLine + StreamPeriod, Clock::now());
        }
        if (lateAckAt && Clock::now() >= *lateAckAt) {
            lateAckAt.reset();
            queue(QByteArray(1, Ack));
            baud = lateAckBaud;
            log(QStringLiteral("answered AA late, now %1 baud").arg(baud));
        }
        if (count > 2 && (fds[2].revents & POLLIN) && readNotifications())
            afterLastClose();
        if (count > 1 && (fds[1].revents & POLLIN)) {
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                heard(QByteArray(buffer, n));
        }
        if (count > 1 && (fds[1].revents & (POLLERR | POLLHUP)) && !(fds[1].revents & POLLIN)) {
            // Cannot happen while the kept slave is open; never spin on it.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            lock.lock();
        }
        if (!outgoing.isEmpty() && master >= 0) {
            const ssize_t n = ::write(master, outgoing.constData(), size_t(outgoing.size()));
            if (n > 0) {
                outgoing.remove(0, n);
                unreadByProgram = true;
                lastWritten = Clock::now();
            }
        }
    }
}

VirtualReader::VirtualReader(qint32 baud) : d(std::make_unique<Private>())
{
    d->baud = baud;
    d->master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (d->master < 0)
        return;
    const char *name = nullptr;
    if (::grantpt(d->master) != 0 || ::unlockpt(d->master) != 0 ||
        (name = ::ptsname(d->master)) == nullptr) {
        d->closePty();
        return;
    }
    d->path = QString::fromLocal8Bit(name);
    d->slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (d->slave < 0 || ::tcgetattr(d->slave, &tio) != 0) {
        d->closePty();
        return;
    }
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, IdleSpeed);
    ::tcsetattr(d->slave, TCSANOW, &tio);
    // After our own open: only programs' opens count. Without inotify a killed program's
    // exclusive mode stays until the reader ends, as before.
    d->notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (d->notify >= 0 && ::inotify_add_watch(d->notify, name, IN_OPEN | IN_CLOSE) < 0) {
        ::close(d->notify);
        d->notify = -1;
    }
    ::fcntl(d->master, F_SETFL, ::fcntl(d->master, F_GETFL) | O_NONBLOCK);
    d->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->wake < 0) {
        d->closePty();
        return;
    }
    d->vanished = false;
    d->worker = std::thread([p = d.get()] { p->run(); });
}

VirtualReader::~VirtualReader()
{
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
        d->poke();
    }
    if (d->worker.joinable())
        d->worker.join();
    d->closePty();
    if (d->wake >= 0)
        ::close(d->wake);
}

bool VirtualReader::isValid() const
{
    std::lock_guard lock(d->mutex);
    return d->worker.joinable() && !d->vanished;
}

QString VirtualReader::devicePath() const
{
    std::lock_guard lock(d->mutex);
    return d->path;
}

void VirtualReader::setBaud(qint32 baud)
{
    std::lock_guard lock(d->mutex);
    d->baud = baud;
}

qint32 VirtualReader::baud() const
{
    std::lock_guard lock(d->mutex);
    return d->baud;
}

qint32 VirtualReader::lineSpeed() const
{
    std::lock_guard lock(d->mutex);
    return d->speedLocked();
}

void VirtualReader::setIdAnswer(const QByteArray &answer)
{
    std::lock_guard lock(d->mutex);
    d->idAnswer = answer;
}

QByteArray VirtualReader::idAnswer() const
{
    std::lock_guard lock(d->mutex);
    return d->idAnswer;
}

void VirtualReader::setBehaviour(Behaviour b)
{
    std::lock_guard lock(d->mutex);
    d->behaviour = b;
    if (b == Behaviour::Stream)
        d->nextLine = Clock::now();
    if (b == Behaviour::TokenWaiting && !d->tokenPlaced && !d->vanished) {
        d->tokenPlaced = true;
        d->leaveInLine(d->tokenLocked());
    }
    d->poke();
}

VirtualReader::Behaviour VirtualReader::behaviour() const
{
    std::lock_guard lock(d->mutex);
    return d->behaviour;
}

void VirtualReader::setAckDelayMs(int ms)
{
    std::lock_guard lock(d->mutex);
    d->ackDelayMs = qMax(0, ms);
}

int VirtualReader::ackDelayMs() const
{
    std::lock_guard lock(d->mutex);
    return d->ackDelayMs;
}

void VirtualReader::send(const QByteArray &bytes)
{
    std::lock_guard lock(d->mutex);
    if (d->vanished || bytes.isEmpty())
        return;
    d->queue(bytes);
    d->log(QStringLiteral("sent %1").arg(hex(bytes)));
    d->poke();
}

QByteArray VirtualReader::tokenBytes() const
{
    std::lock_guard lock(d->mutex);
    const QByteArray &config = d->lastConfiguration;
    const QByteArray digits = d->tokenNumber.toHex().toUpper();
    if (config.size() != ConfigLength)
        return digits + "\r\n";
    const int from = qBound(0, int(quint8(config.at(8))), 15);
    const int count = qBound(1, int(quint8(config.at(9))), 16);
    static const QByteArray delimiters[] = {"\r\n", "\r", "\n", "\t"};
    const int delimiter = quint8(config.at(7));
    return block(config, 10) + digits.mid(from, count) + block(config, 18) +
           (delimiter < 4 ? delimiters[delimiter] : QByteArray());
}

void VirtualReader::sendToken()
{
    const QByteArray bytes = tokenBytes();
    std::lock_guard lock(d->mutex);
    d->sendRead(QStringLiteral("token read"), bytes);
}

void VirtualReader::sendRemoval()
{
    std::lock_guard lock(d->mutex);
    if (d->lastConfiguration.size() == ConfigLength)
        d->sendRead(QStringLiteral("token removed"), block(d->lastConfiguration, 26));
}

void VirtualReader::setTokenNumber(const QByteArray &eightBytes)
{
    std::lock_guard lock(d->mutex);
    d->tokenNumber = eightBytes.left(8);
}

QByteArray VirtualReader::tokenNumber() const
{
    std::lock_guard lock(d->mutex);
    return d->tokenNumber;
}

void VirtualReader::vanish()
{
    std::unique_lock lock(d->mutex);
    if (!d->worker.joinable() || d->vanished)
        return;
    d->vanishRequested = true;
    d->poke();
    d->changed.wait(lock, [this] { return d->vanished; });
}

bool VirtualReader::isVanished() const
{
    std::lock_guard lock(d->mutex);
    return d->vanished;
}

bool VirtualReader::linkAt(const QString &path)
{
    std::lock_guard lock(d->mutex);
    if (d->vanished || d->path.isEmpty())
        return false;
    const QString link = QFileInfo(path).absoluteFilePath();
    const QFileInfo existing(link);
    if (existing.isSymLink())
        QFile::remove(link); // a stale link of an earlier reader
    else if (existing.exists())
        return false;
    if (!QFile::link(d->path, link))
        return false;
    d->removeLink();
    d->link = link;
    return true;
}

QString VirtualReader::linkPath() const
{
    std::lock_guard lock(d->mutex);
    return d->link;
}

QList<VirtualReader::Chunk> VirtualReader::received() const
{
    std::lock_guard lock(d->mutex);
    return d->chunks;
}

QByteArray VirtualReader::receivedBytes() const
{
    std::lock_guard lock(d->mutex);
    return d->all;
}

void VirtualReader::clearReceived()
{
    std::lock_guard lock(d->mutex);
    d->chunks.clear();
    d->all.clear();
}

bool VirtualReader::waitForReceived(qsizetype totalBytes, int timeoutMs)
{
    std::unique_lock lock(d->mutex);
    return d->changed.wait_for(lock, std::chrono::milliseconds(qMax(0, timeoutMs)),
                               [&] { return d->all.size() >= totalBytes; });
}

int VirtualReader::identifyCount() const
{
    std::lock_guard lock(d->mutex);
    return d->identifyCount;
}

QByteArray VirtualReader::lastConfiguration() const
{
    std::lock_guard lock(d->mutex);
    return d->lastConfiguration;
}

int VirtualReader::configurationCount() const
{
    std::lock_guard lock(d->mutex);
    return d->configurationCount;
}

qint32 VirtualReader::baudForCode(int code)
{
    return code >= 0 && code < int(std::size(BaudTable)) ? BaudTable[code] : 0;
}

QString VirtualReader::behaviourName(Behaviour b)
{
    switch (b) {
    case Behaviour::Normal:
        return QStringLiteral("normal");
    case Behaviour::Silent:
        return QStringLiteral("silent");
    case Behaviour::NoAck:
        return QStringLiteral("noack");
    case Behaviour::LateAck:
        return QStringLiteral("lateack");
    case Behaviour::Unacked:
        return QStringLiteral("unacked");
    case Behaviour::Noise:
        return QStringLiteral("noise");
    case Behaviour::Stream:
        return QStringLiteral("stream");
    case Behaviour::AnyRate:
        return QStringLiteral("anyrate");
    case Behaviour::TokenWaiting:
        return QStringLiteral("tokenwaiting");
    }
    return QString();
}

bool VirtualReader::parseBehaviour(const QString &name, Behaviour *out)
{
    for (Behaviour b : {Behaviour::Normal, Behaviour::Silent, Behaviour::NoAck, Behaviour::LateAck,
                        Behaviour::Unacked, Behaviour::Noise, Behaviour::Stream, Behaviour::AnyRate,
                        Behaviour::TokenWaiting}) {
        if (name.compare(behaviourName(b), Qt::CaseInsensitive) == 0) {
            if (out)
                *out = b;
            return true;
        }
    }
    return false;
}

void VirtualReader::setLogger(std::function<void(const QString &line)> logger)
{
    std::lock_guard lock(d->mutex);
    d->logger = std::move(logger);
}
