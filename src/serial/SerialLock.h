#pragma once

#include <QString>

// The serial lock files an open through Qt's serial port meets, judged without opening the
// device and without following, blocking on or reading more than a few hundred bytes of what
// lies in the lock folder (which everyone may write to). One judge for the listing and for
// every open, so that both say the same.
namespace SerialLock {

// The lock file Qt takes for a device: its name as given (no symlink resolved), without
// "/dev/", every "/" made "_", in the first lock folder this user may read and write:
// "/var/lock/LCK..pts_3". Empty without such a folder.
QString lockPath(const QString &device);

enum class Kind
{
    Free,       // no lock, or a stale one that Qt removes
    Held,       // a lock in force: one that names a live process, in whatever format and
                // however old, or one that Qt respects
    NotRegular, // a FIFO, symlink, device or folder: never to be opened
};

struct State
{
    Kind kind = Kind::Free;
    QString path;    // the lock file that decided
    qint64 pid = 0;  // the holder it names, when it names one
    QString program; // the holder's program, as the lock or the system names it
    QString host;    // the holder's host, when the lock names another one
};

// The lock of the device as given and, for a symlink, of the device it leads to. A lock whose
// process is alive is held: Qt's own (pid, program, host, ...), the HDB one ("%10d\n"),
// minicom's ("%10d minicom user\n") and the old binary pid. Qt gives up on any of them after
// 30 s and would take a live program's port: the programs check here first and never open it.
State check(const QString &device);

// Why it is busy: "held by process 812 (minicom)", "held by the lock file
// /var/lock/LCK..pts_3", "the lock file /var/lock/LCK..pts_3 is not a regular file; remove it".
// Empty when free.
QString reason(const State &state);

// Why an open is refused: "/dev/pts/3 is in use by another program: held by process 812
// (minicom)", "/dev/pts/3 is busy: the lock file /var/lock/LCK..pts_3 is not a regular file;
// remove it". Empty when free.
QString busyText(const QString &device, const State &state);

} // namespace SerialLock
