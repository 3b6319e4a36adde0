/*
 * Feeds text into a ReceiveTextBox and compares what it shows, holds and copies with the plain
 * string one would expect. Text goes in through insertAtCaret and comes back through text(),
 * textBetween() or the clipboard, while the block count shows that long lines really were cut.
 * Data functions fill the rows for the test of the same name, and the tests make their own boxes,
 * so nothing carries over.
 */
#include "devicetest/ReceiveTextBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>

// The receive display's box: long lines held as soft-broken blocks must read, copy and take
// insertions exactly as one line would.
class TestReceiveTextBox : public QObject
{
    Q_OBJECT

private slots:
    void lineBreaks_data();
    void lineBreaks();
    void longLineStaysOneLine();
    void insertionInsideSoftBrokenLine_data();
    void insertionInsideSoftBrokenLine();
    void copyLeavesSoftBreaksOut();
};

void TestReceiveTextBox::lineBreaks_data()
{
    QTest::addColumn<QStringList>("insertions");
    QTest::addColumn<QString>("shown");
    QTest::newRow("CR LF") << QStringList{"A\r\nB"} << "A\nB";
    QTest::newRow("CR LF split between insertions") << QStringList{"A\r", "\nB"} << "A\nB";
    // The first CR already ended a line and an LF joins only the CR straight before it, so CR,
    // then CR LF, makes two breaks.
    QTest::newRow("CR, then CR LF") << QStringList{"A\r", "\r\nB"} << "A\n\nB";
    QTest::newRow("lone CR and lone LF") << QStringList{"A\rB\nC"} << "A\nB\nC";
    QTest::newRow("LF LF") << QStringList{"A\n", "\nB"} << "A\n\nB";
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
        // length() counts the block's separator too, hence the minus one.
        QVERIFY(b.length() - 1 <= ReceiveTextBox::BlockChars + 256);
        if (b.next().isValid())
            QVERIFY(b.text().endsWith(QLatin1Char(' ')));
    }
    // characterCount() includes the final separator, so the last caret position is one less.
    QCOMPARE(box.textCursor().position(), box.document()->characterCount() - 1);
}

void TestReceiveTextBox::insertionInsideSoftBrokenLine_data()
{
    QTest::addColumn<QString>("inserted");
    QTest::newRow("plain text") << QStringLiteral("XY");
    QTest::newRow("with a line break") << QStringLiteral("X\r\nY");
    QTest::newRow("long, with line breaks")
        << QStringLiteral("X\nY").repeated(2) + QString(3000, QLatin1Char('z')) + "\n";
}

void TestReceiveTextBox::insertionInsideSoftBrokenLine()
{
    QFETCH(QString, inserted);
    const QString line = QStringLiteral("AB ").repeated(2000);
    // The caret and a selection around a soft break, as a user's click leaves them.
    for (const int at : {1500, 1023, 2048}) {
        ReceiveTextBox b;
        b.insertAtCaret(line + QStringLiteral("\nend"));
        QTextCursor cursor = b.textCursor();
        cursor.setPosition(at - 10);
        cursor.setPosition(at + 10, QTextCursor::KeepAnchor);
        b.setTextCursor(cursor);
        // The short "end" line takes one block, so more than three means the 6000 characters are
        // held in at least three.
        QVERIFY(b.document()->blockCount() > 3);
        // Positions count the soft breaks, so the expected text is read from the box before the
        // insertion rather than cut out of line. The 20 positions from at - 10 to at + 10 are the
        // selection that gets replaced.
        const QString before = b.textBetween(0, at - 10);
        const QString after = b.textBetween(at + 10, b.document()->characterCount() - 1);
        b.insertAtCaret(inserted);
        QString want = before + inserted + after;
        want.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QCOMPARE(b.text(), want);
    }
}

void TestReceiveTextBox::copyLeavesSoftBreaksOut()
{
    ReceiveTextBox box;
    const QString line = QStringLiteral("3F ").repeated(1500);
    box.insertAtCaret(line + QStringLiteral("\r\n") + line);
    // Two unbroken lines would make two blocks; a third proves there is a soft break to leave out.
    QVERIFY(box.document()->blockCount() > 2);
    box.selectAll();
    box.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), line + QLatin1Char('\n') + line);
}

QTEST_MAIN(TestReceiveTextBox)
#include "tst_receivetextbox.moc"
