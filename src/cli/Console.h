#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <functional>

// Where the program's words go: results to standard output, errors, progress and the
// exchange log to standard error, all as UTF-8. Every write is checked: the first one that
// fails (a full device, a pipe nobody reads) is told on standard error when that still works,
// nothing more goes to that stream, and the program ends with ExitStatus::Output.
namespace Console {

enum class Level
{
    Quiet, // errors only
    Normal,
    Verbose, // and every exchange
};

void setLevel(Level level);
Level level();

// A result line (not shown with -q unless force).
void out(const QString &line, bool force = false);
// Bytes to standard output as they are.
void outRaw(const QByteArray &bytes);
// One JSON document on one line.
void outJson(const QJsonValue &value);
// Bytes to standard error as they are (the live table, the bell).
void errRaw(const QByteArray &bytes);
// "qk4710: <line>" on standard error, shown always.
void error(const QString &line);
// A note on standard error (not shown with -q).
void note(const QString &line);
// A verbose line on standard error (shown with -v only).
void verbose(const QString &line);
// One exchange for the verbose log, "14:03:07.125 COM1 /dev/ttyUSB0 9600 > 1B 00 0D"; sent is
// true for bytes going out. Formatted only with -v.
void exchange(const QString &where, qint32 baud, bool sent, const QByteArray &bytes);

bool stderrIsTerminal();
// A progress line on a terminal: redrawn in place; nothing when standard error is no terminal
// or with -q. An empty text clears it.
void progress(const QString &line);

// Standard output was closed when the program started (it now leads to /dev/null): the first
// write due there fails as on a closed descriptor (EBADF), as coreutils do.
void setOutputClosed();

// True once a write to standard output or standard error has failed.
bool outputFailed();
// Called once at the first failed write, or at once when one has failed already; an empty
// handler takes it away again.
void onOutputFailed(std::function<void()> handler);
// The program's exit status once all is said: what the streams still hold (help texts written
// past Console, too) is flushed and checked, and output that was lost makes the status
// ExitStatus::Output; an interrupt stays an interrupt.
int finish(int status);

// Time of day to the millisecond, "14:03:07.125".
QString timeOfDay();
// Bytes as hex pairs separated by blanks, "1B 00 0D".
QString hexPairs(const QByteArray &bytes);
// Text a device sent, safe to put on a terminal: control characters as "\e", "\r", "\n",
// "\t" or "\xHH" (C1 controls too), a backslash doubled.
QString escaped(const QString &text);

} // namespace Console
