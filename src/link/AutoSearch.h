#pragma once

#include "ui/MainWindow.h"

#include <QString>

// What an entry point of the automatic search chooses.
struct SearchChoices
{
    QString failPanel1; // status panel 1 when nothing answers
    QString failPanel2; // status panel 2 when nothing answers
    bool preselectBaud; // select the found rate in the settings window's baud list
    // The title of the question " Search for all COM ports" (AskAndSearch).
    QString questionTitle;
    // The found steps show Frmmsg1's OK button and line after the baud preselection
    // (the menu's order) rather than before the status texts.
    bool buttonAfterBaud = false;

    static SearchChoices startUp();
    static SearchChoices menu();
    static SearchChoices write();
    static SearchChoices of(SearchEntry entry);
};

// Tries COM1..COM4 at the ten rates until the reader answers. Found: the port stays open
// there, comSetting, Frmmsg1 and the status bar show it. Nothing answers: the entry point's
// failure texts and a message; the port is left as the last attempt left it.
// Commands may run nested inside its 10 ms pauses; the search resumes after them.
void AutoSearch(const SearchChoices &choices);

// Asks " Search for all COM ports" under the entry point's title. Yes runs AutoSearch and
// gives true; No shows the manual port selection form2 (not modal) and gives false.
bool AskAndSearch(const SearchChoices &choices);
