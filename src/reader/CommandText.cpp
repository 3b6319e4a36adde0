/*
 * Turns the reader's settings into its configuration command, first as spaced hex text, then as
 * bytes. BuildCommandText joins the codes and fills held in SettingsState with the field texts,
 * and CommandBytes converts the result for sending. RecordConfirmedSettings reads the same codes
 * back into list positions, so it belongs after BuildCommandText, which puts in the defaults for
 * lists without a choice.
 */
#include "reader/CommandText.h"

#include "reader/Protocol.h"
#include "comm/Module1.h"

namespace {

QString fillGroups(int count)
{
    return QStringLiteral("ff ").repeated(count);
}

// A character's code in ISO 8859-1 as two uppercase digits. The fields take nothing else;
// anything wider is written as "?" (3F), as a code-page conversion would, so that positions
// never shift.
QString twoDigits(QChar c)
{
    const ushort code = c.unicode() <= 0xFF ? c.unicode() : ushort('?');
    return QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
}

// One field as eight groups: count, characters, fill. Length 2, text "AB" and five fill groups
// give "02 41 42 ff ff ff ff ff ", with hex "41 42 " and pos ending at 3. The eight hold only if
// fill matches length and text has at least that many characters; a shorter text would move every
// later byte forward.
QString characterBlock(const std::optional<int> &length, const QString &text, const QString &fill,
                       QString &hex, int &pos, bool lastBlock)
{
    if (!length) // never edited: the last block of the text has no final blank
        return lastBlock ? QStringLiteral("00 ") + fillGroups(6) + QStringLiteral("ff")
                         : QStringLiteral("00 ") + fillGroups(7);
    const int n = *length;
    for (pos = 1; pos <= n && pos <= text.size(); ++pos)
        hex += twoDigits(text.at(pos - 1)) + QLatin1Char(' ');
    // The fixed zero keeps the count at two digits only up to 9; FieldLimit is 7.
    return QLatin1Char('0') + QString::number(n) + QLatin1Char(' ') + hex + fill;
}

} // namespace

namespace {

QString listCode(int value, int base)
{
    return QStringLiteral("%1").arg(value, 2, base, QLatin1Char('0')).toUpper();
}

} // namespace

QString BaudCode(int position)
{
    return position >= 0 && position < Protocol::RateCount ? listCode(position, 10) : QString();
}

QString DelimiterCode(int position)
{
    return position >= 0 && position < int(Protocol::Delimiters.size()) ? listCode(position, 10)
                                                                        : QString();
}

QString FormCharCode(int position)
{
    return position >= 0 && position < Protocol::FormCharacterCount ? listCode(position, 16)
                                                                    : QString();
}

// The code is the count itself, one more than the position: position 9 gives "0A", position 15
// gives "10".
QString CharCountCode(int position)
{
    return position >= 0 && position < Protocol::MaxCharacterCount ? listCode(position + 1, 16)
                                                                   : QString();
}

QString FieldFill(int length)
{
    return fillGroups(qMax(0, Protocol::FieldLimit - length));
}

QString BuildCommandText(SettingsState &state, const SettingsControls &controls)
{
    // characterBlock appends to these, so characters left from an earlier build would be sent
    // again.
    state.prefixHex.clear();
    state.postfixHex.clear();
    state.onRemoveHex.clear();

    state.prefixBlock = characterBlock(state.prefixLength, controls.prefixText, state.prefixFill,
                                       state.prefixHex, state.prefixPos, false);
    state.postfixBlock =
        characterBlock(state.postfixLength, controls.postfixText, state.postfixFill,
                       state.postfixHex, state.postfixPos, false);
    state.onRemoveBlock =
        characterBlock(state.onRemoveLength, controls.onRemoveText, state.onRemoveFill,
                       state.onRemoveHex, state.onRemovePos, true);

    // Lists without a chosen entry fall back to 9600, <CR>+<LF>, 0 and 16 characters.
    if (controls.baudIndex == -1)
        state.baudCode = QStringLiteral("00");
    if (controls.delimiterIndex == -1)
        state.delimiterCode = QStringLiteral("00");
    if (controls.formCharIndex == -1)
        state.formCharCode = QStringLiteral("00");
    if (controls.charCountIndex == -1)
        state.charCountCode = QStringLiteral("10");

    state.lockCode = controls.lockTicked ? QStringLiteral("FF") : QStringLiteral("00");

    const QLatin1Char blank(' ');
    // The order fixes the byte positions: opening 0 to 4, baud code 5, lock 6, delimiter 7, form
    // character 8, count 9, then the blocks from 10, 18 and 26. Blocks bring their own blanks.
    state.commandText = Protocol::commandOpeningText() + state.baudCode + blank + state.lockCode +
                        blank + state.delimiterCode + blank + state.formCharCode + blank +
                        state.charCountCode + blank + state.prefixBlock + state.postfixBlock +
                        state.onRemoveBlock;
    return state.commandText;
}

void RecordConfirmedSettings(SettingsState &state, const SettingsControls &controls)
{
    using Module1::HexValue;

    state.savedPrefix = controls.prefixText;
    state.savedPostfix = controls.postfixText;
    state.savedOnRemove = controls.onRemoveText;

    state.savedBaudIndex = state.baudCode.toInt();
    state.savedDelimiterIndex = state.delimiterCode.toInt();

    // Only the last character can be a letter: "0C" ends in code 67, and 67 - 55 = 12. "09" goes
    // through toInt, which gives 0 for text with a letter.
    const QString &form = state.formCharCode;
    if (!form.isEmpty() && form.back().unicode() >= 65)
        state.savedFormCharIndex = form.back().unicode() - 55;
    else
        state.savedFormCharIndex = form.toInt();

    const QString &count = state.charCountCode;
    if (count == QLatin1String("10"))
        state.savedCharCountIndex = 15;
    else
        state.savedCharCountIndex = HexValue(count.mid(0, 1)) * 16 + HexValue(count.mid(1, 1)) - 1;
}

QByteArray CommandBytes(const QString &text)
{
    using Module1::HexValue;
    QByteArray bytes;
    // Each group must be exactly three characters wide, since the blank is skipped unread: "1b 1d"
    // gives 1 * 16 + 11 = 27 at p = 0 and 29 at p = 3.
    for (qsizetype p = 0; p < text.size(); p += 3)
        bytes.append(char(HexValue(text.mid(p, 1)) * 16 + HexValue(text.mid(p + 1, 1))));
    return bytes;
}
