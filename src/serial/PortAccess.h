#pragma once

#include <QSerialPort>
#include <QString>

// What this machine lets us do with a serial device, told without opening it, and what a
// failed open means. One copy for the windows' serial port and the command line's engine.
namespace PortAccess {

// Whether the path names something (a dangling symlink does not).
bool exists(const QString &device);
// Whether this user may read and write the device.
bool hasAccess(const QString &device);
// The group that owns the device ("dialout" when it cannot be told).
QString deviceGroup(const QString &device);
// The login name of the user running the program.
QString loginName();
// The group whose members may read and write the device, when joining it is advice to give
// (not root's group); empty otherwise.
QString joinableGroup(const QString &device);
// Whether the group database lists this user in group (as a member or by the login's own
// group) while this process is without it: the user was added after the session began, and
// membership is read at login.
bool joinedAfterLogin(const QString &group);
// For that case: "you were added to 'dialout' after this session began: log out and in again
// (or run `newgrp dialout`)".
QString reloginAdvice(const QString &group);
// "owner root, mode 600".
QString ownerAndMode(const QString &device);
// One sentence for a user who may not open the device: which group to join and how, with the
// user's own login name in the command; without such a group, whom to ask for what. A user the
// group already lists is told to log in again instead.
QString accessHint(const QString &device);

// The pid a lock file in force for the device names (see SerialLock), or 0.
qint64 lockHolder(const QString &device);
// Another process that holds the device: the one its lock file names, else one that has it
// open (as far as this user may see other processes' files). 0 when none is seen.
qint64 holder(const QString &device);
// The program name of a process ("minicom"), empty when it cannot be told.
QString processName(qint64 pid);

// Whether the path leads to a terminal device, told from its device numbers without opening
// it: a regular file, a folder, a FIFO, /dev/null or /dev/zero is none.
bool isSerialDevice(const QString &device);

enum class State
{
    Free,
    Busy,      // a lock file in force, or one that is not a regular file
    Denied,    // no read/write permission
    Absent,    // the path names nothing
    NotSerial, // something that is no serial device
};
// Tells the state without opening the device.
State probe(const QString &device);
// "free", "busy", "denied", "absent", "not-serial".
QString stateName(State state);

// When this process has too few descriptors left to open a port: "too many ports at once for
// this process's limit of 64 open files"; empty otherwise.
QString descriptorShortage();

// A failed QSerialPort::open as the classic control numbers it (Protocol::Error) with its
// description: 8002 for a path that is no serial device, 8005 for a device in use, 8010 for no
// access, a device that refused, or too few descriptors left (which Qt reports as either of the
// others).
struct OpenFailure
{
    int number = 0;
    QString description;
};
OpenFailure classifyOpenError(QSerialPort::SerialPortError error, const QString &device,
                              const QString &why);

// Whether an error on an open port means the device is gone (unplugged, peer closed). Such a
// port keeps signalling the error until it is closed. Timeouts and the modem lines a pty refuses
// are harmless.
bool meansDeviceLost(QSerialPort::SerialPortError error);

} // namespace PortAccess
