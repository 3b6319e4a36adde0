/*
 * Converts field text between its typed form, with control characters as backslash escapes, and
 * the characters themselves. Each function walks the text once, and they share no state. Whatever
 * escapeField writes, unescapeField reads back to the same text, so a new escape belongs in both.
 */
#include "reader/FieldEscape.h"

#include <cctype>

std::optional<QString> unescapeField(const QString &text, QString *why)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\') {
            out += c;
            continue;
        }
        // Must come before text.at(++i), which needs a character after the backslash.
        if (i + 1 >= text.size()) {
            *why = QStringLiteral("a lone \"\\\" at the end (write \"\\\\\" for a backslash)");
            return std::nullopt;
        }
        const QChar e = text.at(++i);
        if (e == u'r') {
            out += QChar(u'\r');
        } else if (e == u'n') {
            out += QChar(u'\n');
        } else if (e == u't') {
            out += QChar(u'\t');
        } else if (e == u'\\') {
            out += QChar(u'\\');
        } else if (e == u'x') {
            // Exactly two hex digits: toInt() alone would take a sign or a blank.
            const QString digits = text.mid(i + 1, 2);
            const bool ok = digits.size() == 2 && isxdigit(digits.at(0).unicode()) &&
                            isxdigit(digits.at(1).unicode());
            const int code = ok ? digits.toInt(nullptr, 16) : -1;
            if (!ok) {
                *why = QStringLiteral("\"\\x\" wants two hex digits, as in \\x0D");
                return std::nullopt;
            }
            out += QChar(char16_t(code));
            // i stands on the x: in "\x0D" it goes from 1 to 3, the last digit, and the loop's ++i
            // steps past it.
            i += 2;
        } else {
            *why =
                QStringLiteral("unknown escape \"\\%1\" (use \\r, \\n, \\t, \\\\ or \\xHH)").arg(e);
            return std::nullopt;
        }
    }
    return out;
}

QString escapeField(const QString &text)
{
    QString out;
    for (QChar c : text) {
        // Codes without a short form get two digits, padded because unescapeField refuses one: 0x1
        // becomes "\x01".
        const char16_t u = c.unicode();
        if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            out += QStringLiteral("\\x") + QString::number(u, 16).toUpper().rightJustified(2, u'0');
        else
            out += c;
    }
    return out;
}
