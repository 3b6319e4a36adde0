/*
 * Selections and field texts are kept twice here: as list positions and texts in m_controls, and
 * as the codes, lengths and fills derived from them in m_state. The list and field setters update
 * both sides together, while setLock() stores the tick alone. confirm() then hands both to
 * BuildCommandText and RecordConfirmedSettings. checkField() is a separate step that callers run
 * before setField(), which does not test the text itself.
 */
#include "reader/SettingsDraft.h"

#include "reader/Protocol.h"

SettingsDraft::SettingsDraft()
{
    // Load with nothing confirmed: the fields get empty texts (no Change), Combo5 goes to
    // position 0 and then to the entry "16", the other lists to position 0.
    selectCharacterCount(0);
    selectCharacterCount(Protocol::MaxCharacterCount - 1);
    selectBaud(0);
    selectDelimiter(0);
    selectFormCharacter(0);
}

void SettingsDraft::selectBaud(int position)
{
    // An empty code marks a position outside the list; returning before either assignment keeps
    // the stored position and its code in step.
    const QString code = BaudCode(position);
    if (code.isEmpty())
        return;
    m_controls.baudIndex = position;
    m_state.baudCode = code;
}

void SettingsDraft::selectDelimiter(int position)
{
    const QString code = DelimiterCode(position);
    if (code.isEmpty())
        return;
    m_controls.delimiterIndex = position;
    m_state.delimiterCode = code;
}

void SettingsDraft::selectFormCharacter(int position)
{
    const QString code = FormCharCode(position);
    if (code.isEmpty())
        return;
    m_controls.formCharIndex = position;
    m_state.formCharCode = code;
}

void SettingsDraft::selectCharacterCount(int position)
{
    const QString code = CharCountCode(position);
    if (code.isEmpty())
        return;
    m_controls.charCountIndex = position;
    m_state.charCountCode = code;
}

void SettingsDraft::setLock(bool ticked)
{
    m_controls.lockTicked = ticked;
}

void SettingsDraft::setField(Field field, const QString &text)
{
    // The prefix pointers are the starting choice and the other two fields replace all three, so
    // text, length and fill belong to the same field.
    QString *current = &m_controls.prefixText;
    std::optional<int> *length = &m_state.prefixLength;
    QString *fill = &m_state.prefixFill;
    if (field == Field::Postfix) {
        current = &m_controls.postfixText;
        length = &m_state.postfixLength;
        fill = &m_state.postfixFill;
    } else if (field == Field::OnRemove) {
        current = &m_controls.onRemoveText;
        length = &m_state.onRemoveLength;
        fill = &m_state.onRemoveFill;
    }
    // On a new draft, setting an empty text returns here and leaves the length unset, whereas
    // setting "A" and then "" leaves a length of 0.
    if (*current == text) // no Change
        return;
    *current = text;
    *length = int(text.size());
    *fill = FieldFill(int(text.size()));
}

void SettingsDraft::apply(const SetFile::Decoded &settings)
{
    selectBaud(settings.baudIndex);
    selectDelimiter(settings.delimiterIndex);
    setLock(settings.lockTicked);
    selectFormCharacter(settings.formCharIndex);
    selectCharacterCount(settings.charCountIndex);
    setField(Field::Prefix, settings.prefix);
    setField(Field::Postfix, settings.postfix);
    setField(Field::OnRemove, settings.onRemove);
}

QString SettingsDraft::confirm()
{
    const QString text = BuildCommandText(m_state, m_controls);
    RecordConfirmedSettings(m_state, m_controls);
    return text;
}

QString SettingsDraft::checkField(const QString &text)
{
    if (text.size() > Protocol::FieldLimit)
        return QStringLiteral("it holds %1 characters, at most %2 are allowed")
            .arg(text.size())
            .arg(Protocol::FieldLimit);
    // The first character above 0xFF decides the message; its code is padded to four digits, so
    // 0x100 is shown as U+0100.
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return QStringLiteral("the character U+%1 has no single-byte code (codes 0 to 255 "
                                  "only)")
                .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
    }
    return {};
}

QString SettingsDraft::fieldName(Field field)
{
    switch (field) {
    case Field::Prefix:
        return QStringLiteral("prefix");
    case Field::Postfix:
        return QStringLiteral("postfix");
    case Field::OnRemove:
        break;
    }
    return QStringLiteral("on-remove");
}
