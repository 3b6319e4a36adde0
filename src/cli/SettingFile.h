#pragma once

#include "reader/SetFile.h"

#include <QString>

#include <string>

#include <optional>

// A setting file as the utility's Open reads it, from a path or "-" for standard input.
struct LoadedSettings
{
    QString text;              // the lines joined, as the file holds them
    SetFile::Decoded settings; // what Open sets in the settings window
    // The file's bytes as they are.
    QByteArray bytes;
};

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

// Refuses what Open refuses, with the same reasons; the message names the file.
std::optional<LoadedSettings> loadSettingFile(const QString &path, QString *why);

// Escapes for texts of the fields: "\r", "\n", "\t", "\\" and "\xHH" (two hex digits).
// std::nullopt with why for an unknown or short escape.
std::optional<QString> unescapeField(const QString &text, QString *why);
// A field text for display: control characters as "\r", "\n", "\t" or "\xHH", "\" as "\\".
QString escapeField(const QString &text);
