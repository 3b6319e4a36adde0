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
    Free,       // no lock, or one Qt would find stale and remove
    Held,       // a lock Qt would respect
    NotRegular, // a FIFO, symlink, device or folder: never to be opened
};

struct State
{
    Kind kind = Kind::Free;
    QString path;   // the lock file that decided
    qint64 pid = 0; // the holder it names, when it names one
};

// The lock of the device as given and, for a symlink, of the device it leads to.
State check(const QString &device);

// Why an open is refused: "/dev/pts/3 is in use by another program", "/dev/pts/3 is busy: the
// lock file /var/lock/LCK..pts_3 is not a regular file; remove it". Empty when free.
QString busyText(const QString &device, const State &state);

} // namespace SerialLock
