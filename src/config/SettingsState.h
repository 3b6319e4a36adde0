#pragma once

#include <QString>

// The settings window's variables: they live from program start to end, also while the
// window does not exist.
struct SettingsState
{
    QString baudCode;
    QString delimiterCode;
    QString formCharCode;
    QString charCountCode;
    QString lockCode;
};

SettingsState &settingsState();
