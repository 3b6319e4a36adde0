#pragma once

#include <QString>

// What an entry point of the automatic search chooses.
struct SearchChoices
{
    QString failPanel1;   // status panel 1 when nothing answers
    QString failPanel2;   // status panel 2 when nothing answers
    bool preselectBaud;   // select the found rate in the settings window's baud list

    static SearchChoices startUp();
    static SearchChoices menu();
    static SearchChoices write();
};

// Tries COM1..COM4 at the ten rates until the reader answers.
void AutoSearch(const SearchChoices &choices);
