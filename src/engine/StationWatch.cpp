#include "engine/StationWatch.h"

#include "serial/ComPortMap.h"
#include "serial/DeviceWatch.h"
#include "serial/PortAccess.h"

#include <QFile>
#include <QSerialPortInfo>

#include <algorithm>
#include <optional>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

struct Sight
{
    QString node;
    QString instance;
    QString stamp;
};

// What a path leads to now; nothing when it leads nowhere.
std::optional<Sight> sightOf(const QString &device)
{
#ifdef Q_OS_WIN
    if (!PortAccess::exists(device))
        return std::nullopt;
    return Sight{DeviceIdentity::nodeOf(device), device, device};
#else
    struct stat st
    {
    };
    struct stat own
    {
    };
    const QByteArray name = QFile::encodeName(device);
    if (::stat(name.constData(), &st) != 0 || ::lstat(name.constData(), &own) != 0)
        return std::nullopt;
    Sight sight;
    sight.instance = QStringLiteral("%1:%2:%3")
                         .arg(quint64(st.st_dev))
                         .arg(quint64(st.st_ino))
                         .arg(quint64(st.st_rdev));
    // Anything else than a character device is known by the file it is.
    sight.node = S_ISCHR(st.st_mode) ? DeviceIdentity::nodeOf(quint64(st.st_rdev)) : QString();
    if (sight.node.isEmpty())
        sight.node = QStringLiteral("file ") + sight.instance;
    sight.stamp = QStringLiteral("%1:%2:%3.%4")
                      .arg(quint64(own.st_dev))
                      .arg(quint64(own.st_ino))
                      .arg(qint64(own.st_ctim.tv_sec))
                      .arg(qint64(own.st_ctim.tv_nsec));
    return sight;
#endif
}

} // namespace

StationWatch::StationWatch(const QList<Target> &paths, bool adapters, QObject *parent)
    : QObject(parent), m_paths(paths), m_adapters(adapters), m_looks(PollMs)
{
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &StationWatch::look);
    // A change in a watched path's folder (or in /dev) is looked at at once; the poll stays for
    // what the folders do not tell (a symlink's target coming back).
    connect(&m_looks, &FolderPoll::due, this, &StationWatch::look);
    connect(&m_looks, &FolderPoll::changed, this, [this](bool dev) {
        if (dev)
            m_devChanged = true;
        look();
    });
}

void StationWatch::start()
{
    QStringList devices;
    for (const Target &target : std::as_const(m_paths))
        devices << target.device;
    m_looks.start(devices, m_adapters);
    look();
}

void StationWatch::stop()
{
    m_looks.stop();
    m_settle.stop();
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
    m_looks.refresh(); // a folder made since
    QList<Target> targets = m_paths;
    if (m_adapters) {
        if (m_devChanged) { // the list is read only when /dev has changed
            m_devChanged = false;
            m_adapterTargets = listAdapters();
        }
        targets << m_adapterTargets;
    }

    QList<Seen> now;
    for (const Target &target : std::as_const(targets)) {
        if (std::any_of(now.cbegin(), now.cend(),
                        [&](const Seen &s) { return s.target.device == target.device; }))
            continue;
        const std::optional<Sight> sight = sightOf(target.device);
        if (!sight)
            continue;
        const auto old = std::find_if(m_seen.cbegin(), m_seen.cend(), [&](const Seen &s) {
            return s.target.device == target.device;
        });
        // The same while it leads to the same node; before it has settled, also while the path
        // itself is the same one (a link gone and made again between two looks starts over).
        if (old != m_seen.cend() && old->instance == sight->instance &&
            (old->settled || old->stamp == sight->stamp)) {
            now << *old;
            continue;
        }
        Seen seen{target, sight->node, sight->instance, sight->stamp, {}, false};
        seen.since.start();
        now << seen;
    }
    int wait = -1;
    for (Seen &seen : now) {
        if (seen.settled)
            continue;
        const qint64 left = SettleMs - seen.since.elapsed();
        if (left <= 0)
            seen.settled = true;
        else if (wait < 0 || left < wait)
            wait = int(left);
    }
    m_seen = now;
    if (wait >= 0)
        m_settle.start(wait);

    QStringList present;
    QList<Target> came; // the first path of each device, in the order watched
    for (const Seen &seen : std::as_const(m_seen)) {
        if (!seen.settled || present.contains(seen.node))
            continue;
        present << seen.node;
        came << seen.target;
    }
    // Gone first: a device plugged in again between two looks is a new node, gone until its
    // path has settled again.
    const QStringList before = m_present;
    m_present = present;
    for (const QString &node : before) {
        if (!present.contains(node))
            emit vanished(node);
    }
    for (qsizetype i = 0; i < came.size(); ++i) {
        if (!before.contains(present[i]))
            emit appeared(came[i], present[i]);
    }
}
