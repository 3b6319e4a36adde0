#include "engine/StationWatch.h"

#include "serial/ComPortMap.h"
#include "serial/PortAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// The node a path leads to now; empty when it leads nowhere.
QString identityOf(const QString &device)
{
#ifdef Q_OS_WIN
    return PortAccess::exists(device) ? device : QString();
#else
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1:%2:%3")
        .arg(quint64(st.st_dev))
        .arg(quint64(st.st_ino))
        .arg(quint64(st.st_rdev));
#endif
}

} // namespace

StationWatch::StationWatch(const QList<Target> &paths, bool adapters, QObject *parent)
    : QObject(parent), m_paths(paths), m_adapters(adapters)
{
    m_poll.setInterval(PollMs);
    connect(&m_poll, &QTimer::timeout, this, &StationWatch::look);
    // A change in a watched path's folder (or in /dev) is looked at at once; the poll stays for
    // what the folders do not tell (a symlink's target coming back, a folder made later).
    QStringList folders;
    if (m_adapters)
        folders << QStringLiteral("/dev");
    for (const Target &target : std::as_const(m_paths)) {
        const QString folder = QFileInfo(target.device).absolutePath();
        if (!folders.contains(folder) && QFileInfo(folder).isDir())
            folders << folder;
    }
    if (!folders.isEmpty())
        m_dev.addPaths(folders);
    connect(&m_dev, &QFileSystemWatcher::directoryChanged, this, [this](const QString &folder) {
        if (folder == QLatin1String("/dev"))
            m_devChanged = true;
        look();
    });
}

void StationWatch::start()
{
    look();
    m_poll.start();
}

void StationWatch::stop()
{
    m_poll.stop();
}

QList<Target> StationWatch::listAdapters() const
{
    QList<Target> found;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (ComPortMap::isAdapterName(info.portName()))
            found.append({QString(), info.systemLocation()});
    }
    return found;
}

void StationWatch::look()
{
    QList<Present> now;
    const auto add = [&now](const Target &target) {
        if (std::any_of(now.begin(), now.end(),
                        [&](const Present &p) { return p.target.device == target.device; }))
            return;
        const QString identity = identityOf(target.device);
        if (!identity.isEmpty())
            now.append({target, identity});
    };
    for (const Target &target : std::as_const(m_paths))
        add(target);
    if (m_adapters) {
        if (m_devChanged) { // the list is read only when /dev has changed
            m_devChanged = false;
            m_adapterTargets = listAdapters();
        }
        for (const Target &target : std::as_const(m_adapterTargets))
            add(target);
    }
    const auto same = [](const Present &a, const Present &b) {
        return a.target.device == b.target.device && a.identity == b.identity;
    };
    // Gone first: a device unplugged and plugged again between two looks leads to another node.
    const QList<Present> before = m_present;
    m_present = now;
    for (const Present &old : before) {
        if (std::none_of(now.begin(), now.end(), [&](const Present &p) { return same(p, old); }))
            emit vanished(old.target);
    }
    for (const Present &p : std::as_const(now)) {
        if (std::none_of(before.begin(), before.end(),
                         [&](const Present &old) { return same(p, old); }))
            emit appeared(p.target);
    }
}
