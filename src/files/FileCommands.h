#pragma once

#include "app/Prompts.h"

#include <QString>

#include <functional>

// State and seams of the File commands (their handlers are frmMain's, in FileCommands.cpp).
namespace FileCommands {

// The filter of the open and save dialogs, in Qt's form.
QString filter();

// The folder of the last setting file opened or saved; the dialogs start there. Empty: the
// dialog's own default.
QString &lastFolder();

// The dialog request for a title: filter, start folder, and for saving the suffix ".set" for a
// name typed without one.
Prompts::FileRequest openRequest();
Prompts::FileRequest saveRequest();

// Ends the program at once: every window goes without running its own closing steps and the
// serial port closes. Tests replace it to observe the ending; an empty function restores it.
void EndProgram();
void setEndProgram(std::function<void()> end);

} // namespace FileCommands
