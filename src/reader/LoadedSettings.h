#pragma once

#include "reader/SetFile.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// A setting file as the utility's Open reads it.
struct LoadedSettings
{
    QString text;              // the lines joined, as the file holds them
    SetFile::Decoded settings; // what Open sets in the settings window
    // The file's bytes as they are.
    QByteArray bytes;
};

// Refuses what Open refuses, with the same reasons, in the command line's words: "\"door.txt\"
// cannot be opened as a setting file: <reason>." The message names the file as shown (its path
// when empty), in quotes.
std::optional<LoadedSettings> loadSettingFile(const QString &path, QString *why,
                                              const QString &shown = {});
// The same for a file already read; name is the file as the message names it ("standard
// input", or a name in quotes).
std::optional<LoadedSettings> loadedSettings(const SetFile::ReadResult &file, const QString &name,
                                             QString *why);

// The settings in words, as `qk4710 show` says them: ("Baud rate:", "9600"), ("Keyboard lock:",
// "on"), ... ("Command:", the file's text); the field texts in quotes, escaped (escapeField).
QList<QPair<QString, QString>> settingsInWords(const LoadedSettings &loaded);
// Those as show prints them, one line each: the label padded to 22 columns, a blank, the value.
QStringList settingsLines(const LoadedSettings &loaded);
