#pragma once

#include <QString>

#include <optional>

// The settings window's variables: they live from program start to end, also while the
// window does not exist. At start everything is unset: texts empty, numbers std::nullopt
// (an unset count is distinct from 0 and builds a different block).
struct SettingsState
{
    // Working codes, two characters each, hexadecimal letters uppercase. The four list codes
    // are set by the Click of their list; lockCode by OK and Write.
    QString baudCode;
    QString delimiterCode;
    QString formCharCode;
    QString charCountCode;
    QString lockCode;

    // Field state, set by the Change of Text1, Text2, Text3: the count of characters and
    // "ff " once for each of the seven slots the text leaves empty.
    std::optional<int> prefixLength;
    std::optional<int> postfixLength;
    std::optional<int> onRemoveLength;
    QString prefixFill;
    QString postfixFill;
    QString onRemoveFill;

    // Confirmed values, written by OK; Load, Abort and closing the window restore them.
    // An unset position selects position 0 (Load treats Combo5 on its own).
    QString savedPrefix;
    QString savedPostfix;
    QString savedOnRemove;
    std::optional<int> savedBaudIndex;
    std::optional<int> savedDelimiterIndex;
    std::optional<int> savedFormCharIndex;
    std::optional<int> savedCharCountIndex;

    // The command text and its parts, written by BuildCommandText.
    QString commandText;
    QString prefixBlock;
    QString postfixBlock;
    QString onRemoveBlock;
    QString prefixHex;
    QString postfixHex;
    QString onRemoveHex;
    int prefixPos = 0;
    int postfixPos = 0;
    int onRemovePos = 0;
};

// The one program-wide instance.
SettingsState &settingsState();

// Back to the start state (tests).
void resetSettingsState();
