#pragma once

#include "serial/ComPortMap.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

class QSerialPortInfo;

// Who a serial device is, so that it is known again when it comes back: its path and, for a
// USB adapter, what stays when it returns under another name.
struct DeviceIdentity
{
    QString path; // as opened: a link keeps its own name
    QString serialNumber;
    quint16 vendorId = 0;
    quint16 productId = 0;
    bool hasUsbIds = false;
    QString usbPort; // the USB port it hangs on ("1-1.2"), where the system tells

    // The device at path as it is now; only the path for one that is not listed (a pty).
    static DeviceIdentity of(const QString &path);
    static DeviceIdentity of(const QSerialPortInfo &info);
    // The same adapter: the same VID:PID and serial number; without a serial number, the same
    // VID:PID on the same USB port.
    bool sameAdapter(const DeviceIdentity &other) const;
    // "A1B2C3D4 0403:6001": the serial number and VID:PID it has; empty for a device that is no
    // USB adapter (a built-in port, a pseudo-terminal).
    QString adapterText() const;
    // The path a path leads to (through symlinks); the path itself when it leads nowhere.
    static QString resolved(const QString &path);
    // The device node a path leads to now, by its numbers ("188:0"): every name of one device
    // (links, another node made for it) gives the same. Empty when the path leads to no
    // character device. On Windows the port's name.
    static QString nodeOf(const QString &path);
#ifndef Q_OS_WIN
    // The same for a device number already known (a stat's st_rdev).
    static QString nodeOf(quint64 rdev);
#endif
    // Which device a path names, to tell two names of one device from two devices: its node
    // where it leads to one ("node 188:0"), else where it leads, else the path itself.
    static QString keyOf(const QString &path);
    // The same for a path whose node is already known (empty: no character device).
    static QString keyOf(const QString &path, const QString &node);
    // The USB port in a device's sysfs path (".../usb1/1-2/1-2.3/1-2.3:1.0/ttyUSB0" gives
    // "1-2.3"); empty when there is none.
    static QString usbPortOf(const QString &sysfsPath);
};

// Tells when serial devices appear at watched paths and vanish, opening none. A look is a stat
// of each path; the paths' folders (the nearest there is, so that one made later is watched once
// it is there) and, where the list of serial ports matters, /dev are watched, so that a change is
// looked at at once; a poll looks for what the folders do not tell (a symlink's target coming
// back). The list of serial ports is read only after a change of /dev. A device is known by its
// key (DeviceIdentity::keyOf): two paths that lead to one device are one device, the first path
// watched naming it.
//
// Two forms of watch:
// - a station's, start(paths, adapters): looked at at once and StationPollMs apart; what is
//   there at start counts as appearing, a path counts once it has led to the same device for
//   SettleMs, and anything at a path counts (what it is, the job on it tells); with adapters,
//   every USB and ACM adapter the system lists is watched too.
// - a vanished device's, start(device): at its path, or a USB adapter under whatever name the
//   system lists it by; first looked at at the first change or poll (ReturnPollMs apart), a
//   character device counts at once and is told again at every look, since it may not open at
//   first: stop() the watch once it is open.
class DeviceWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int StationPollMs = 250;
    // A link that comes and goes faster (a loose plug, a flapping udev rule) is no device.
    static constexpr int SettleMs = 200;
    static constexpr int ReturnPollMs = 500;

    explicit DeviceWatch(QObject *parent = nullptr);

    // Whether a device by this name can come back: a pseudo-terminal's own name (/dev/pts/N)
    // never means the same device again, though a link to one can.
    static bool canReturn(const QString &path);

    void start(const QList<Target> &paths, bool adapters);
    void start(const DeviceIdentity &device);
    void stop();
    bool isWatching() const { return m_watching; }

signals:
    // A device came, at the first watched path that leads to it (an adapter found in the list
    // of ports: by the name listed, without a COM name).
    void appeared(const Target &target, const QString &key);
    // No path leads to that device any more (or each leads to a new one: a replug).
    void vanished(const QString &key);

private:
    struct Sight
    {
        QString key;
        QString instance; // the device itself: a replug, or another node, gives another
        QString stamp;    // the path itself: a link made again gives another
    };
    struct Seen
    {
        Target target;
        Sight sight;
        QElapsedTimer since;
        bool settled = false;
    };

    void begin(const QList<Target> &paths, int pollMs);
    void look(bool polled);
    void watchFolders();
    std::optional<Sight> sightOf(const QString &device) const;
    QList<Target> listPorts() const;

    // The form's rules.
    int m_settleMs = 0;
    bool m_devicesOnly = false; // only a character device counts
    bool m_tellAgain = false;   // at every look while it is there
    bool m_adapters = false;
    DeviceIdentity m_returning; // the vanished device, known again by what it is

    QList<Target> m_paths;
    QList<Target> m_listed; // from the list of ports, read after /dev changed
    QList<Seen> m_seen;     // paths that led to a device at the last look
    QStringList m_present;  // told as appeared and not yet as vanished
    QFileSystemWatcher m_folders;
    QTimer m_poll;
    QTimer m_settle; // the next look once a path has settled
    bool m_devChanged = true;
    bool m_watching = false;
};
