#include "serial/DeviceWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <algorithm>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace {

#ifndef Q_OS_WIN
const QString DevFolder = QStringLiteral("/dev");
#endif

} // namespace

DeviceIdentity DeviceIdentity::of(const QSerialPortInfo &info)
{
    DeviceIdentity id;
    id.path = info.systemLocation();
    id.serialNumber = info.serialNumber();
    id.hasUsbIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
    id.vendorId = info.vendorIdentifier();
    id.productId = info.productIdentifier();
#ifdef Q_OS_LINUX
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
        if (info.systemLocation() == path || info.systemLocation() == canonical ||
            info.portName() == path) {
            DeviceIdentity found = of(info);
            found.path = path;
            return found;
        }
    }
    return id;
}

bool DeviceIdentity::sameAdapter(const DeviceIdentity &other) const
{
    if (!hasUsbIds || !other.hasUsbIds || vendorId != other.vendorId ||
        productId != other.productId)
        return false;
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
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 ||
        !S_ISCHR(st.st_mode))
        return {};
    return nodeOf(quint64(st.st_rdev));
#endif
}

#ifndef Q_OS_WIN
QString DeviceIdentity::nodeOf(quint64 rdev)
{
    return QStringLiteral("%1:%2").arg(major(dev_t(rdev))).arg(minor(dev_t(rdev)));
}
#endif

QString DeviceIdentity::keyOf(const QString &path)
{
    const QString node = nodeOf(path);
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
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        if (portName.match(*it).hasMatch())
            return *it;
    }
    return {};
}

FolderPoll::FolderPoll(int pollMs, QObject *parent) : QObject(parent)
{
    m_poll.setInterval(pollMs);
    m_poll.setTimerType(Qt::CoarseTimer);
    connect(&m_poll, &QTimer::timeout, this, &FolderPoll::due);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &folder) {
        if (!m_active)
            return;
#ifndef Q_OS_WIN
        emit changed(folder == DevFolder);
#else
        Q_UNUSED(folder);
        emit changed(false);
#endif
    });
}

void FolderPoll::start(const QStringList &paths, bool dev)
{
    stop();
    m_paths = paths;
    m_dev = dev;
    m_active = true;
    refresh();
    m_poll.start();
}

void FolderPoll::stop()
{
    m_active = false;
    m_poll.stop();
    const QStringList folders = m_watcher.directories();
    if (!folders.isEmpty())
        m_watcher.removePaths(folders);
}

void FolderPoll::refresh()
{
#ifndef Q_OS_WIN
    if (!m_active)
        return;
    QStringList wanted;
    if (m_dev)
        wanted << DevFolder;
    // A path's own folder, or the nearest one there is (/dev/serial/by-id goes with the last
    // adapter).
    for (const QString &path : std::as_const(m_paths)) {
        QString folder = QFileInfo(path).absolutePath();
        while (!QFileInfo(folder).isDir() && folder != QLatin1String("/"))
            folder = QFileInfo(folder).absolutePath();
        if (!wanted.contains(folder))
            wanted << folder;
    }
    const QStringList watched = m_watcher.directories();
    for (const QString &path : std::as_const(wanted)) {
        if (!watched.contains(path))
            m_watcher.addPath(path);
    }
#endif
}

DeviceWatch::DeviceWatch(QObject *parent) : QObject(parent), m_looks(PollMs)
{
    connect(&m_looks, &FolderPoll::due, this, &DeviceWatch::check);
    connect(&m_looks, &FolderPoll::changed, this, &DeviceWatch::onFolderChanged);
}

bool DeviceWatch::canReturn(const QString &path)
{
#ifdef Q_OS_WIN
    return !path.isEmpty();
#else
    return !path.isEmpty() && !path.startsWith(QLatin1String("/dev/pts/"));
#endif
}

void DeviceWatch::start(const DeviceIdentity &device)
{
    stop();
    m_device = device;
    m_watching = true;
    m_scanPorts = device.hasUsbIds;
    m_looks.start({m_device.path}, m_device.hasUsbIds);
}

void DeviceWatch::stop()
{
    m_watching = false;
    m_looks.stop();
}

void DeviceWatch::onFolderChanged(bool dev)
{
    if (!m_watching)
        return;
    if (dev)
        m_scanPorts = m_device.hasUsbIds;
    // The path at once; another name of the adapter at the next poll, which bounds the cost of
    // listing ports when /dev changes often.
    if (pathPresent())
        check();
}

bool DeviceWatch::pathPresent() const
{
#ifdef Q_OS_WIN
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    return std::any_of(ports.cbegin(), ports.cend(), [this](const QSerialPortInfo &info) {
        return info.portName().compare(m_device.path, Qt::CaseInsensitive) == 0;
    });
#else
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(m_device.path).constData(), &st) == 0 && S_ISCHR(st.st_mode);
#endif
}

QString DeviceWatch::findAdapter()
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        if (m_device.sameAdapter(DeviceIdentity::of(info)))
            return info.systemLocation();
    }
    return {};
}

void DeviceWatch::check()
{
    if (!m_watching)
        return;
    m_looks.refresh();
    if (pathPresent()) {
        // A USB device's name may have gone to another adapter meanwhile.
        const DeviceIdentity now =
            m_device.hasUsbIds ? DeviceIdentity::of(m_device.path) : DeviceIdentity{};
        if (!now.hasUsbIds || m_device.sameAdapter(now)) {
            emit deviceReturned(m_device.path);
            return;
        }
        m_scanPorts = true;
    }
    if (!m_scanPorts)
        return;
    const QString found = findAdapter();
    // Listed again at the next poll while the watch goes on, since it may not open at once.
    m_scanPorts = !found.isEmpty();
    if (!found.isEmpty())
        emit deviceReturned(found);
}
