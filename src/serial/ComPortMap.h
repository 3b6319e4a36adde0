#pragma once

#include <QString>

// A serial device to try or to watch: its COM name where it has one ("COM3", else empty) and its
// path.
struct Target
{
    QString port;
    QString device;
    bool operator==(const Target &) const = default;
    // "COM1 /dev/ttyUSB0", or the device alone when it has no COM name.
    QString name() const { return port.isEmpty() ? device : port + QLatin1Char(' ') + device; }
};

// Which serial device a COM number means on this machine.
// Windows: COMn is "COMn". Linux: the device named by QK4710_COM<n> when that is set;
// otherwise the n-th serial port Qt lists, USB and ACM adapters first, then the others by name.
namespace ComPortMap {

// Whether a port name (ttyUSB0) is a USB or ACM serial adapter, which the default map puts
// first; the built-in ports are the others.
bool isAdapterName(const QString &portName);

// The environment variable that names COM number n's device: "QK4710_COM1".
QString variableFor(int comPort);
// Whether that variable is set, and the device it names.
bool isNamed(int comPort);
QString namedDevice(int comPort);

// The device for COM number n; empty when there is none.
QString deviceFor(int comPort);

// One line for the user: the device and, where known, the adapter ("/dev/ttyUSB0 - FT232R USB
// UART, USB 0403:6001"), or a note that there is none.
QString describe(int comPort);

// Describes a device given by its name or path, as describe() does.
QString describeDevice(const QString &device);

// Whether a text names a serial device of this machine (a device path such as /dev/ttyUSB0, or
// a port name that Qt lists such as ttyUSB0 or COM7). Gives the name to open, or empty.
QString resolveDeviceName(const QString &text);

} // namespace ComPortMap
