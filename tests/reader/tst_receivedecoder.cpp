/*
 * Feeds ReceiveDecoder sequences of reads and checks the text each one gives, in hex and in text
 * mode. One decoder serves all the reads of a row, because the first byte of a double-byte
 * character may end one read and its second byte begin a later one. The state kept between them is
 * checked through leadWaiting at the end. A separate test covers other code pages and names that
 * are not known.
 */
#include "reader/ReceiveDecoder.h"
#include "support/ComPorts.h"

#include <QTest>

// One read: the display mode at that moment and the bytes read.
struct Read
{
    bool hex;
    QByteArray bytes;
};
// Lets a whole list of reads be one column of the test data.
Q_DECLARE_METATYPE(QList<Read>)

namespace {

Read text(const char *hexBytes)
{
    return {false, QByteArray::fromHex(hexBytes)};
}
Read hex(const char *hexBytes)
{
    return {true, QByteArray::fromHex(hexBytes)};
}

} // namespace

class TestReceiveDecoder : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void otherCodePages();

private:
    MappedPorts m_ports;
};

void TestReceiveDecoder::reads_data()
{
    QTest::addColumn<QList<Read>>("reads");
    QTest::addColumn<QStringList>("shown"); // the text of each read, in order
    QTest::addColumn<bool>("leadWaitingAfter");

    // Each byte gives uppercase hex digits without a leading zero, then a blank: 0D becomes "D ".
    // Line ends get no special treatment in this mode.
    QTest::newRow("hex 30 0D 0A") << QList<Read>{hex("300d0a")} << QStringList{"30 D A "} << false;
    QTest::newRow("hex without leading zeros")
        << QList<Read>{hex("000a1bff8010")} << QStringList{"0 A 1B FF 80 10 "} << false;
    QTest::newRow("text 41 42 0D 0A")
        << QList<Read>{text("41420d0a")} << QStringList{"AB\r\n"} << false;
    // The length 4 is needed: the text begins with a zero character, which would otherwise end it
    // at once.
    QTest::newRow("control characters kept")
        << QList<Read>{text("00091b7f")} << QStringList{QString::fromLatin1("\0\t\x1b\x7f", 4)}
        << false;
    QTest::newRow("pairs within one read")
        << QList<Read>{text("d6d0cec4")} << QStringList{QStringLiteral("中文")} << false;
    // B0 shows nothing in the first read. A1 completes it to B0 A1, and 42 is then a character of
    // its own.
    QTest::newRow("lead at the end, trail in the next read")
        << QList<Read>{text("41b0"), text("a142")} << QStringList{"A", QStringLiteral("啊B")}
        << false;
    // 41 is an "A" only when no lead waits. Here B0 41 is a valid pair and uses it up.
    QTest::newRow("lead waiting, next read begins with 41")
        << QList<Read>{text("b0"), text("4142")} << QStringList{"", QStringLiteral("癆B")} << false;
    // Hex reads neither use nor drop the waiting C4: 31, 32 and 33 are shown as hex, then E3
    // completes C4 E3.
    QTest::newRow("lead waiting through hex reads")
        << QList<Read>{text("c4"), hex("3132"), hex("33"), text("e341")}
        << QStringList{"", "31 32 ", "33 ", QStringLiteral("你A")} << false;
    QTest::newRow("lead waiting at the end")
        << QList<Read>{text("4142c4")} << QStringList{"AB"} << true;
    // The two bytes give one replacement character together. 41 is used up and only 42 is shown as
    // "B".
    QTest::newRow("invalid pair 80 41")
        << QList<Read>{text("804142")} << QStringList{QStringLiteral("\uFFFDB")} << false;
    QTest::newRow("invalid pair FF 41")
        << QList<Read>{text("ff41")} << QStringList{QStringLiteral("\uFFFD")} << false;
    QTest::newRow("trail below 40 is taken, not shown")
        << QList<Read>{text("a10d0a")} << QStringList{QStringLiteral("\uFFFD\n")} << false;
    // 81 takes 30 as its second byte, so just 31 is left to show as "1".
    QTest::newRow("invalid pair across reads")
        << QList<Read>{text("81"), text("3031")} << QStringList{"", QStringLiteral("\uFFFD1")}
        << false;
    QTest::newRow("empty reads change nothing")
        << QList<Read>{text("b0"), text(""), hex(""), text("a1")}
        << QStringList{"", "", "", QStringLiteral("啊")} << false;
}

void TestReceiveDecoder::reads()
{
    QFETCH(QList<Read>, reads);
    QFETCH(QStringList, shown);
    QFETCH(bool, leadWaitingAfter);

    ReceiveDecoder decoder;
    QStringList got;
    for (const Read &read : reads) {
        // A fresh string for each read, since decode() appends to what it is given.
        QString out;
        decoder.decode(read.bytes, read.hex, out);
        got.append(out);
    }
    QCOMPARE(got, shown);
    QCOMPARE(decoder.leadWaiting, leadWaitingAfter);
}

void TestReceiveDecoder::otherCodePages()
{
    // Appends to what the caller already holds, as the receive handler's inData needs.
    QString out = QStringLiteral("x");
    ReceiveDecoder big5("Big5");
    big5.decode(QByteArray::fromHex("a4a4"), false, out);
    QCOMPARE(out, QStringLiteral("x中"));

    // With an unknown name bytes are still paired: D6 D0 gives one replacement character, and the
    // single byte 41 is still "A".
    ReceiveDecoder unknown("no-such-code-page");
    out.clear();
    unknown.decode(QByteArray::fromHex("d6d041"), false, out);
    QCOMPARE(out, QStringLiteral("\uFFFDA"));
    QCOMPARE(unknown.doubleByteCharacter(0xD6, 0xD0), QStringLiteral("\uFFFD"));
    QCOMPARE(ReceiveDecoder().doubleByteCharacter(0xD6, 0xD0), QStringLiteral("中"));
}

QTEST_GUILESS_MAIN(TestReceiveDecoder)
#include "tst_receivedecoder.moc"
