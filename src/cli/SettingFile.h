#pragma once

#include "reader/SetFile.h"

#include <QString>

#include <optional>

// A setting file as the utility's Open reads it, from a path or "-" for standard input.
struct LoadedSettings
{
    QString text;              // the lines joined, as the file holds them
    SetFile::Decoded settings; // what Open sets in the settings window
};

// Refuses what Open refuses, with the same reasons; the message names the file.
std::optional<LoadedSettings> loadSettingFile(const QString &path, QString *why);

// Escapes for texts of the fields: "\r", "\n", "\t", "\\" and "\xHH" (two hex digits).
// std::nullopt with why for an unknown or short escape.
std::optional<QString> unescapeField(const QString &text, QString *why);
// A field text for display: control characters as "\r", "\n", "\t" or "\xHH", "\" as "\\".
QString escapeField(const QString &text);
