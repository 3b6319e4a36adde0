/*
 * Builds the sentence that says why a file operation failed. A reason is a small tree: a marked
 * source text whose values are reasons themselves, or a leaf of plain text. Showing it goes down
 * the tree first, so each value is already a finished string when it is put into its parent's
 * text. The translate function handed down with the call decides the language.
 */
#include "reader/Reason.h"

#include <QCoreApplication>

#include <cerrno>

Reason::Reason(const char *text, QList<Reason> values) : m_text(text), m_values(std::move(values))
{
}

Reason Reason::plain(const QString &text)
{
    Reason r;
    r.m_plain = text;
    return r;
}

// The words suit writing: ENOENT is told as a missing folder, EACCES as a place one may not write
// to. On Windows the switch is left out and the system's text is used.
Reason Reason::ofError(int error)
{
#ifndef Q_OS_WIN
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return Reason(QT_TRANSLATE_NOOP("FileReason", "the disk is full"));
    case EACCES:
    case EPERM:
        return Reason(QT_TRANSLATE_NOOP("FileReason", "you may not write there"));
    case EROFS:
        return Reason(QT_TRANSLATE_NOOP("FileReason", "the disk is read-only"));
    case ENOENT:
    case ENOTDIR:
        return Reason(QT_TRANSLATE_NOOP("FileReason", "the folder does not exist"));
    case EISDIR:
        return Reason(QT_TRANSLATE_NOOP("FileReason", "it is a folder"));
    case EIO:
        return Reason(QT_TRANSLATE_NOOP("FileReason", "the disk reported an error"));
    default:
        break;
    }
#endif
    // The system's own words, in the language of its C library.
    return plain(qt_error_string(error));
}

namespace {

// %1 to %9 replaced in one pass, so that a value holding "%2" stays as it is.
QString filled(const QString &text, const QStringList &values)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'%' && i + 1 < text.size() && text.at(i + 1) >= u'1' && text.at(i + 1) <= u'9') {
            const int n = text.at(i + 1).unicode() - '1';
            // A number without a value stays in the text: with two values, "%3" is copied as it
            // stands.
            if (n < values.size()) {
                out += values.at(n);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString asIs(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

QString Reason::english() const
{
    return shown(asIs);
}

QString Reason::shown(QString (*translate)(const char *)) const
{
    if (!m_text)
        return m_plain;
    QStringList values;
    for (const Reason &value : m_values)
        values << value.shown(translate);
    return filled(translate(m_text), values);
}
