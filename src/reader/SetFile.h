#pragma once

#include "reader/Reason.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

// Setting files (.set): one line holding the configuration command text. Plain logic, no
// widgets: the File commands and the tests use it directly. The format (SetFile.cpp) first,
// then the file's input and output.
namespace SetFile {

// Open reads at most this many bytes; a longer file is not a setting file.
inline constexpr qint64 MaxBytes = 32768;

// What a command text sets in the settings window, as list positions and field texts.
struct Decoded
{
    int baudIndex = 0;      // Combo1, 0..9
    int delimiterIndex = 0; // Combo3, 0..3
    bool lockTicked = false;
    int formCharIndex = 0;  // Combo4, 0..15
    int charCountIndex = 0; // Combo5, 0..15
    QString prefix;
    QString postfix;
    QString onRemove;
};

// The file's lines joined without separators: a line ends at CR, CR LF or a lone LF, and the
// line end is not part of it. One byte per character (ISO 8859-1). Reading stops once the text
// holds 32768 characters.
QString joinLines(const QByteArray &content);

// Decodes a command text. std::nullopt when it is not one that the save commands could have
// written (length 101 or 102, the fixed opening, a digit or code where one is read, every
// character slot two uppercase hex digits or an "f" end mark, each block's count 00 to 07 and
// equal to the characters its slots give); why then says what is wrong, and where only the
// letter case is wrong, says so.
std::optional<Decoded> decode(const QString &text, Reason *why);
// The same with the reason in English words.
std::optional<Decoded> decode(const QString &text, QString *why = nullptr);

// The file itself (SetFileIo.cpp): guarded reading and writing.

struct ReadResult
{
    enum Status
    {
        Ok,
        TooLarge,
        Unreadable
    };
    Status status = Unreadable;
    QString text;  // the joined lines (Ok)
    Reason reason; // what went wrong, for the message (TooLarge, Unreadable)
    // The file's bytes as they are (Ok).
    QByteArray bytes;
};

// Reads a setting file's text: refuses anything but a regular file (a folder, a named pipe, a
// device) before it could block, files over MaxBytes and files that cannot be read.
ReadResult read(const QString &path);
// The same for a device opened for reading (standard input).
ReadResult read(QIODevice &device);

// Creates or replaces path with text as one line ending in CR LF (GuardedFile::write: the old
// file stays as it was unless the new one is complete on disk); a pipe or device is written
// into. False with the reason ("the disk is full") on failure.
bool write(const QString &path, const QString &text, Reason *why);
// The same with the reason in English words.
bool write(const QString &path, const QString &text, QString *why = nullptr);

} // namespace SetFile
