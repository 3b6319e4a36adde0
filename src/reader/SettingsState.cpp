/*
 * One function-local static, built on first use, holds the shared settings.
 */
#include "reader/SettingsState.h"

SettingsState &settingsState()
{
    static SettingsState state;
    return state;
}

void resetSettingsState()
{
    settingsState() = SettingsState();
}
