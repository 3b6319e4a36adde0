#pragma once

#include "reader/FieldEscape.h"
#include "reader/LoadedSettings.h"

#include <QString>

#include <optional>
#include <string>

// A setting file's name as the command line gave it. Qt holds file names in UTF-8; a name in
// another encoding (Latin-1 on an old disk) is reached through a descriptor opened by its bytes,
// and shown with those bytes as \xHH.
QString settingFileArgument(const std::string &bytes);

// The same for a file to write (make -o). A name that is not UTF-8 is written under a name Qt
// can hold in the same folder, then renamed to it by finishOutput().
QString outputFileArgument(const std::string &bytes);
bool finishOutput(const QString &path, QString *why);
// After a write that failed: removes what outputFileArgument() put beside the file.
void abandonOutput(const QString &path);
// The name to show for a path made by one of the two.
QString shownFileName(const QString &path);

// loadSettingFile() for a file the command line names: "-" reads standard input, a name that
// is not UTF-8 is shown as settingFileArgument() shows it. Ctrl+C ends the program at once
// while it reads.
std::optional<LoadedSettings> loadSettingArgument(const QString &path, QString *why);
