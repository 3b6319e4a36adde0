#pragma once

#include "reader/CommandText.h"
#include "reader/SetFile.h"
#include "reader/SettingsState.h"

#include <QString>

#include <optional>

// The settings window's handlers without the window: what its Load, a pick in a list, a new
// field text, Open and OK leave in SettingsState and in the controls. The command line builds
// setting files through it, so a file it makes is the one the window's Save writes for the same
// settings.
class SettingsDraft
{
public:
    enum class Field
    {
        Prefix,
        Postfix,
        OnRemove,
    };

    // A new settings window in a program that has confirmed nothing yet: Load has run.
    SettingsDraft();

    // A pick in a list, as the list's Click takes it; positions outside the list are ignored.
    void selectBaud(int position);
    void selectDelimiter(int position);
    void selectFormCharacter(int position);
    void selectCharacterCount(int position);
    void setLock(bool ticked);
    // A new text for a field: its Change runs when the text differs from the field's. The
    // text must pass checkField().
    void setField(Field field, const QString &text);
    // Sets the window from a decoded setting file, in Open's order.
    void apply(const SetFile::Decoded &settings);
    // OK: the command text (what Save then writes) and the confirmed record.
    QString confirm();

    // What the field takes: at most FieldLimit characters of codes 0..255. Empty when the
    // text is fine, else the rule it breaks.
    static QString checkField(const QString &text);
    static QString fieldName(Field field);

    const SettingsState &state() const { return m_state; }
    const SettingsControls &controls() const { return m_controls; }

private:
    SettingsState m_state;
    SettingsControls m_controls;
};
