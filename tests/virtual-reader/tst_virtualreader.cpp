// The virtual reader driven through the real serial layer on its pseudo-terminal.
#include "VirtualReader.h"
#include "comm/MSComm.h"
#include "comm/Module1.h"
#include "support/ComPorts.h"
#include "support/Sanitizers.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <thread>

namespace {

using Behaviour = VirtualReader::Behaviour;

// The length is given because the second byte is zero: without it the literal would end there and
// leave a request of one byte.
const QByteArray IdSearch("\x1B\x00\x0D", 3);
const QByteArray IdManual("\x1B\x01\x0D", 3);
const QByteArray Ack(1, char(0xAA));

// Baud 38400 (code 07), lock off, delimiter <CR>, form character 2, 8 characters, prefix "AB",
// postfix "Z", on-remove "R".
QByteArray configuration(int baudCode = 7)
{
    // 34 bytes, a number the tests below count on: ten of opening and settings, then three slots
    // of eight. A slot starts with its character count and is filled up with ff, so 02 41 42 ff ff
    // ff ff ff holds the two characters "AB".
    QByteArray bytes = QByteArray::fromHex("1b 1d 00 10 1d 07 00 01 02 08"
                                           "02 41 42 ff ff ff ff ff"
                                           "01 5a ff ff ff ff ff ff"
                                           "01 52 ff ff ff ff ff ff");
    // The sixth byte is the baud code, the one setting the tests vary: 7 moves the reader to
    // 38400, 0 keeps it at 9600, and 0x0A is a code it refuses.
    bytes[5] = char(baudCode);
    return bytes;
}

// User and system time of the whole process, its threads included. A single value says little; the
// difference between two calls shows whether something was spinning in between.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Collects what the port receives until it has want bytes or timeoutMs pass.
QByteArray collect(MSComm &port, qsizetype want, int timeoutMs)
{
    // The result may be shorter than want, when the time runs out, and also longer, since whatever
    // Input hands over is appended whole. Comparing it exactly therefore also catches surplus
    // bytes that came along.
    QByteArray got;
    const QDeadlineTimer deadline(timeoutMs);
    while (got.size() < want && !deadline.hasExpired()) {
        // The buffer is looked at before waiting, so bytes that are already there are taken at
        // once. A wait that brings nothing goes back to the loop's check of the deadline, and what
        // was collected so far is kept.
        if (port.InBufferCount() == 0 && !port.waitForInput(int(deadline.remainingTime())))
            continue;
        got += port.Input().toByteArray();
    }
    return got;
}

} // namespace

// Puts an MSComm port on one side of a pseudo-terminal and a VirtualReader on the other, and
// checks both: the bytes the port collects, and the reader's counters and record of what it heard.
// init makes a new reader and maps COM1 to it, openAt opens that port at a chosen speed, and
// cleanup takes both away. Tests that run the separate programs map COM1 anew or pass the device
// in the environment. Where nothing should arrive, a test has to wait out a short timeout, so
// those waits are kept small.
class TestVirtualReader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identificationOnlyAtOwnSpeed_data();
    void identificationOnlyAtOwnSpeed();
    void speedChangedWhileOpenIsSeen();
    void configurationMovesTheReader();
    void acknowledgement_data();
    void acknowledgement();
    void noise();
    void stream();
    void anyRate();
    void tokenWaiting();
    void framing_data();
    void framing();
    void sendReachesInput();
    void closedPortGetsNothing();
    void tokenAtWrongSpeedIsNoise();
    void tokenShapedByConfiguration();
    void vanishWhileOpen();
    void vanishDuringBlockingWait();
    void linkGoesWithTheReader();
    void destructionWithWorkPending();
    void program();
    void behavioursDocumented();
    void killedProgramLeavesThePortFree();

private:
    bool openAt(MSComm &port, qint32 baud);
    // Made anew by init for each data row, so counters, speed and behaviour start from the
    // defaults. A test may reset it early, as destructionWithWorkPending does; the reset in
    // cleanup then finds it null and does nothing.
    std::unique_ptr<VirtualReader> reader;
    MappedPorts m_ports;
};

void TestVirtualReader::init()
{
    reader = std::make_unique<VirtualReader>();
    QVERIFY(reader->isValid());
    QVERIFY(QFileInfo::exists(reader->devicePath()));
    mapPorts({{1, reader->devicePath()}});
}

void TestVirtualReader::cleanup()
{
    reader.reset();
    unmapPorts();
}

bool TestVirtualReader::openAt(MSComm &port, qint32 baud)
{
    // Closing first lets a test call this again to move an open port to another speed. The
    // settings are made before the port opens, and the chain stops at the first step that is
    // refused.
    port.setPortOpen(false);
    return port.setCommPort(1) && port.setSettings(QStringLiteral("%1,n,8,1").arg(baud)) &&
           port.setInputMode(1) && port.setPortOpen(true);
}

void TestVirtualReader::identificationOnlyAtOwnSpeed_data()
{
    QTest::addColumn<qint32>("readerBaud");
    QTest::addColumn<qint32>("portBaud");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("answered");
    QTest::newRow("search request, same speed") << 9600 << 9600 << IdSearch << true;
    QTest::newRow("manual request, same speed") << 9600 << 9600 << IdManual << true;
    QTest::newRow("fast reader, same speed") << 115200 << 115200 << IdManual << true;
    QTest::newRow("slow reader, same speed") << 300 << 300 << IdSearch << true;
    // At unequal speeds the request reaches the reader as noise, so no answer comes, whichever
    // side is the faster.
    QTest::newRow("port faster") << 9600 << 19200 << IdSearch << false;
    QTest::newRow("port slower") << 57600 << 9600 << IdManual << false;
}

void TestVirtualReader::identificationOnlyAtOwnSpeed()
{
    QFETCH(qint32, readerBaud);
    QFETCH(qint32, portBaud);
    QFETCH(QByteArray, request);
    QFETCH(bool, answered);
    reader->setBaud(readerBaud);
    reader->setIdAnswer("QK4710 V9.9\r\n");
    MSComm port;
    QVERIFY2(openAt(port, portBaud), qPrintable(port.errorDescription()));
    // The speed the reader sees on the line is the one the port has set, not the reader's own.
    QCOMPARE(reader->lineSpeed(), portBaud);

    QVERIFY(port.Output(request));
    // The text to wait for follows the request's second byte: "0" for the search request, "1" for
    // the manual one.
    const QString marker = request.at(1) == '\x00' ? QStringLiteral("0") : QStringLiteral("1");
    // An unanswered row always waits its timeout out, hence 400 ms there; for an answered row the
    // 3000 ms are just an upper limit.
    const std::optional<QString> reply = Module1::WaitReply(port, marker, answered ? 3000 : 400);
    QVERIFY(reply.has_value());
    // WaitReply gives the answer back without its leading "QK": "QK4710 V9.9" arrives as "4710
    // V9.9". Silence is an empty string here, not a missing value.
    QCOMPARE(*reply, answered ? QStringLiteral("4710 V9.9\r\n") : QString());
    QCOMPARE(reader->identifyCount(), answered ? 1 : 0);

    // Everything heard is recorded with the speed in force, noise included.
    QVERIFY(reader->waitForReceived(request.size(), 2000));
    QCOMPARE(reader->receivedBytes(), request);
    const QList<VirtualReader::Chunk> chunks = reader->received();
    // The loop below would pass without checking anything if the list were empty. It may hold
    // several chunks, as a request can arrive in pieces.
    QVERIFY(!chunks.isEmpty());
    for (const VirtualReader::Chunk &chunk : chunks)
        QCOMPARE(chunk.lineSpeed, portBaud);
}

void TestVirtualReader::speedChangedWhileOpenIsSeen()
{
    MSComm port;
    QVERIFY(openAt(port, 4800));
    QCOMPARE(reader->lineSpeed(), 4800);
    // The new settings must reach the line while the port stays open; the reader, at 9600, then
    // understands a request it would have taken for noise at 4800.
    QVERIFY(port.setSettings(QStringLiteral("9600,n,8,1")));
    QCOMPARE(reader->lineSpeed(), 9600);
    QVERIFY(port.Output(IdSearch));
    QCOMPARE(collect(port, 13, 3000), QByteArray("QK4710 V1.3\r\n"));
}

void TestVirtualReader::configurationMovesTheReader()
{
    MSComm port;
    QVERIFY(openAt(port, 9600));
    const QByteArray command = configuration(7);
    for (char byte : command) // as Write sends it: one byte per Output
        QVERIFY(port.Output(QByteArray(1, byte)));
    // The AA is still collected at 9600, the speed the command came in at, although the reader is
    // at 38400 afterwards.
    QCOMPARE(collect(port, 1, 3000), Ack);
    QCOMPARE(reader->configurationCount(), 1);
    QCOMPARE(reader->lastConfiguration(), command);
    QCOMPARE(reader->baud(), 38400);

    // The old speed hears nothing any more, the new one is answered.
    QVERIFY(port.Output(IdSearch));
    QCOMPARE(collect(port, 1, 400), QByteArray());
    QVERIFY(openAt(port, 38400));
    QVERIFY(port.Output(IdSearch));
    QCOMPARE(collect(port, 13, 3000), QByteArray("QK4710 V1.3\r\n"));
    // Two requests were sent since the change, but the one at the old speed was not recognised and
    // so is not counted.
    QCOMPARE(reader->identifyCount(), 1);
    const QList<VirtualReader::Chunk> chunks = reader->received();
    QCOMPARE(chunks.last().lineSpeed, 38400);
}

void TestVirtualReader::acknowledgement_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("acked");
    QTest::addColumn<qint32>("baudAfter");
    QTest::newRow("normal") << Behaviour::Normal << true << true << 38400;
    QTest::newRow("late") << Behaviour::LateAck << true << true << 38400;
    // These two rows differ in what the missing AA hides: with NoAck the configuration is counted
    // but the reader stays at 9600, with Unacked it has moved to 38400.
    QTest::newRow("no ack") << Behaviour::NoAck << true << false << 9600;
    QTest::newRow("unacknowledged") << Behaviour::Unacked << true << false << 38400;
    QTest::newRow("silent") << Behaviour::Silent << false << false << 9600;
}

void TestVirtualReader::acknowledgement()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(bool, taken);
    QFETCH(bool, acked);
    QFETCH(qint32, baudAfter);
    reader->setBehaviour(behaviour);
    // 700 ms lies beyond the first wait of 300 ms and well within the second of 3000 ms, so the
    // late AA falls between them. The normal row has the same delay set and must answer promptly
    // all the same.
    reader->setAckDelayMs(700);
    MSComm port;
    QVERIFY(openAt(port, 9600));
    QVERIFY(port.Output(configuration(7)));

    // Within the 300 ms that Write waits, only the prompt reader answers.
    const QByteArray prompt = collect(port, 1, 300);
    QCOMPARE(prompt, behaviour == Behaviour::Normal ? Ack : QByteArray());
    // Waits on only if nothing has come yet. Where no AA is expected, 300 + 900 ms also cover the
    // 700 ms delay, so an AA that was merely late would be caught.
    const QByteArray all = prompt.isEmpty() ? collect(port, 1, acked ? 3000 : 900) : prompt;
    QCOMPARE(all, acked ? Ack : QByteArray());
    QCOMPARE(reader->configurationCount(), taken ? 1 : 0);
    QCOMPARE(reader->lastConfiguration(), taken ? configuration(7) : QByteArray());
    QCOMPARE(reader->baud(), baudAfter);

    // Identification follows the speed the reader is at (silent answers nothing at all).
    QVERIFY(openAt(port, baudAfter));
    QVERIFY(port.Output(IdManual));
    const bool answers = behaviour != Behaviour::Silent;
    QCOMPARE(collect(port, 13, answers ? 3000 : 400),
             answers ? QByteArray("QK4710 V1.3\r\n") : QByteArray());
}

void TestVirtualReader::noise()
{
    reader->setBehaviour(Behaviour::Noise);
    MSComm port;
    QVERIFY(openAt(port, 9600));
    QList<QByteArray> answers;
    for (const QByteArray &request : {IdSearch, IdSearch, configuration(7)}) {
        QVERIFY(port.Output(request));
        answers << collect(port, 8, 3000);
        QCOMPARE(answers.last().size(), 8);
        QVERIFY(answers.last().contains('0'));
        // Greater than zero covers two things: indexOf gives -1 if there is no AA at all, and 0 if
        // it comes first.
        QVERIFY(answers.last().indexOf(Ack) > 0); // an AA, never the first byte
    }
    // The first two requests are the same, yet their answers must differ: the noise is not a fixed
    // string.
    QVERIFY(answers[0] != answers[1]);
    QCOMPARE(reader->configurationCount(), 0);
    QCOMPARE(reader->baud(), 9600);
}

void TestVirtualReader::stream()
{
    // Lines of its own, ten a second, each different, whether asked or not; at another speed
    // they arrive as noise.
    reader->setBehaviour(Behaviour::Stream);
    MSComm port;
    QVERIFY(openAt(port, 9600));
    QElapsedTimer clock;
    clock.start();
    QByteArray got;
    // Stops at the fourth line end or after five seconds, so a reader that sends nothing fails the
    // test instead of hanging it.
    while (got.count('\n') < 4 && clock.elapsed() < 5000) {
        if (port.waitForInput(1000))
            got += port.Input().toByteArray();
    }
    // Four line ends split the text into at least five pieces; the first four are whole lines and
    // the rest, perhaps a line just begun, is dropped. With only three line ends the fourth piece
    // would be incomplete and fail the check for "\r".
    const QList<QByteArray> lines = got.split('\n').mid(0, 4);
    QCOMPARE(lines.size(), 4);
    // Four lines have three gaps between them, 300 ms in all; 250 leaves some room for timing.
    QVERIFY(clock.elapsed() >= 250); // four lines, 100 ms apart
    for (const QByteArray &line : lines) {
        QVERIFY2(line.startsWith("$GPGGA,") && line.endsWith("\r") && line.contains('0'), line);
        QCOMPARE(lines.count(line), 1);
    }
    QVERIFY(port.Output(IdSearch));
    QVERIFY(port.Output(configuration(7)));
    // Waiting for all 37 bytes, 3 of the request and 34 of the configuration, makes the zero
    // counts below mean that the reader heard both and acted on neither.
    QVERIFY(reader->waitForReceived(IdSearch.size() + 34, 2000));
    QCOMPARE(reader->identifyCount(), 0);
    QCOMPARE(reader->configurationCount(), 0);

    QVERIFY(openAt(port, 1200));
    QByteArray noise;
    while (noise.size() < 10 && port.waitForInput(1000))
        noise += port.Input().toByteArray();
    QVERIFY(noise.size() >= 10);
    for (char c : std::as_const(noise))
        QVERIFY(quint8(c) >= 0x80);
}

void TestVirtualReader::anyRate()
{
    // A device that ignores the line speed: it answers at whatever the program sets, takes the
    // configuration without AA and answers as before.
    reader->setBehaviour(Behaviour::AnyRate);
    MSComm port;
    for (const qint32 baud : {9600, 19200, 300}) {
        QVERIFY(openAt(port, baud));
        QVERIFY(port.Output(IdSearch));
        QCOMPARE(collect(port, 13, 3000), QByteArray("QK4710 V1.3\r\n"));
    }
    QVERIFY(port.Output(configuration(6)));
    // Three requests of 3 bytes and the configuration's 34 make 43. The counter is polled in the
    // next line, as it may follow the last byte a little later.
    QVERIFY(reader->waitForReceived(3 * IdSearch.size() + 34, 2000));
    QTRY_COMPARE(reader->configurationCount(), 1);
    QCOMPARE(collect(port, 1, 500), QByteArray()); // no AA
    QVERIFY(port.Output(IdSearch));
    // The port is still at 300 baud, where the loop left it, and the configuration has not changed
    // that the reader answers there.
    QCOMPARE(collect(port, 13, 3000), QByteArray("QK4710 V1.3\r\n"));
}

void TestVirtualReader::tokenWaiting()
{
    // The token read waits in the line for the first open; a reader otherwise.
    reader->setBehaviour(Behaviour::TokenWaiting);
    const QByteArray token = reader->tokenBytes();
    // A plain open shows what waits in the line before the serial layer has touched it. O_NOCTTY
    // keeps the terminal from becoming the test's controlling one.
    const int fd = ::open(QFile::encodeName(reader->devicePath()).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    QByteArray waiting(64, '\0');
    int waitingCount = 0;
    // FIONREAD tells how many bytes are waiting without taking them, so this can be repeated until
    // the whole token is there and one read gets it all.
    QTRY_VERIFY(::ioctl(fd, FIONREAD, &waitingCount) == 0 && waitingCount == token.size());
    const ssize_t n = ::read(fd, waiting.data(), size_t(waiting.size()));
    ::close(fd);
    QCOMPARE(waiting.left(int(n)), token);
    MSComm port;
    QVERIFY(openAt(port, 9600));
    QVERIFY(port.Output(IdSearch));
    // Exactly the 13 bytes of the answer: a token sent again for this second open would stand
    // before them and fail the comparison.
    QCOMPARE(collect(port, 13, 3000), QByteArray("QK4710 V1.3\r\n"));
    QVERIFY(port.Output(configuration(7)));
    QCOMPARE(collect(port, 1, 3000), Ack);
}

void TestVirtualReader::framing_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<int>("ids");
    QTest::addColumn<int>("configurations");
    const QByteArray config = configuration(6);
    // The first 1B is followed by another 1B, not by a request's second byte; the reader has to
    // begin again at the second one to find 1B 00 0D.
    QTest::newRow("noise before a request")
        << QList<QByteArray>{QByteArray("\xFF\x00\x1B\x1B\x00\x0D", 6)} << 1 << 0;
    // The third byte should be 0D but is a new 1B. The request begun is dropped without losing
    // that byte, so 1B 01 0D is still answered, once.
    QTest::newRow("broken request, then a whole one")
        << QList<QByteArray>{QByteArray("\x1B\x00\x1B\x01\x0D", 5)} << 1 << 0;
    QTest::newRow("request and configuration in one write")
        << QList<QByteArray>{IdSearch + config} << 1 << 1;
    // Pieces of 3, 20 and 11 bytes make up the 34; the reader has to keep a partial command
    // between reads.
    QTest::newRow("configuration split over writes")
        << QList<QByteArray>{config.left(3), config.mid(3, 20), config.mid(23)} << 0 << 1;
    QTest::newRow("two requests back to back") << QList<QByteArray>{IdSearch + IdManual} << 2 << 0;
    QTest::newRow("unknown baud code refused") << QList<QByteArray>{configuration(0x0A)} << 0 << 0;
    // The fourth byte is 11 where a configuration has 10.
    QTest::newRow("wrong opening")
        << QList<QByteArray>{QByteArray("\x1B\x1D\x00\x11\x1D", 5)} << 0 << 0;
}

void TestVirtualReader::framing()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(int, ids);
    QFETCH(int, configurations);
    MSComm port;
    QVERIFY(openAt(port, 9600));
    qsizetype total = 0;
    for (const QByteArray &bytes : writes) {
        QVERIFY(port.Output(bytes));
        total += bytes.size();
    }
    QVERIFY(reader->waitForReceived(total, 3000));
    // Answers come in the order of the requests. The one row that has both kinds sends the
    // identification first, so the AA stands last.
    const QByteArray expected =
        QByteArray("QK4710 V1.3\r\n").repeated(ids) + Ack.repeated(configurations);
    // For rows that expect nothing, this asks for zero bytes and returns at once; the 200 ms wait
    // after it is what checks them.
    QCOMPARE(collect(port, expected.size(), 3000), expected);
    QCOMPARE(collect(port, 1, 200), QByteArray()); // and nothing more
    QCOMPARE(reader->identifyCount(), ids);
    QCOMPARE(reader->configurationCount(), configurations);
}

void TestVirtualReader::sendReachesInput()
{
    MSComm port;
    QVERIFY(openAt(port, 9600));
    // The spy is set up before the reader sends, so the event cannot be missed; the wait below
    // runs the event loop that delivers it.
    QSignalSpy onComm(&port, &MSComm::OnComm);
    const QByteArray bytes("\x00\x01\xAA\xFFtext\r\n", 9);
    reader->send(bytes);
    QVERIFY(onComm.wait(3000));
    QCOMPARE(collect(port, bytes.size(), 3000), bytes);
}

void TestVirtualReader::closedPortGetsNothing()
{
    QCOMPARE(reader->lineSpeed(), 0); // no program has the port open
    reader->send("lost while closed");
    MSComm port;
    QVERIFY(openAt(port, 9600));
    reader->send("left unread");
    QThread::msleep(300); // no event loop: the bytes stay in the device, unread
    port.setPortOpen(false);
    QCOMPARE(reader->lineSpeed(), 0);
    QTest::qWait(600);
    QVERIFY(openAt(port, 9600));
    reader->send("fresh");
    // An exact match shows that neither earlier text came through: the one sent while the port was
    // closed, nor the one left unread when it closed.
    QCOMPARE(collect(port, 5, 3000), QByteArray("fresh"));
    QCOMPARE(collect(port, 1, 200), QByteArray());
}

void TestVirtualReader::tokenAtWrongSpeedIsNoise()
{
    MSComm port;
    QVERIFY(openAt(port, 19200));
    reader->sendToken();
    // The port is at 19200 and the reader at its default of 9600. The noise is as long as the
    // token would be: 16 digits, CR and LF.
    const QByteArray noise = collect(port, 18, 3000);
    QCOMPARE(noise.size(), 18);
    for (char c : noise)
        QVERIFY2(quint8(c) >= 0x80, noise.toHex().constData()); // nothing a search could match
}

void TestVirtualReader::tokenShapedByConfiguration()
{
    reader->setTokenNumber(QByteArray::fromHex("0123456789ABCDEF"));
    MSComm port;
    QVERIFY(openAt(port, 9600));
    // Without a configuration: all 16 digits and CR LF.
    QCOMPARE(reader->tokenBytes(), QByteArray("0123456789ABCDEF\r\n"));
    reader->sendToken();
    QCOMPARE(collect(port, 18, 3000), QByteArray("0123456789ABCDEF\r\n"));

    QVERIFY(port.Output(configuration(0))); // stays at 9600
    QCOMPARE(collect(port, 1, 3000), Ack);
    // Prefix "AB", 8 digits from the third, postfix "Z", delimiter <CR>.
    const QByteArray token("AB23456789Z\r");
    // Form character 2 skips the first two digits of 0123456789ABCDEF, and the next eight are
    // 23456789. With "AB" before them, "Z" and the delimiter after them, that makes twelve bytes.
    QCOMPARE(reader->tokenBytes(), token);
    reader->sendToken();
    QCOMPARE(collect(port, token.size(), 3000), token);
    reader->sendRemoval();
    QCOMPARE(collect(port, 1, 3000), QByteArray("R"));
}

void TestVirtualReader::vanishWhileOpen()
{
    MSComm port;
    QVERIFY(openAt(port, 9600));
    // Set up before the reader vanishes. The signal has to come exactly once, and the port has to
    // close itself.
    QSignalSpy lost(&port, &MSComm::deviceLost);
    reader->vanish();
    QVERIFY(reader->isVanished());
    QVERIFY(!reader->isValid());
    QVERIFY(lost.wait(3000));
    QCOMPARE(lost.count(), 1);
    QVERIFY(!port.PortOpen());

    // No spinning afterwards: the event loop idles.
    const double before = cpuSeconds();
    QTest::qWait(600);
    // A hung-up terminal keeps reporting itself as ready, so a port that still watched it would
    // use up most of these 600 ms. Half of that time is the limit.
    QVERIFY2(cpuSeconds() - before < 0.3, "the lost port keeps the process busy");
    QCOMPARE(lost.count(), 1);

    // Sending to a vanished reader is a no-op. The old path is not opened again: its pty number
    // may already serve another process's pty.
    reader->send("late");
}

void TestVirtualReader::linkGoesWithTheReader()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("com1"));
    QVERIFY(QFile::link(QStringLiteral("/nonexistent/pts"), link)); // stale, from a killed run
    auto first = std::make_unique<VirtualReader>();
    // linkAt has to replace the dangling link made above, as its target no longer exists.
    QVERIFY(first->linkAt(link));
    QCOMPARE(QFileInfo(link).symLinkTarget(), first->devicePath());
    QCOMPARE(first->linkPath(), link);
    first->vanish(); // unplugged: the name goes with the device
    // isSymLink looks at the link itself. A check for existence would follow it, and a link left
    // dangling would seem to be gone.
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(!first->linkAt(link));

    auto second = std::make_unique<VirtualReader>();
    QVERIFY(second->linkAt(link));
    // The name now points to the second reader, so the first one must not remove it merely because
    // it once had a link there.
    first.reset(); // the old reader going later leaves the new one's link alone
    QCOMPARE(QFileInfo(link).symLinkTarget(), second->devicePath());
    second.reset();
    QVERIFY(!QFileInfo(link).isSymLink());

    const QString file = dir.filePath(QStringLiteral("file"));
    QFile plain(file);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    VirtualReader third;
    QVERIFY(!third.linkAt(file)); // not a link: left alone
    QVERIFY(QFileInfo(file).isFile());
}

void TestVirtualReader::vanishDuringBlockingWait()
{
    reader->setBehaviour(Behaviour::Silent);
    MSComm port;
    QVERIFY(openAt(port, 9600));
    QSignalSpy lost(&port, &MSComm::deviceLost);
    // The main thread is blocked inside WaitReply, so the unplugging has to come from another
    // thread, 200 ms after it starts.
    std::thread unplug([&] {
        QThread::msleep(200);
        reader->vanish();
    });
    QElapsedTimer timer;
    timer.start();
    const std::optional<QString> reply = Module1::WaitReply(port, QStringLiteral("0"), 20000);
    // Joined before any check: a failing QVERIFY returns from the function, and destroying a
    // thread that is not joined ends the program.
    unplug.join();
    // The wait could last 20 seconds; ending in less than 10 shows that the loss cut it short and
    // not the timeout.
    QVERIFY2(timer.elapsed() < 10000, "the wait did not notice the lost device");
    QVERIFY(!reply.has_value() || reply->isEmpty());
    // The signal may need the event loop, which did not have to run during the wait, so it is
    // polled for here.
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 3000);
    QVERIFY(!port.PortOpen());
}

void TestVirtualReader::destructionWithWorkPending()
{
    reader->setBehaviour(Behaviour::LateAck);
    reader->setAckDelayMs(60000);
    MSComm port;
    QVERIFY(openAt(port, 9600));
    QVERIFY(port.Output(configuration(7)));
    // All 34 bytes are in, so the AA is pending, 60 seconds away, when the reader is destroyed.
    // The destructor may wait neither for it nor for the 8192 bytes to be read.
    QVERIFY(reader->waitForReceived(34, 3000));
    reader->send(QByteArray(8192, 'x')); // more than the program reads
    QElapsedTimer timer;
    timer.start();
    reader.reset();
    QVERIFY2(timer.elapsed() < 5000, "the reader's destructor hung");
    QTRY_VERIFY_WITH_TIMEOUT(!port.PortOpen(), 3000);
}

void TestVirtualReader::program()
{
    QK_SKIP_PROCESSES_UNDER_TSAN();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("ttyQK"));
    QProcess process;
    process.start(QStringLiteral(QK4710_VIRTUAL_READER),
                  {QStringLiteral("--baud"), QStringLiteral("19200"), QStringLiteral("--link"),
                   link, QStringLiteral("--answer"), QStringLiteral("QK4710 V2.0"),
                   QStringLiteral("--tokens"), QStringLiteral("0.2")});
    QVERIFY(process.waitForStarted(5000));
    QByteArray out;
    // Output can arrive in pieces, so each try adds what is new to out and searches the whole of
    // it.
    QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()).contains("QK4710_COM1="),
                             5000);
    QVERIFY2(out.contains("QK4710_COM1=" + link.toLocal8Bit() + '\n'), out.constData());
    QVERIFY(QFileInfo(link).isSymLink());

    // COM1 now leads to the separate program's link instead of the reader that init made.
    mapPorts({{1, link}});
    MSComm port;
    QVERIFY2(openAt(port, 19200), qPrintable(port.errorDescription()));
    QVERIFY(port.Output(IdSearch));
    const std::optional<QString> reply = Module1::WaitReply(port, QStringLiteral("0"), 3000);
    QVERIFY(reply.has_value());
    // Only the beginning is compared, as a token read may follow the answer within the same reply.
    QVERIFY2(reply->startsWith(QStringLiteral("4710 V2.0\r\n")), qPrintable(*reply));
    // Token reads keep coming, in the default shape (16 hex digits and CR LF).
    const QByteArray tokens = collect(port, 40, 5000);
    // A token takes 18 bytes, so 40 bytes of them contain a whole one wherever the collecting
    // began.
    QVERIFY2(QRegularExpression(QStringLiteral("[0-9A-F]{16}\r\n"))
                 .match(QString::fromLatin1(tokens))
                 .hasMatch(),
             tokens.constData());
    port.setPortOpen(false);

    process.terminate(); // SIGTERM
    QVERIFY(process.waitForFinished(5000));
    // NormalExit with code 0 means that the program handled SIGTERM and ended by itself; only then
    // can it have removed its link, which is checked next.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
    out += process.readAllStandardOutput();
    QVERIFY2(out.contains("heard 1B 00 0D at 19200 baud"), out.constData());
    QVERIFY2(out.contains("answered QK4710 V2.0"), out.constData());
}

// Every behaviour the program takes is told where newcomers look: the README's list, the tool's
// own README and its manual page.
void TestVirtualReader::behavioursDocumented()
{
    QK_SKIP_PROCESSES_UNDER_TSAN();
    QProcess process;
    // A name the program does not know makes it list those it does, so the names checked below
    // come from the program and not from a copy kept here.
    process.start(QStringLiteral(QK4710_VIRTUAL_READER),
                  {QStringLiteral("--behaviour"), QStringLiteral("no-such-behaviour")});
    QVERIFY(process.waitForFinished(5000));
    QVERIFY(process.exitCode() != 0);
    // "--behaviour must be normal, silent, ... or noise"
    const QString error = QString::fromLocal8Bit(process.readAllStandardError());
    const QRegularExpressionMatch list =
        QRegularExpression(QStringLiteral("--behaviour must be ([a-z, ]+) or ([a-z]+)"))
            .match(error);
    QVERIFY2(list.hasMatch(), qPrintable(error));
    // The first group holds the names separated by commas, the second the one after "or"; together
    // they are the full list.
    const QStringList names = list.captured(1).split(QStringLiteral(", ")) << list.captured(2);
    QVERIFY(names.contains(QStringLiteral("lateack")));

    // A file that cannot be opened gives an empty text, which the check below turns into a
    // failure.
    const auto text = [](const QString &path) {
        QFile f(QStringLiteral(QK4710_SOURCE_DIR "/") + path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString readme = text(QStringLiteral("README.md"));
    const QString tool = text(QStringLiteral("tools/virtual-reader/README.md"));
    const QString manual = text(QStringLiteral("packaging/qk4710-virtual-reader.1.in"));
    QVERIFY(!readme.isEmpty() && !tool.isEmpty() && !manual.isEmpty());
    for (const QString &name : names) {
        QVERIFY2(readme.contains(QStringLiteral("- `%1`: ").arg(name)), qPrintable(name));
        QVERIFY2(tool.contains(QStringLiteral("`%1`").arg(name)), qPrintable(name));
        // The word boundaries keep a longer word from counting as a mention: "normally" does not
        // document "normal".
        QVERIFY2(manual.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(name))),
                 qPrintable(name));
    }
}

void TestVirtualReader::killedProgramLeavesThePortFree()
{
    QK_SKIP_PROCESSES_UNDER_TSAN();
    // A program killed with the port open cannot undo its exclusive mode; while the reader
    // holds its side, the tty would stay exclusive and at the program's speed. As a user (root
    // opens an exclusive tty all the same), the command line then finds the reader, and its
    // list says the port is free, as before the program came.
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (::geteuid() != 0 || setpriv.isEmpty())
        QSKIP("needs root and setpriv to run the programs as a user");
    const QString device = reader->devicePath();
    // The programs below run as user 65534, who must own the device to be allowed to open it.
    QCOMPARE(::chown(QFile::encodeName(device).constData(), 65534, 65534), 0);
    const QStringList asNobody = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups"), QStringLiteral(QK4710_CLI)};
    // COM1 is the reader and the other three lead nowhere, so the outcome does not depend on real
    // serial ports of the machine.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (int n = 1; n <= 4; ++n)
        env.insert(QStringLiteral("QK4710_COM%1").arg(n),
                   n == 1 ? device : QStringLiteral("/nonexistent/ttyQK%1").arg(n));
    // Gives 1 for an exclusive terminal, 0 for a free one, and -1 if it could not be opened or
    // asked. This works while another program holds it, since the test itself runs as root.
    const auto exclusive = [&device] {
        const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
        int state = -1;
        if (fd >= 0) {
            ::ioctl(fd, TIOCGEXCL, &state);
            ::close(fd);
        }
        return state;
    };

    QProcess holder;
    holder.setProcessEnvironment(env);
    holder.start(setpriv, asNobody + QStringList{QStringLiteral("monitor"),
                                                 QStringLiteral("--port"), QStringLiteral("com1"),
                                                 QStringLiteral("--baud"), QStringLiteral("9600")});
    QVERIFY(holder.waitForStarted());
    // Both states must be seen before the kill. Otherwise the checks after it could pass without
    // the port ever having been taken.
    QTRY_COMPARE_WITH_TIMEOUT(exclusive(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(reader->lineSpeed(), 9600, 20000);
    holder.kill(); // no chance to close the port
    QVERIFY(holder.waitForFinished());
    // Polled, because the kill itself does not undo the exclusive mode: the reader has to notice
    // that the program is gone and then free the terminal.
    QTRY_COMPARE_WITH_TIMEOUT(exclusive(), 0, 10000);
    QCOMPARE(reader->lineSpeed(), 0); // closed, as a line without a program

    // Gives back the exit code with both output streams in one text, so that a failed check can
    // show what the program said.
    const auto run = [&](const QStringList &args) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(setpriv, asNobody + args);
        process.waitForFinished(30000);
        return std::make_pair(
            process.exitCode(),
            QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()));
    };
    const auto ports = run({QStringLiteral("ports")});
    QCOMPARE(ports.first, 0);
    QVERIFY2(ports.second.contains(QRegularExpression(QStringLiteral("COM1 +\\S+ +free"))),
             qPrintable(ports.second));
    const auto find = run({QStringLiteral("find"), QStringLiteral("--port"), QStringLiteral("com1"),
                           QStringLiteral("--baud"), QStringLiteral("9600")});
    // The find has to succeed as an ordinary user, whom a terminal still in exclusive mode would
    // turn away.
    QVERIFY2(find.first == 0, qPrintable(find.second));
}

// Runs on a QCoreApplication without a display: the event loop is needed for signals and timers,
// but no window is shown.
QTEST_GUILESS_MAIN(TestVirtualReader)
#include "tst_virtualreader.moc"
