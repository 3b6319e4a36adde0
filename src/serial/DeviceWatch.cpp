/*
 * Recognises serial devices and tells when they come and go. Folder changes, a poll and a settle
 * timer all lead to look(), which lists the paths there now, carries over the unchanged ones, and
 * compares the settled devices with those of the last look to emit vanished() and appeared(). One
 * start() watches a set of paths and, if asked, the adapters; the other waits for one lost device,
 * under its old name or as the same USB adapter under a new one. Both go through begin(), so an
 * object has one watch at a time.
 */
#include "serial/DeviceWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <algorithm>
#include <utility>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace {

#ifndef Q_OS_WIN
const QString DevFolder = QStringLiteral("/dev");
#endif

} // namespace

QString DeviceIdentity::resolved(const QString &path)
{
    // Follows links, so a name under /dev/serial/by-id gives the device it leads to; a path that
    // does not exist has no canonical form and comes back as given.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

DeviceIdentity DeviceIdentity::of(const QSerialPortInfo &info)
{
    DeviceIdentity id;
    id.path = info.systemLocation();
    id.serialNumber = info.serialNumber();
    id.hasUsbIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
    id.vendorId = info.vendorIdentifier();
    id.productId = info.productIdentifier();
#ifdef Q_OS_LINUX
    // The sysfs path of the device holds the USB port it is plugged into, which tells apart two
    // adapters of one model that have no serial number.
    if (id.hasUsbIds)
        id.usbPort =
            usbPortOf(QFileInfo(QStringLiteral("/sys/class/tty/%1/device").arg(info.portName()))
                          .canonicalFilePath());
#endif
    return id;
}

DeviceIdentity DeviceIdentity::of(const QString &path)
{
    DeviceIdentity id;
    id.path = path;
#ifndef Q_OS_WIN
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // Pseudo-terminals are never listed: their path is all there is.
    if (canonical.isEmpty() || canonical.startsWith(QLatin1String("/dev/pts/")))
        return id;
#else
    const QString canonical = path;
#endif
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        // A bare port name such as ttyUSB0 is found too, not only a path or a link to it.
        if (info.systemLocation() == path || info.systemLocation() == canonical ||
            info.portName() == path) {
            DeviceIdentity found = of(info);
            // The caller's path is kept, so a link stays the name to watch and does not turn into
            // the number the adapter has at the moment.
            found.path = path;
            return found;
        }
    }
    return id;
}

QString DeviceIdentity::adapterText() const
{
    QStringList parts;
    if (!serialNumber.isEmpty())
        parts << serialNumber;
    // Four hex digits each, with leading zeros: 0x0403 and 0x6001 give 0403:6001.
    if (hasUsbIds)
        parts << QStringLiteral("%1:%2")
                     .arg(vendorId, 4, 16, QLatin1Char('0'))
                     .arg(productId, 4, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(' '));
}

bool DeviceIdentity::sameAdapter(const DeviceIdentity &other) const
{
    // Without USB ids there is nothing to go by, so such a device is not the same as any other,
    // nor as itself.
    if (!hasUsbIds || !other.hasUsbIds || vendorId != other.vendorId ||
        productId != other.productId)
        return false;
    // A serial number on either side decides, and one side without it means different adapters.
    // Only when both lack it does the USB port count, so such an adapter moved to another port is
    // taken for a different one.
    if (!serialNumber.isEmpty() || !other.serialNumber.isEmpty())
        return serialNumber == other.serialNumber;
    return !usbPort.isEmpty() && usbPort == other.usbPort;
}

QString DeviceIdentity::nodeOf(const QString &path)
{
#ifdef Q_OS_WIN
    return path.toUpper();
#else
    struct stat st
    {
    };
    // stat() follows links, so a link and its device give the same node. A missing path or a plain
    // file has none.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 ||
        !S_ISCHR(st.st_mode))
        return {};
    return nodeOf(quint64(st.st_rdev));
#endif
}

#ifndef Q_OS_WIN
QString DeviceIdentity::nodeOf(quint64 rdev)
{
    // The device number as major:minor, for example 188:0 for /dev/ttyUSB0 on Linux.
    return QStringLiteral("%1:%2").arg(major(dev_t(rdev))).arg(minor(dev_t(rdev)));
}
#endif

QString DeviceIdentity::keyOf(const QString &path)
{
    return keyOf(path, nodeOf(path));
}

QString DeviceIdentity::keyOf(const QString &path, const QString &node)
{
    // Going by the node gives two paths to one device the same key, which look() needs to report
    // it once. The prefix keeps these keys apart from those that are paths.
    if (!node.isEmpty())
        return QStringLiteral("node ") + node;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

QString DeviceIdentity::usbPortOf(const QString &sysfsPath)
{
    // A USB device is named bus-port[.port...]; its interfaces add ":config.interface".
    static const QRegularExpression portName(QStringLiteral("^\\d+-\\d+(\\.\\d+)*$"));
    const QStringList parts = sysfsPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Searched from the end, as the hubs come first: in .../1-2/1-2.3/1-2.3:1.0 the last part is
    // an interface and does not match, so the result is 1-2.3.
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        if (portName.match(*it).hasMatch())
            return *it;
    }
    return {};
}

DeviceWatch::DeviceWatch(QObject *parent) : QObject(parent)
{
    m_poll.setTimerType(Qt::CoarseTimer);
    m_settle.setSingleShot(true);
    // Only the poll passes true, which lets look() list the ports for a returning adapter.
    connect(&m_poll, &QTimer::timeout, this, [this] { look(true); });
    connect(&m_settle, &QTimer::timeout, this, [this] { look(false); });
    connect(&m_folders, &QFileSystemWatcher::directoryChanged, this, [this](const QString &folder) {
        if (!m_watching)
            return;
#ifndef Q_OS_WIN
        if (folder == DevFolder)
            m_devChanged = true; // the list of serial ports may differ
#else
        Q_UNUSED(folder);
#endif
        look(false);
    });
}

bool DeviceWatch::canReturn(const QString &path)
{
#ifdef Q_OS_WIN
    return !path.isEmpty();
#else
    // The number of a closed pseudo-terminal is given out again, so the same path later does not
    // mean the same device.
    return !path.isEmpty() && !path.startsWith(QLatin1String("/dev/pts/"));
#endif
}

// Devices that are there already are reported too, once they have lasted SettleMs. The members are
// set before begin(), which reads m_adapters and m_returning to choose the folders.
void DeviceWatch::start(const QList<Target> &paths, bool adapters)
{
    m_settleMs = SettleMs;
    m_devicesOnly = false;
    m_tellAgain = false;
    m_adapters = adapters;
    m_returning = {};
    begin(paths, StationPollMs);
    look(false);
}

void DeviceWatch::start(const DeviceIdentity &device)
{
    // With no settle time the device is reported by the first look that finds it. m_tellAgain
    // repeats appeared() at each look while it is there, so a receiver that could not open it yet
    // gets another chance.
    m_settleMs = 0;
    m_devicesOnly = true;
    m_tellAgain = true;
    m_adapters = false;
    m_returning = device;
    // Not looked at yet: the device has only just gone.
    begin({Target{QString(), device.path}}, ReturnPollMs);
}

void DeviceWatch::begin(const QList<Target> &paths, int pollMs)
{
    stop();
    m_paths = paths;
    m_listed.clear();
    m_seen.clear();
    m_present.clear();
    // Starts out as changed, so the ports are listed without waiting for something to happen in
    // /dev.
    m_devChanged = m_adapters || m_returning.hasUsbIds;
    m_watching = true;
    watchFolders();
    m_poll.start(pollMs);
}

void DeviceWatch::stop()
{
    m_watching = false;
    m_poll.stop();
    m_settle.stop();
    const QStringList folders = m_folders.directories();
    if (!folders.isEmpty())
        m_folders.removePaths(folders);
}

void DeviceWatch::watchFolders()
{
#ifndef Q_OS_WIN
    QStringList wanted;
    if (m_adapters || m_returning.hasUsbIds)
        wanted << DevFolder;
    // A path's own folder, or the nearest one there is (/dev/serial/by-id goes with the last
    // adapter).
    for (const Target &target : std::as_const(m_paths)) {
        QString folder = QFileInfo(target.device).absolutePath();
        // Climbs until a folder exists: without /dev/serial, a path in /dev/serial/by-id has /dev
        // watched. As look() comes here each time, the deeper folders are added once they are
        // made.
        while (!QFileInfo(folder).isDir() && folder != QLatin1String("/"))
            folder = QFileInfo(folder).absolutePath();
        if (!wanted.contains(folder))
            wanted << folder;
    }
    // A deleted folder drops out of Qt's list, so it is added again when it comes back.
    const QStringList watched = m_folders.directories();
    for (const QString &folder : std::as_const(wanted)) {
        if (!watched.contains(folder))
            m_folders.addPath(folder);
    }
#endif
}

std::optional<DeviceWatch::Sight> DeviceWatch::sightOf(const QString &device) const
{
#ifdef Q_OS_WIN
    // No node to look at: a port is there while the system lists it.
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    if (std::none_of(ports.cbegin(), ports.cend(), [&](const QSerialPortInfo &info) {
            return info.portName().compare(device, Qt::CaseInsensitive) == 0;
        }))
        return std::nullopt;
    return Sight{DeviceIdentity::keyOf(device), device, device};
#else
    struct stat st
    {
    };
    struct stat own
    {
    };
    const QByteArray name = QFile::encodeName(device);
    // stat() looks at the device, lstat() at the path's own entry. A link that leads nowhere fails
    // the first and counts as absent.
    if (::stat(name.constData(), &st) != 0 || ::lstat(name.constData(), &own) != 0)
        return std::nullopt;
    const bool isDevice = S_ISCHR(st.st_mode);
    if (m_devicesOnly && !isDevice)
        return std::nullopt;
    Sight sight;
    sight.key = DeviceIdentity::keyOf(device, isDevice ? DeviceIdentity::nodeOf(quint64(st.st_rdev))
                                                       : QString());
    // instance tells whether the path leads to the same device node, stamp whether the path's own
    // entry is the same. The change time in stamp shows a link made again even if it got the old
    // inode number.
    sight.instance = QStringLiteral("%1:%2:%3")
                         .arg(quint64(st.st_dev))
                         .arg(quint64(st.st_ino))
                         .arg(quint64(st.st_rdev));
    sight.stamp = QStringLiteral("%1:%2:%3.%4")
                      .arg(quint64(own.st_dev))
                      .arg(quint64(own.st_ino))
                      .arg(qint64(own.st_ctim.tv_sec))
                      .arg(qint64(own.st_ctim.tv_nsec));
    return sight;
#endif
}

QList<Target> DeviceWatch::listPorts() const
{
    QList<Target> found;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        // A port is wanted as any adapter, or as the lost one under whatever name it has now.
        if ((m_adapters && ComPortMap::isAdapterName(info.portName())) ||
            (m_returning.hasUsbIds && m_returning.sameAdapter(DeviceIdentity::of(info))))
            found.append({QString(), info.systemLocation()});
    }
    return found;
}

void DeviceWatch::look(bool polled)
{
    if (!m_watching)
        return;
    watchFolders(); // a folder made since
    QList<Seen> now;
    bool nameTaken = false;
    const auto see = [&](const Target &target) {
        // The first entry for a path wins. m_paths are seen before m_listed, so a path that is in
        // both keeps its COM name.
        if (std::any_of(now.cbegin(), now.cend(),
                        [&](const Seen &s) { return s.target.device == target.device; }))
            return;
        const std::optional<Sight> sight = sightOf(target.device);
        if (!sight)
            return;
        // A USB adapter's name may have gone to another adapter meanwhile.
        if (m_returning.hasUsbIds && target.device == m_returning.path) {
            // Only a known mismatch counts: while the system has not told the USB ids yet, the old
            // name is taken for the old device.
            const DeviceIdentity there = DeviceIdentity::of(target.device);
            if (there.hasUsbIds && !m_returning.sameAdapter(there)) {
                nameTaken = true;
                return;
            }
        }
        const auto old = std::find_if(m_seen.cbegin(), m_seen.cend(), [&](const Seen &s) {
            return s.target.device == target.device;
        });
        // The same while it leads to the same device; before it has settled, also while the
        // path itself is the same one (a link gone and made again between two looks starts
        // over).
        if (old != m_seen.cend() && old->sight.instance == sight->instance &&
            (old->settled || old->sight.stamp == sight->stamp)) {
            // The old entry is taken over whole, with its start time, so looking again does not
            // prolong the wait.
            now << *old;
            return;
        }
        Seen seen{target, *sight, {}, false};
        seen.since.start();
        now << seen;
    };
    for (const Target &target : std::as_const(m_paths))
        see(target);
    // After a change of /dev, adapters' names are listed at once; an adapter known by what it is
    // at the poll, by when the system has told what it is (and a burst of changes costs one
    // listing), or at once when its old name turned out to be another adapter's.
    if ((m_devChanged && (m_adapters || polled)) || nameTaken) {
        // Cleared only when the ports are listed: a change seen between two polls stays noted
        // until the next poll.
        m_devChanged = false;
        m_listed = listPorts();
    }
    // The last listing serves until the next one; see() leaves out the entries that are gone.
    for (const Target &target : std::as_const(m_listed))
        see(target);

    int wait = -1;
    for (Seen &seen : now) {
        if (seen.settled)
            continue;
        // With a settle time of 0 nothing is left to wait for, and the path settles in this same
        // look.
        const qint64 left = m_settleMs - seen.since.elapsed();
        if (left <= 0)
            seen.settled = true;
        else if (wait < 0 || left < wait)
            wait = int(left);
    }
    m_seen = now;
    // Set for the path that settles soonest: with 300 and 120 ms left it fires after 120, and that
    // look sets it for the other.
    if (wait >= 0)
        m_settle.start(wait);

    QStringList present;
    QList<Target> came; // the first path of each device, in the order watched
    for (const Seen &seen : std::as_const(m_seen)) {
        if (!seen.settled || present.contains(seen.sight.key))
            continue;
        // present and came grow together, so one index means the same device in both.
        present << seen.sight.key;
        came << seen.target;
    }
    // Gone first: a device plugged in again between two looks is a new one, gone until its
    // path has settled again.
    const QStringList before = std::exchange(m_present, present);
    for (const QString &key : before) {
        if (!present.contains(key))
            emit vanished(key);
    }
    // m_watching is asked again before each signal, so a receiver that calls stop() at the first
    // device hears of no further one.
    for (qsizetype i = 0; i < came.size() && m_watching; ++i) {
        if (m_tellAgain || !before.contains(present[i]))
            emit appeared(came[i], present[i]);
    }
}
