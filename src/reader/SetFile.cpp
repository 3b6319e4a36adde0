/*
 * Turns the bytes of a setting file into settings in two steps: joinLines makes one text of the
 * lines, and decode reads fixed positions of such a text into a Decoded. The length check at the
 * start of decode is what makes every later position valid, so it has to stay first. The checks
 * stop at the first problem, and its reason goes to the caller; a Decoded comes back only when all
 * of them passed. The small helpers each read one code or block and return false for what they do
 * not accept.
 */
#include "reader/SetFile.h"

#include "reader/Protocol.h"

// The setting file's format: its lines and the command text they hold. Reading and writing
// the file itself is in SetFileIo.cpp.
namespace SetFile {

namespace {

// Positions count from 1, as in the layout of the command text.
QChar at(const QString &text, int position)
{
    // position must lie in 1 to text.size(). decode checks the length before any call; the highest
    // position asked for is 101, the low digit of the seventh on-remove slot.
    return text.at(position - 1);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
bool isUpperHex(QChar c)
{
    return isDigit(c) || (c >= u'A' && c <= u'F');
}
// The digit values of the decoding rules: "0".."9" by their value, a letter by its code - 55.
int digitValue(QChar c)
{
    // The argument is not checked: "A" gives 65 - 55 = 10, but "a" would give 42, so callers test
    // the character first.
    return isDigit(c) ? c.unicode() - '0' : c.unicode() - 55;
}

QString shown(QString chars)
{
    // Control characters, such as a tab, could break up the message, so they show as "?". chars is
    // a copy; the caller's text keeps its characters.
    for (QChar &c : chars) {
        if (c.unicode() < 32 || c.unicode() == 127)
            c = u'?';
    }
    return u'"' + chars + u'"';
}

// Said wherever a text would be right in the other letter case.
Reason caseRule()
{
    // Used as a value inside other reasons, so it is translated on its own before it goes into
    // their text.
    return Reason(QT_TRANSLATE_NOOP("FileReason", "the codes are written in uppercase, the "
                                                  "opening and fillers in lowercase"));
}

Reason value(const QString &text)
{
    return Reason::plain(text);
}

// Returns false so that a caller can set the reason and fail in one statement; why may be null.
bool refuse(Reason *why, const Reason &reason)
{
    if (why)
        *why = reason;
    return false;
}

// The two list codes that are read whole, as the rules read them: a letter in second place
// counts alone ("0A" = 10, first character any digit), two digits are decimal.
bool codeValue(QChar first, QChar second, int *value)
{
    // "0A" and "1A" both give 10, "15" gives 15, and "1G" is refused. value is written only on
    // success.
    if (!isDigit(first))
        return false;
    if (second.unicode() >= 65) {
        if (second > u'F')
            return false;
        *value = digitValue(second);
        return true;
    }
    // What gets here lies below "A" and must be a digit: a blank or ":" is refused.
    if (!isDigit(second))
        return false;
    *value = digitValue(first) * 10 + digitValue(second);
    return true;
}

bool formCharPosition(QChar first, QChar second, int *position)
{
    int value = 0;
    // "10" is decimal ten here, unlike in charCountPosition. "0F" and "15" both give the last
    // position, 15; "16" is refused.
    if (!codeValue(first, second, &value) || value > 15)
        return false;
    *position = value;
    return true;
}

// The entry's value, one more than its position; "10" is the sixteenth entry.
bool charCountPosition(QChar first, QChar second, int *position)
{
    int value = 0;
    // This case must come before codeValue, which would read "10" as ten. Ten itself is written
    // "0A": value 10, position 9. "00" gives 0 and is refused, as there is no entry for no
    // characters.
    if (first == u'1' && second == u'0')
        value = 16;
    else if (!codeValue(first, second, &value) || value < 1 || value > 16)
        return false;
    *position = value - 1;
    return true;
}

// A character block: its count at countPosition, then seven slots. The slots are read by the
// rules (up to the first lowercase "f"); the count must say as many characters as they give.
bool decodeField(const QString &text, int countPosition, const Reason &block, QString *field,
                 Reason *why)
{
    // mid counts from 0 and countPosition from 1, hence the - 1.
    const QString countText = text.mid(countPosition - 1, 2);
    if (!isUpperHex(countText.at(0)) || !isUpperHex(countText.at(1))) {
        return refuse(
            why, Reason(QT_TRANSLATE_NOOP("FileReason", "the %1 count %2 is not one of 00 to 07"),
                        {block, value(shown(countText))}));
    }
    // The count is hexadecimal, so "10" is 16 and is refused as too high. It does not limit the
    // loop over the slots; it is only compared with their number afterwards.
    const int count = digitValue(countText.at(0)) * 16 + digitValue(countText.at(1));
    if (count > 7) {
        return refuse(why,
                      Reason(QT_TRANSLATE_NOOP("FileReason", "the %1 count %2 is above 07: a "
                                                             "block holds at most 7 characters"),
                             {block, value(shown(countText))}));
    }

    field->clear();
    // The count and its blank take three characters, and so does each slot. For the prefix, with
    // its count at 31, the slots begin at 34, 37 and so on to 52, and the next block's count
    // follows at 55.
    const int firstSlot = countPosition + 3;
    for (int slot = 0; slot < 7; ++slot) {
        const int position = firstSlot + 3 * slot;
        const QChar high = at(text, position);
        const QChar low = at(text, position + 1);
        // Only the first character of the slot is tested, and the slots after it are not looked
        // at. The test must come before the hex check, which would refuse a lowercase letter.
        if (high == u'f') // lowercase: the fill of an empty slot ends the field
            break;
        if (!isUpperHex(high) || !isUpperHex(low)) {
            // True when uppercase letters alone would make the pair valid, as with "4a". The
            // message then uses all five values, ending with the case rule; otherwise it gets the
            // first four.
            const bool caseOnly = isUpperHex(high.toUpper()) && isUpperHex(low.toUpper());
            const QList<Reason> values = {block, value(QString::number(slot + 1)),
                                          value(QString::number(position)),
                                          value(shown(text.mid(position - 1, 2))), caseRule()};
            return refuse(
                why,
                caseOnly
                    ? Reason(QT_TRANSLATE_NOOP("FileReason", "the %1 character %2 at position "
                                                             "%3, %4, is not a character code: "
                                                             "%5"),
                             values)
                    : Reason(QT_TRANSLATE_NOOP("FileReason", "the %1 character %2 at position "
                                                             "%3, %4, is not a character code"),
                             values.first(4)));
        }
        // The pair is the character's code: "41" is 4 * 16 + 1 = 65, the letter A.
        field->append(QChar(char16_t(digitValue(high) * 16 + digitValue(low))));
    }

    // With count 02 and the slots 41 42 FF FF FF FF FF, the field holds seven characters. The slot
    // right after the counted ones, here the third, is "FF", so the message points to the fillers.
    // A field longer than its count also means that this slot exists.
    if (field->size() != count) {
        // Uppercase fillers read as characters of code 255.
        const bool upperFill =
            field->size() > count && text.mid(firstSlot + 3 * count - 1, 2) == QLatin1String("FF");
        const QList<Reason> values = {block, value(countText),
                                      value(QString::number(field->size())), caseRule()};
        if (upperFill)
            return refuse(
                why,
                field->size() == 1
                    ? Reason(QT_TRANSLATE_NOOP("FileReason",
                                               "the %1 count is %2, but the %1 slots "
                                               "hold %3 character (\"FF\" fillers: %4)"),
                             values)
                    : Reason(QT_TRANSLATE_NOOP("FileReason", "the %1 count is %2, but the %1 slots "
                                                             "hold %3 characters (\"FF\" fillers: "
                                                             "%4)"),
                             values));
        return refuse(
            why,
            field->size() == 1
                ? Reason(QT_TRANSLATE_NOOP("FileReason", "the %1 count is %2, but the %1 slots "
                                                         "hold %3 character"),
                         values.first(3))
                : Reason(QT_TRANSLATE_NOOP("FileReason", "the %1 count is %2, but the %1 slots "
                                                         "hold %3 characters"),
                         values.first(3)));
    }
    return true;
}

// Why a list code is refused; a code that only its letter case keeps out says so.
Reason listCodeProblem(const char *lowercase, const char *outOfRange, const QString &code,
                       bool (*position)(QChar, QChar, int *))
{
    int ignored = 0;
    const QString upper = code.toUpper();
    // The uppercase form is tried with the same rule that refused the code: "0f" passes as "0F"
    // and gets the message about case, while "0g" fails as "0G" too and is told as out of range.
    if (upper != code && position(upper.at(0), upper.at(1), &ignored))
        return Reason(lowercase, {value(shown(code)), caseRule()});
    return Reason(outOfRange, {value(shown(code))});
}

} // namespace

QString joinLines(const QByteArray &content)
{
    QString text;
    qsizetype start = 0;
    const qsizetype size = content.size();
    // The limit is checked between lines, so a line that crosses it is still taken whole.
    while (start < size && text.size() < MaxBytes) {
        qsizetype end = start;
        while (end < size && content.at(end) != '\r' && content.at(end) != '\n')
            ++end;
        text += QString::fromLatin1(content.constData() + start, end - start);
        if (end < size && content.at(end) == '\r' && end + 1 < size && content.at(end + 1) == '\n')
            ++end;
        // Steps over the line end. When the last line has none, start goes past size and the loop
        // ends. An empty line adds nothing to the text.
        start = end + 1;
    }
    return text;
}

std::optional<Decoded> decode(const QString &text, QString *why)
{
    // Passing a Reason pointer picks the other overload, which does the work. why is written only
    // on failure and may be null.
    Reason reason;
    std::optional<Decoded> d = decode(text, &reason);
    if (!d && why)
        *why = reason.english();
    return d;
}

std::optional<Decoded> decode(const QString &text, Reason *why)
{
    // The command's 34 bytes take three characters each, 102 in all; 101 is the same text without
    // the blank after the last byte.
    if (text.size() != 101 && text.size() != 102) {
        const QList<Reason> size = {value(QString::number(text.size()))};
        refuse(why, text.size() == 1
                        ? Reason(QT_TRANSLATE_NOOP("FileReason", "it holds %1 character, a "
                                                                 "setting holds 101 or 102"),
                                 size)
                        : Reason(QT_TRANSLATE_NOOP("FileReason", "it holds %1 characters, a "
                                                                 "setting holds 101 or 102"),
                                 size));
        return std::nullopt;
    }
    const QString opening = Protocol::commandOpeningText();
    // The opening is compared with its closing blank, 15 characters. The comparison that ignores
    // case only chooses the message; the text is refused either way.
    if (!text.startsWith(opening)) {
        if (text.startsWith(opening, Qt::CaseInsensitive))
            refuse(why, Reason(QT_TRANSLATE_NOOP("FileReason", "it begins with %1: %2"),
                               {value(shown(text.left(opening.size() - 1))), caseRule()}));
        else
            refuse(why, Reason(QT_TRANSLATE_NOOP("FileReason", "it does not begin with the "
                                                               "QK-4710 command \"%1\""),
                               {value(opening.trimmed())}));
        return std::nullopt;
    }

    Decoded d;
    // The second digit alone is the code; position 16 is not examined. As there are ten rates,
    // each digit is a valid index, up to "9" for 115200.
    const QChar baud = at(text, 17);
    if (!isDigit(baud)) {
        refuse(why, Reason(QT_TRANSLATE_NOOP("FileReason",
                                             "the baud rate code %1 is not one of 00 to 09"),
                           {value(shown(text.mid(15, 2)))}));
        return std::nullopt;
    }
    d.baudIndex = digitValue(baud);

    const QChar delimiter = at(text, 23);
    // A plain digit check would let "4" to "9" through, past the end of the four delimiters.
    if (delimiter < u'0' || delimiter > u'3') {
        refuse(why, Reason(QT_TRANSLATE_NOOP("FileReason",
                                             "the delimiter code %1 is not one of 00 to 03"),
                           {value(shown(text.mid(21, 2)))}));
        return std::nullopt;
    }
    d.delimiterIndex = digitValue(delimiter);

    // Nothing is refused here: any character but "0" sets lockTicked.
    d.lockTicked = at(text, 20) != u'0';

    if (!formCharPosition(at(text, 25), at(text, 26), &d.formCharIndex)) {
        refuse(why, listCodeProblem(
                        QT_TRANSLATE_NOOP("FileReason", "the form character code %1 is lowercase: "
                                                        "%2"),
                        QT_TRANSLATE_NOOP("FileReason", "the form character code %1 is not one of "
                                                        "00 to 0F"),
                        text.mid(24, 2), formCharPosition));
        return std::nullopt;
    }
    if (!charCountPosition(at(text, 28), at(text, 29), &d.charCountIndex)) {
        refuse(why, listCodeProblem(QT_TRANSLATE_NOOP("FileReason", "the number of characters "
                                                                    "code %1 is lowercase: %2"),
                                    QT_TRANSLATE_NOOP("FileReason", "the number of characters "
                                                                    "code %1 is not one of 01 to "
                                                                    "10"),
                                    text.mid(27, 2), charCountPosition));
        return std::nullopt;
    }

    // The three counts stand 24 characters apart. The || stops at the first block that fails, so
    // why keeps that block's reason. The block names are reasons too, so they are translated along
    // with the message.
    if (!decodeField(text, 31, Reason(QT_TRANSLATE_NOOP("FileReason", "prefix")), &d.prefix, why) ||
        !decodeField(text, 55, Reason(QT_TRANSLATE_NOOP("FileReason", "postfix")), &d.postfix,
                     why) ||
        !decodeField(text, 79, Reason(QT_TRANSLATE_NOOP("FileReason", "on-remove")), &d.onRemove,
                     why))
        return std::nullopt;
    return d;
}

} // namespace SetFile
