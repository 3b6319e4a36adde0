#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Why a file could not be read or written, as a value: an English text marked for translation
// (QT_TRANSLATE_NOOP("FileReason", ...)) and the values for its %1, %2 ..., each plain text
// (a file's bytes, a number) or a reason of its own. The command line says it in English
// (english()), the windows in their language (ui/ReasonText.h).
class Reason
{
public:
    Reason() = default;
    // text: a literal marked for translation in the context "FileReason".
    explicit Reason(const char *text, QList<Reason> values = {});
    // Text that is shown as it is, in every language.
    static Reason plain(const QString &text);
    // A system error number in the words the messages use ("the disk is full").
    static Reason ofError(int error);

    bool isEmpty() const { return !m_text && m_plain.isEmpty(); }
    // The English source text; nullptr for plain text.
    const char *text() const { return m_text; }
    QString english() const;
    // In a language: translate gives the text for an English source text of "FileReason".
    QString shown(QString (*translate)(const char *)) const;

private:
    const char *m_text = nullptr;
    QString m_plain;
    QList<Reason> m_values;
};
