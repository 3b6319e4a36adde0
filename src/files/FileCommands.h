#pragma once

#include "ui/Prompts.h"

#include <QString>

// State and seams of the File commands (files/FileMenu.h).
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

} // namespace FileCommands
