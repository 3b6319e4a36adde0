#pragma once

#include "reader/Reason.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Writing a whole file so that a write that fails leaves the old file as it was. Every write,
// the sync and the rename are checked here: QSaveFile::commit() does not report a buffered
// write that ran out of space and renames the short file over the old one all the same.
namespace GuardedFile {

// Creates or replaces the regular file path with bytes: written to a temporary file beside it,
// synced, then renamed over it (a symbolic link: over the file it names). A file with other
// names (hard links), and a writable file in a folder the user may not write, is rewritten in
// place instead, but only once the new bytes are known to fit, and so that a program stopped at
// any point leaves the old text or the new (line ends may follow either). False with the reason
// on failure; the old file is then unchanged.
bool write(const QString &path, const QByteArray &bytes, Reason *why);
// The same with the reason in English words.
bool write(const QString &path, const QByteArray &bytes, QString *why = nullptr);

#ifndef Q_OS_WIN
// Writes all of bytes into an open pipe or device, each write checked.
bool writeInto(int fd, const QByteArray &bytes, Reason *why);
#endif

// A system error number in the English words the messages use ("the disk is full").
QString reason(int error);

// For tests: makes the nth call (from 1, counted from this call) of one step fail with error.
// Several may be armed at once; each fails once.
namespace Faults {
enum class Step
{
    Create, // the temporary file beside the target
    Write,
    Sync,
    Close,
    Rename,
    Truncate // the in-place rewrite's cut to the new length
};
void failAt(Step step, int nth, int error);
// Ends the process at once (SIGKILL) at the nth point of a write, counted from this call: a
// point lies before and after every call that touches the disk. 0: never.
void endAt(int nth);
void clear();
} // namespace Faults

} // namespace GuardedFile
