#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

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
    // The USB port in a device's sysfs path (".../usb1/1-2/1-2.3/1-2.3:1.0/ttyUSB0" gives
    // "1-2.3"); empty when there is none.
    static QString usbPortOf(const QString &sysfsPath);
};

// When to look at serial devices again, for the watches of devices: a change in the folder of
// a path watched (the nearest folder there is, so that one made later is watched once it is
// there) or in /dev, and, for what the folders do not tell (a symlink's target coming back), a
// poll. Looks at nothing itself and opens nothing.
class FolderPoll : public QObject
{
    Q_OBJECT
public:
    explicit FolderPoll(int pollMs, QObject *parent = nullptr);

    // The folders of paths, and /dev with dev.
    void start(const QStringList &paths, bool dev);
    void stop();
    // Watches the nearest folders there are now.
    void refresh();

signals:
    // A watched folder changed; dev when it was /dev (the list of serial ports may differ).
    void changed(bool dev);
    // The poll's time.
    void due();

private:
    QFileSystemWatcher m_watcher;
    QTimer m_poll;
    QStringList m_paths;
    bool m_dev = false;
    bool m_active = false;
};

// Watches for a vanished serial device to come back: the same path, or the same USB adapter
// under any name. The device's folder is watched for changes and, as a fallback and for retries,
// looked at PollMs apart; a look is a stat, and the list of serial ports is read only after a
// change of /dev. Nothing is opened here.
class DeviceWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int PollMs = 500;

    explicit DeviceWatch(QObject *parent = nullptr);

    // Whether a device by this name can come back: a pseudo-terminal's own name (/dev/pts/N)
    // never means the same device again, though a link to one can.
    static bool canReturn(const QString &path);

    void start(const DeviceIdentity &device);
    void stop();
    bool isWatching() const { return m_watching; }
    DeviceIdentity device() const { return m_device; }

    // Looks now.
    void check();

signals:
    // The device is there, at path (the one watched, or the adapter's new name). Raised again
    // at later looks while the watch goes on (a device may not open at once): stop() it once
    // the device is open.
    void deviceReturned(const QString &path);

private:
    void onFolderChanged(bool dev);
    bool pathPresent() const;
    QString findAdapter();

    FolderPoll m_looks;
    DeviceIdentity m_device;
    bool m_watching = false;
    bool m_scanPorts = false; // /dev changed since the ports were last listed
};
