#pragma once

#include "reader/SettingsState.h"

#include <QByteArray>
#include <QString>

// What the command text takes from the settings window's controls besides SettingsState:
// the list positions (-1 when no entry is chosen), the three field texts and the lock box.
struct SettingsControls
{
    int baudIndex = -1;
    int delimiterIndex = -1;
    int formCharIndex = -1;
    int charCountIndex = -1;
    QString prefixText;
    QString postfixText;
    QString onRemoveText;
    bool lockTicked = false;
};

// The code a list position stands for, as the list's Click gives it: two characters, letters
// uppercase ("00".."09", "00".."03", "00".."0F", "01".."10"). Empty for a position outside the
// list, which leaves the code as it was.
QString BaudCode(int position);
QString DelimiterCode(int position);
QString FormCharCode(int position);
QString CharCountCode(int position);

// A field's fill: "ff " once for each of the seven slots a text of length characters leaves
// empty.
QString FieldFill(int length);

// Builds the configuration command text from the state and the controls: 34 groups of two
// hex digits, each followed by a blank (the last blank is missing while the on-remove count
// is unset: 101 characters). Opening and fill "ff" lowercase, codes uppercase, every
// character code exactly two digits (ISO 8859-1; the fields refuse anything else).
// Writes into state: the default codes of lists without a chosen entry, lockCode, the *Hex
// and *Block parts and commandText, and returns commandText. Touches no widget: the holder
// (frmMain's Text1) is filled by frmsetting::BuildCommandText().
QString BuildCommandText(SettingsState &state, const SettingsControls &controls);

// OK's confirmed-state record: the field texts and the list positions spelt by the codes.
void RecordConfirmedSettings(SettingsState &state, const SettingsControls &controls);

// The value of one hexadecimal digit; any other text gives 0.
short HexValue(const QString &digit);

// The bytes Write sends for a command text: from every third position on, two characters read
// by HexValue (anything but a hex digit counts as 0); 34 bytes for the 101 and 102 forms.
QByteArray CommandBytes(const QString &text);
