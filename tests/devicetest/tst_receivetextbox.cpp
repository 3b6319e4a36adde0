#include "devicetest/ReceiveTextBox.h"
#include "support/ComPorts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <utility>

// The receive display's box: long lines held as soft-broken blocks, and short lines sharing a
// block, must read, copy and take insertions exactly as plain lines would.
class TestReceiveTextBox : public QObject
{
    Q_OBJECT

private slots:
    void lineBreaks_data();
    void lineBreaks();
    void longLineStaysOneLine();
    void shortLinesShareBlocks();
    void insertionInsideSoftBrokenLine_data();
    void insertionInsideSoftBrokenLine();
    void copyLeavesSoftBreaksOut();
    void copyAcrossLineSeparators();
    void receivedTextCoalesced();
    void oldTextDropped_data();
    void oldTextDropped();

private:
    MappedPorts m_ports;
};

namespace {

// Short lines as a reader in text mode sends them, with all three kinds of line end.
QString shortLines(int count)
{
    static const char *const ends[] = {"\r\n", "\n", "\r"};
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("token %1").arg(i) + QLatin1String(ends[i % 3]);
    return text;
}

QString withLf(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
}

} // namespace

void TestReceiveTextBox::lineBreaks_data()
{
    QTest::addColumn<QStringList>("insertions");
    QTest::addColumn<QString>("shown");
    QTest::newRow("CR LF") << QStringList{"A\r\nB"} << "A\nB";
    QTest::newRow("CR LF split between insertions") << QStringList{"A\r", "\nB"} << "A\nB";
    QTest::newRow("CR, then CR LF") << QStringList{"A\r", "\r\nB"} << "A\n\nB";
    QTest::newRow("lone CR and lone LF") << QStringList{"A\rB\nC"} << "A\nB\nC";
    QTest::newRow("LF LF") << QStringList{"A\n", "\nB"} << "A\n\nB";
    // A line end in a full block starts a new block instead of staying inside it.
    const QString full(ReceiveTextBox::LineBlockChars + 10, QLatin1Char('a'));
    QTest::newRow("CR LF split at a full block") << QStringList{full + "\r", "\nB"} << full + "\nB";
    QTest::newRow("CR, then CR LF at a full block")
        << QStringList{full + "\r", "\r\nB"} << full + "\n\nB";
    QTest::newRow("LF LF at a full block") << QStringList{full + "\n", "\nB"} << full + "\n\nB";
}

void TestReceiveTextBox::lineBreaks()
{
    QFETCH(QStringList, insertions);
    QFETCH(QString, shown);
    ReceiveTextBox box;
    for (const QString &text : insertions) {
        box.insertAtCaret(text);
        box.moveCaretToEnd();
    }
    QCOMPARE(box.text(), shown);
}

void TestReceiveTextBox::longLineStaysOneLine()
{
    ReceiveTextBox box;
    QString line;
    for (int i = 0; i < 3000; ++i)
        line += QStringLiteral("1B ");
    for (int i = 0; i < 10; ++i) {
        box.insertAtCaret(line);
        box.moveCaretToEnd();
    }
    const QString all = line.repeated(10);
    QCOMPARE(box.text(), all);
    // Held in short blocks, each cut after a blank, so every block lays out cheaply.
    QVERIFY(box.document()->blockCount() >= all.size() / (ReceiveTextBox::BlockChars + 256));
    for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next()) {
        QVERIFY(b.length() - 1 <= ReceiveTextBox::BlockChars + 256);
        if (b.next().isValid())
            QVERIFY(b.text().endsWith(QLatin1Char(' ')));
    }
    QCOMPARE(box.textCursor().position(), box.document()->characterCount() - 1);
}

void TestReceiveTextBox::shortLinesShareBlocks()
{
    ReceiveTextBox box;
    const QString sent = shortLines(1200);
    // Every CR ends an insertion, so CR LF pairs are split between insertions too.
    for (qsizetype at = 0; at < sent.size();) {
        const qsizetype cr = sent.indexOf(QLatin1Char('\r'), at);
        const qsizetype end = cr < 0 ? sent.size() : cr + 1;
        box.insertAtCaret(sent.mid(at, end - at));
        box.moveCaretToEnd();
        at = end;
    }
    const QString shown = withLf(sent);
    QCOMPARE(box.text(), shown);
    QCOMPARE(box.toPlainText(), shown); // no soft break here, so Qt's own text agrees
    // The block count follows the characters, not the 1200 lines.
    QVERIFY(box.document()->blockCount() <= shown.size() / ReceiveTextBox::LineBlockChars + 2);
    for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
        QVERIFY(b.length() - 1 <= ReceiveTextBox::BlockChars + 256);
    QCOMPARE(box.textCursor().position(), box.document()->characterCount() - 1);
}

void TestReceiveTextBox::insertionInsideSoftBrokenLine_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("inserted");
    const QString longLine = QStringLiteral("AB ").repeated(2000) + QStringLiteral("\nend");
    const QString lines = shortLines(600);
    const QString longInsertion =
        QStringLiteral("X\nY").repeated(2) + QString(3000, QLatin1Char('z')) + "\n";
    for (const auto &[name, content] :
         {std::pair{"long line", longLine}, std::pair{"short lines", lines}}) {
        QTest::addRow("%s, plain text", name) << content << QStringLiteral("XY");
        QTest::addRow("%s, with a line break", name) << content << QStringLiteral("X\r\nY");
        QTest::addRow("%s, long, with line breaks", name) << content << longInsertion;
    }
}

void TestReceiveTextBox::insertionInsideSoftBrokenLine()
{
    QFETCH(QString, content);
    QFETCH(QString, inserted);
    ReceiveTextBox probe;
    probe.insertAtCaret(content);
    QVERIFY(probe.document()->blockCount() > 3);
    // The caret and a selection inside a block and around block boundaries, as a user's click
    // leaves them; around short lines each selection also spans line separators.
    for (const int at : {1500, probe.document()->findBlockByNumber(1).position(),
                         probe.document()->findBlockByNumber(2).position()}) {
        ReceiveTextBox b;
        b.insertAtCaret(content);
        QCOMPARE(b.text(), withLf(content));
        QTextCursor cursor = b.textCursor();
        cursor.setPosition(at - 10);
        cursor.setPosition(at + 10, QTextCursor::KeepAnchor);
        b.setTextCursor(cursor);
        const QString before = b.textBetween(0, at - 10);
        const QString after = b.textBetween(at + 10, b.document()->characterCount() - 1);
        b.insertAtCaret(inserted);
        QCOMPARE(b.text(), before + withLf(inserted) + after);
    }
}

void TestReceiveTextBox::copyLeavesSoftBreaksOut()
{
    ReceiveTextBox box;
    const QString line = QStringLiteral("3F ").repeated(1500);
    box.insertAtCaret(line + QStringLiteral("\r\n") + line);
    QVERIFY(box.document()->blockCount() > 2);
    box.selectAll();
    box.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), line + QLatin1Char('\n') + line);
}

void TestReceiveTextBox::copyAcrossLineSeparators()
{
    ReceiveTextBox box;
    const QString shown = withLf(shortLines(400));
    box.insertAtCaret(shown);
    QVERIFY(box.document()->blockCount() > 2);
    // Without soft breaks document positions are text positions: from inside the first line
    // across its line separators and the first paragraph break.
    const int from = 3;
    const int to = box.document()->findBlockByNumber(1).position() + 20;
    QTextCursor cursor = box.textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
    box.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), shown.mid(from, to - from));
    box.selectAll();
    box.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), shown);
}

void TestReceiveTextBox::receivedTextCoalesced()
{
    ReceiveTextBox box;
    int updates = 0;
    connect(box.document(), &QTextDocument::contentsChange, this,
            [&](int, int, int added) { updates += added > 0; });
    // What comes between two updates waits, in order, and is shown in one.
    box.showReceived(QStringLiteral("AB\r"));
    box.showReceived(QStringLiteral("\nC"));
    box.showReceived(QString());
    QVERIFY(box.text().isEmpty());
    QVERIFY(!box.isUpToDate());
    QTRY_VERIFY(box.isUpToDate());
    QCOMPARE(box.text(), QStringLiteral("AB\nC"));
    QCOMPARE(updates, 1);
    QCOMPARE(box.textCursor().position(), box.document()->characterCount() - 1);
    // Emptying the box drops what waits as well, also when it shows nothing yet.
    for (int round = 0; round < 2; ++round) {
        box.showReceived(QStringLiteral("D"));
        box.clear();
        QVERIFY(box.isUpToDate());
    }
    box.showReceived(QStringLiteral("E"));
    QTRY_COMPARE(box.text(), QStringLiteral("E"));
}

void TestReceiveTextBox::oldTextDropped_data()
{
    QTest::addColumn<bool>("hex");
    QTest::newRow("token lines, CR LF split between insertions") << false;
    QTest::newRow("one hex line") << true;
}

void TestReceiveTextBox::oldTextDropped()
{
    QFETCH(bool, hex);
    QString sent;
    while (sent.size() < 1'300'000)
        sent += hex ? QStringLiteral("3F A 1B ")
                    : QStringLiteral("0123456789ABCDEF %1\r\n").arg(sent.size());
    ReceiveTextBox box;
    QVERIFY(box.toolTip().isEmpty());
    // Text lines come in pieces that end with a CR, so old text also goes between a CR and its
    // LF; the hex line comes in pieces of 3000 characters.
    for (qsizetype at = 0; at < sent.size();) {
        const qsizetype cr = hex ? -1 : sent.indexOf(QLatin1Char('\r'), at + 400);
        const qsizetype end = cr < 0 ? qMin(sent.size(), at + 3000) : cr + 1;
        box.insertAtCaret(sent.mid(at, end - at));
        box.moveCaretToEnd();
        at = end;
    }
    const QString all = withLf(sent);
    const QString shown = box.text();
    QVERIFY(shown.size() >= 1'000'000);
    QVERIFY2(shown.size() < 1'100'000, qPrintable(QString::number(shown.size())));
    QVERIFY(all.endsWith(shown));
    // Dropped in whole lines; the one hex line between two values.
    QCOMPARE(all.at(all.size() - shown.size() - 1), hex ? QLatin1Char(' ') : QLatin1Char('\n'));
    QCOMPARE(box.toolTip(), QStringLiteral("Older text was dropped: the display keeps at least "
                                           "the last 1,000,000 characters."));
    // Save As writes what the box holds.
    QCOMPARE(box.textForFile(), QString(shown).replace(QLatin1Char('\n'), "\r\n").toUtf8());
    box.clear();
    QVERIFY(box.toolTip().isEmpty());
}

QTEST_MAIN(TestReceiveTextBox)
#include "tst_receivetextbox.moc"
