/*
 * Tests two conversions without any window: settings into the command text that carries them, and
 * confirmed two-digit codes back into list positions. Setup fills the settings state and the
 * control values together, as user actions would leave them, and each data row pairs such a setup
 * with the full expected text. The build test checks the text returned, the copy kept in the state
 * and the general shape.
 */
#include "reader/CommandText.h"
#include "support/ComPorts.h"

#include <QRegularExpression>
#include <QTest>

// The command text as a plain function of the settings: positions, case, the two lengths.
class TestCommandText : public QObject
{
    Q_OBJECT
private slots:
    void build_data();
    void build();
    void record_data();
    void record();

private:
    MappedPorts m_ports;
};

namespace {

// A field as its Change leaves it: the count and one "ff " per empty slot.
void edited(std::optional<int> &length, QString &fill, const QString &text)
{
    length = int(text.size());
    // A field has seven slots. "A1" gives length 2 and five fill groups, an empty text gives 0 and
    // seven, and seven characters leave no fill. Each group ends in a blank, which matters at the
    // end of the text.
    fill = QStringLiteral("ff ").repeated(7 - int(text.size()));
}

// Calls can be chained because each method returns the object itself. A method not called leaves
// its setting untouched, which is a different state from a field edited and then emptied.
struct Setup
{
    SettingsState state;
    SettingsControls controls;

    // A list pick as its Click leaves it.
    Setup &baud(int pos)
    {
        controls.baudIndex = pos;
        // The code is a 0 followed by the position, so this form holds for single-digit positions,
        // 0 to 9.
        state.baudCode = QStringLiteral("0%1").arg(pos);
        return *this;
    }
    Setup &delimiter(int pos)
    {
        controls.delimiterIndex = pos;
        state.delimiterCode = QStringLiteral("0%1").arg(pos);
        return *this;
    }
    // The code is passed in because it is hexadecimal: position 10 has the code "0A", which a
    // leading 0 before the position could not produce.
    Setup &formChar(int pos, const char *code)
    {
        controls.formCharIndex = pos;
        state.formCharCode = QLatin1String(code);
        return *this;
    }
    // The code here is one higher than the position, in hexadecimal: position 7 is "08", 9 is "0A"
    // and 15 is "10".
    Setup &charCount(int pos, const char *code)
    {
        controls.charCountIndex = pos;
        state.charCountCode = QLatin1String(code);
        return *this;
    }
    Setup &prefix(const QString &text)
    {
        controls.prefixText = text;
        edited(state.prefixLength, state.prefixFill, text);
        return *this;
    }
    Setup &postfix(const QString &text)
    {
        controls.postfixText = text;
        edited(state.postfixLength, state.postfixFill, text);
        return *this;
    }
    Setup &onRemove(const QString &text)
    {
        controls.onRemoveText = text;
        edited(state.onRemoveLength, state.onRemoveFill, text);
        return *this;
    }
    Setup &lock()
    {
        // The lock has no code in the state; the tick alone decides between 00 and FF in the text.
        controls.lockTicked = true;
        return *this;
    }
};

// 34 groups, 101 characters. After five fixed groups come baud, lock, delimiter, form character
// and character count, then prefix, postfix and on-remove text, each as a length and seven slots.
// With nothing chosen, the character count is 10 and the other codes are 00.
const char *defaultText = "1b 1d 00 10 1d 00 00 00 00 10 00 ff ff ff ff ff ff ff 00 ff ff ff ff "
                          "ff ff ff 00 ff ff ff ff ff ff ff";

} // namespace

// Makes the type known to Qt's meta-type system so that it can be a test data column. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(Setup)

void TestCommandText::build_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing chosen, nothing edited") << Setup() << QString::fromLatin1(defaultText);

    // Codes left behind by earlier clicks do not count while the list has no chosen entry.
    Setup stale;
    stale.state.baudCode = QStringLiteral("07");
    stale.state.delimiterCode = QStringLiteral("02");
    stale.state.formCharCode = QStringLiteral("0C");
    stale.state.charCountCode = QStringLiteral("03");
    QTest::newRow("no entry chosen: default codes") << stale << QString::fromLatin1(defaultText);

    // Position 6 gives 06, the tick FF, delimiter 01, form character 00 and count 10. The prefix
    // "A1" becomes 02 41 31 and five fills. The postfix, edited but empty, looks the same as an
    // untouched one.
    QTest::newRow("worked example")
        << Setup()
               .baud(6)
               .lock()
               .delimiter(1)
               .formChar(0, "00")
               .charCount(15, "10")
               .prefix(QStringLiteral("A1"))
               .postfix({})
        << QStringLiteral("1b 1d 00 10 1d 06 FF 01 00 10 02 41 31 ff ff ff ff ff 00 ff ff ff "
                          "ff ff ff ff 00 ff ff ff ff ff ff ff");

    // An edited on-remove field brings its own fill, whose last group ends in a blank. That makes
    // 34 x 3 = 102 characters, one more than when the field was never touched.
    QTest::newRow("on-remove edited and emptied: 102 characters")
        << Setup().onRemove({})
        << QStringLiteral("1b 1d 00 10 1d 00 00 00 00 10 00 ff ff ff ff ff ff ff 00 ff ff ff "
                          "ff ff ff ff 00 ff ff ff ff ff ff ff ");

    // The on-remove text "X" gives 01 58 and six fills, again with the blank at the end.
    QTest::newRow("file example")
        << Setup()
               .baud(6)
               .lock()
               .delimiter(2)
               .formChar(3, "03")
               .charCount(7, "08")
               .prefix(QStringLiteral("AB"))
               .postfix({})
               .onRemove(QStringLiteral("X"))
        << QStringLiteral("1b 1d 00 10 1d 06 FF 02 03 08 02 41 42 ff ff ff ff ff 00 ff ff ff "
                          "ff ff ff ff 01 58 ff ff ff ff ff ff ");

    // A full field leaves no room for fill: length 07, then seven codes, the last being 20 for the
    // blank. Computed letters are uppercase (7A) while the fill stays lowercase (ff), and the
    // comparison is sensitive to that.
    QTest::newRow("seven characters, letters uppercase")
        << Setup().baud(9).delimiter(3).formChar(15, "0F").charCount(9, "0A").postfix(
               QStringLiteral("z~Kp0_ "))
        << QStringLiteral("1b 1d 00 10 1d 09 00 03 0F 0A 00 ff ff ff ff ff ff ff 07 7A 7E 4B "
                          "70 30 5F 20 00 ff ff ff ff ff ff ff");

    QTest::newRow("lock ticked only")
        << Setup().lock()
        << QStringLiteral("1b 1d 00 10 1d 00 FF 00 00 10 00 ff ff ff ff ff ff ff 00 ff ff ff "
                          "ff ff ff ff 00 ff ff ff ff ff ff ff");

    // Every code two digits: control characters and the upper half of ISO 8859-1.
    QTest::newRow("codes below 16 and above 127")
        << Setup()
               .prefix(QStringLiteral("\r\t"))
               .onRemove(QString(QChar(0xE9)) + QChar(0xFF) + QChar(0x01) + QChar(0x00))
        << QStringLiteral("1b 1d 00 10 1d 00 00 00 00 10 02 0D 09 ff ff ff ff ff 00 ff ff ff "
                          "ff ff ff ff 04 E9 FF 01 00 ff ff ff ");
}

void TestCommandText::build()
{
    QFETCH(Setup, setup);
    QFETCH(QString, expected);

    const QString text = BuildCommandText(setup.state, setup.controls);
    QCOMPARE(text, expected);
    // The text is also stored in the state, so both copies must agree.
    QCOMPARE(setup.state.commandText, expected);

    // Whatever the settings, 34 groups at the fixed places: two hex digits and a blank.
    static const QRegularExpression shape(
        QStringLiteral("^(?:[0-9A-Fa-f]{2} ){33}[0-9A-Fa-f]{2} ?$"));
    QVERIFY2(shape.match(text).hasMatch(), qPrintable(text));
}

void TestCommandText::record_data()
{
    QTest::addColumn<QString>("baudCode");
    QTest::addColumn<QString>("delimiterCode");
    QTest::addColumn<QString>("formCharCode");
    QTest::addColumn<QString>("charCountCode");
    // The expected list positions, in the order baud, delimiter, form character, character count.
    QTest::addColumn<QList<int>>("positions");

    QTest::newRow("first entries") << "00"
                                   << "00"
                                   << "00"
                                   << "01" << QList<int>{0, 0, 0, 0};
    QTest::newRow("digits") << "09"
                            << "03"
                            << "09"
                            << "09" << QList<int>{9, 3, 9, 8};
    QTest::newRow("letters") << "06"
                             << "01"
                             << "0A"
                             << "0A" << QList<int>{6, 1, 10, 9};
    // Codes are read as hexadecimal: "0F" is position 15. The character count "10" is 16, and one
    // less gives position 15 as well.
    QTest::newRow("last entries") << "09"
                                  << "03"
                                  << "0F"
                                  << "10" << QList<int>{9, 3, 15, 15};
    QTest::newRow("15 characters") << "00"
                                   << "00"
                                   << "0E"
                                   << "0F" << QList<int>{0, 0, 14, 14};
}

void TestCommandText::record()
{
    QFETCH(QString, baudCode);
    QFETCH(QString, delimiterCode);
    QFETCH(QString, formCharCode);
    QFETCH(QString, charCountCode);
    QFETCH(QList<int>, positions);

    SettingsState state;
    state.baudCode = baudCode;
    state.delimiterCode = delimiterCode;
    state.formCharCode = formCharCode;
    state.charCountCode = charCountCode;
    // No list position is set here, so the saved positions have to come from the codes; only the
    // three texts are taken from the controls.
    SettingsControls controls;
    controls.prefixText = QStringLiteral("P");
    controls.postfixText = QStringLiteral("Q");
    controls.onRemoveText = QStringLiteral("R");

    RecordConfirmedSettings(state, controls);
    // A position that was never saved reads as -1, which matches no row, so it fails the
    // comparison instead of being accessed while empty.
    QCOMPARE(state.savedBaudIndex.value_or(-1), positions[0]);
    QCOMPARE(state.savedDelimiterIndex.value_or(-1), positions[1]);
    QCOMPARE(state.savedFormCharIndex.value_or(-1), positions[2]);
    QCOMPARE(state.savedCharCountIndex.value_or(-1), positions[3]);
    QCOMPARE(state.savedPrefix, QStringLiteral("P"));
    QCOMPARE(state.savedPostfix, QStringLiteral("Q"));
    QCOMPARE(state.savedOnRemove, QStringLiteral("R"));
}

// A core application is enough, as no widgets are created, so this test runs without a display.
QTEST_GUILESS_MAIN(TestCommandText)
#include "tst_commandtext.moc"
