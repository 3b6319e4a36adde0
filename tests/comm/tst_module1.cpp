/*
 * Tests the three functions of Module1: turning a hex digit into a number, waiting for a time, and
 * reading a port until a marker arrives or time runs out. The WaitReply tests open a real MSComm
 * on a virtual reader that was told to be silent, so the input is what the test itself sends.
 * Together they pin down a difference callers depend on: Delay runs queued calls and timers while
 * it waits, WaitReply runs none. They also separate a timeout, which gives an empty text, from a
 * failure, which gives no value at all.
 */
#include "VirtualReader.h"
#include "comm/MSComm.h"
#include "comm/Module1.h"
#include "support/ComPorts.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using Module1::Delay;
using Module1::HexValue;
using Module1::WaitReply;

class TestModule1 : public QObject
{
    Q_OBJECT

private slots:
    void hexValue_data();
    void hexValue();
    void delayServesQueueOnce_data();
    void delayServesQueueOnce();
    void delayWaitsAndServesTimers();
    void waitReply_data();
    void waitReply();
    void waitReplyReturnsOnMarker();
    void waitReplyServesNoEvents();
    void waitReplyBinaryMarker();
    void waitReplyOnClosedPortFails();

private:
    void openOn(MSComm &port, VirtualReader &reader);
    MappedPorts m_ports;
};

void TestModule1::hexValue_data()
{
    QTest::addColumn<QString>("digit");
    QTest::addColumn<int>("value");
    QTest::newRow("7") << "7" << 7;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("9") << "9" << 9;
    QTest::newRow("A") << "A" << 10;
    QTest::newRow("b") << "b" << 11;
    QTest::newRow("F") << "F" << 15;
    QTest::newRow("f") << "f" << 15;
    QTest::newRow("G") << "G" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("blank") << " " << 0;
    // Longer texts compare as texts: 0-8, A-E, a-e keep their value, 9/F/f sort above.
    QTest::newRow("8x") << "8x" << 8;
    // "9x" sorts after "9", the last of the digits, and so falls outside the range, while "8x"
    // still sorts before "9". In the same way "Ex" lies below "F" and "Fx" above it.
    QTest::newRow("9x") << "9x" << 0;
    QTest::newRow("Ex") << "Ex" << 14;
    QTest::newRow("Fx") << "Fx" << 0;
    QTest::newRow("fx") << "fx" << 0;
}

void TestModule1::hexValue()
{
    QFETCH(QString, digit);
    QFETCH(int, value);
    QCOMPARE(int(HexValue(digit)), value);
}

void TestModule1::delayServesQueueOnce_data()
{
    QTest::addColumn<int>("ms");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -5;
}

void TestModule1::delayServesQueueOnce()
{
    QFETCH(int, ms);
    bool served = false;
    // The queued call runs only if Delay processes events, which it has to do even for a time of
    // zero or less. The limit below shows that a negative time is not taken for a long one.
    QMetaObject::invokeMethod(
        this, [&] { served = true; }, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    Delay(ms);
    QVERIFY(served);
    QVERIFY(clock.elapsed() < 500);
}

void TestModule1::delayWaitsAndServesTimers()
{
    int ticks = 0;
    QTimer timer;
    // About twelve ticks fit into the 60 ms. Only two are asked for, so a busy machine does not
    // fail the test.
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start();
    QElapsedTimer clock;
    clock.start();
    Delay(60);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= 60, qPrintable(QString::number(elapsed)));
    QVERIFY(ticks >= 2); // timers run inside the wait
}

// Makes the reader silent before the port is opened, so that no answer of its own mixes with the
// bytes a test sends.
void TestModule1::openOn(MSComm &port, VirtualReader &reader)
{
    QVERIFY(reader.isValid());
    reader.setBehaviour(VirtualReader::Behaviour::Silent);
    QVERIFY(port.setCommDevice(reader.devicePath()));
    QVERIFY(port.setSettings(QStringLiteral("9600,n,8,1")));
    QVERIFY2(port.setPortOpen(true), qPrintable(port.errorDescription()));
}

void TestModule1::waitReply_data()
{
    QTest::addColumn<QByteArray>("arriving");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QString>("expected");
    // The expected texts follow one rule: the marker decides whether there is a reply, and the
    // reply then starts at the third character received, wherever the marker was. "ab0cd" gives
    // "0cd", "1xyz" gives "yz", and "a0" has nothing left after its first two characters.
    QTest::newRow("marker third of five") << QByteArray("ab0cd") << "0" << 800 << "0cd";
    QTest::newRow("two characters ending in marker") << QByteArray("a0") << "0" << 300 << "";
    QTest::newRow("no marker") << QByteArray("abcdef") << "0" << 200 << "";
    QTest::newRow("nothing at all") << QByteArray() << "0" << 200 << "";
    // The marker is compared with regard to case, so QK does not end a wait for qk and the result
    // is the empty text of a timeout.
    QTest::newRow("case differs") << QByteArray("xxQK") << "qk" << 200 << "";
    QTest::newRow("reader answer")
        << QByteArray("QK4710 V1.3\r\n") << "0" << 800 << "4710 V1.3\r\n";
    QTest::newRow("marker first, more after") << QByteArray("1xyz") << "1" << 800 << "yz";
    QTest::newRow("timeout zero reads once") << QByteArray("zz0") << "0" << 0 << "0";
}

void TestModule1::waitReply()
{
    QFETCH(QByteArray, arriving);
    QFETCH(QString, marker);
    QFETCH(int, timeout);
    QFETCH(QString, expected);
    VirtualReader reader;
    MSComm port;
    openOn(port, reader);
    if (!arriving.isEmpty()) {
        reader.send(arriving);
        // Let it arrive, so a zero timeout still finds it in its one read.
        QTRY_VERIFY(port.InBufferCount() == arriving.size() || port.waitForInput(50));
    }
    const std::optional<QString> reply = WaitReply(port, marker, timeout);
    // A wait that ran out without the marker still has a value, the empty text.
    QVERIFY(reply.has_value());
    QCOMPARE(*reply, expected);
}

void TestModule1::waitReplyReturnsOnMarker()
{
    VirtualReader reader;
    MSComm port;
    openOn(port, reader);
    QElapsedTimer clock;
    clock.start();
    reader.send("QK4710");
    const std::optional<QString> reply = WaitReply(port, QStringLiteral("0"), 5000);
    QCOMPARE(reply.value_or(QStringLiteral("<failed>")), QStringLiteral("4710"));
    // Half the timeout: a wait that ran its full 5000 ms would fail, while a slow machine still
    // has room.
    QVERIFY2(clock.elapsed() < 2500, "returned long before its timeout");
}

void TestModule1::waitReplyServesNoEvents()
{
    VirtualReader reader;
    MSComm port;
    openOn(port, reader);
    int raised = 0;
    bool timerRan = false;
    connect(&port, &MSComm::OnComm, this, [&] { ++raised; });
    // Due at the first pass of the event loop. It must not have run when WaitReply returns, and
    // the processEvents call further down shows that it was pending all along.
    QTimer::singleShot(0, this, [&] { timerRan = true; });
    reader.send("ab0");
    QCOMPARE(WaitReply(port, QStringLiteral("0"), 800).value_or(QString()), QStringLiteral("0"));
    QVERIFY(!timerRan);
    QCOMPARE(raised, 0); // the reply took the input; no receive event for it
    QCoreApplication::processEvents();
    QVERIFY(timerRan);
    QCOMPARE(raised, 0);
}

void TestModule1::waitReplyBinaryMarker()
{
    VirtualReader reader;
    MSComm port;
    openOn(port, reader);
    QVERIFY(port.setInputMode(1));
    QElapsedTimer clock;
    clock.start();
    reader.send(QByteArray("\x01\x02\xAA", 3));
    // Input mode 1 delivers bytes, yet the marker is a text: byte AA has to match the character
    // numbered 170. The first two bytes are dropped as in text mode, which leaves that one
    // character.
    const std::optional<QString> reply = WaitReply(port, QString(QChar(170)), 3000);
    QCOMPARE(reply.value_or(QString()), QString(QChar(170)));
    QVERIFY2(clock.elapsed() < 1500, "ended as soon as AA arrived");
}

void TestModule1::waitReplyOnClosedPortFails()
{
    // The port was never opened, so the result must be no value, with the reason in errorNumber,
    // and not the empty text that a timeout gives.
    MSComm port;
    QVERIFY(!WaitReply(port, QStringLiteral("0"), 100).has_value());
    QCOMPARE(port.errorNumber(), int(MSComm::PortNotOpen));
}

QTEST_MAIN(TestModule1)
#include "tst_module1.moc"
