#pragma once

#include "engine/ReaderJob.h"
#include "serial/DeviceWatch.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Tells when serial devices come and go, without opening any: the given paths are looked at
// (a stat each) PollMs apart and whenever their folder changes (FolderPoll), and the USB and ACM
// adapters the system lists are listed again whenever /dev changes. What is there at start counts
// as appearing. A device is its node: two paths that lead to one device are one device, whichever
// comes first, at every look.
class StationWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int PollMs = 250;
    // A path counts once it has led to the same device this long: a link that comes and goes
    // faster (a loose plug, a flapping udev rule) is no device.
    static constexpr int SettleMs = 200;

    StationWatch(const QList<Target> &paths, bool adapters, QObject *parent = nullptr);

    void start();
    void stop();

signals:
    // A device came: the first watched path that leads to it, and its node ("188:0").
    void appeared(const Target &target, const QString &node);
    // No path leads to that device any more (or each leads to a new node: a replug).
    void vanished(const QString &node);

private:
    void look();
    QList<Target> listAdapters() const;

    struct Seen
    {
        Target target;
        QString node;     // the device, as two paths to it give the same
        QString instance; // the node itself: a replug, or another node, gives another
        QString stamp;    // the path itself: a link made again gives another
        QElapsedTimer since;
        bool settled = false;
    };
    QList<Target> m_paths;
    bool m_adapters;
    QList<Seen> m_seen;    // paths there at the last look
    QStringList m_present; // devices told as appeared and not yet as vanished
    QList<Target> m_adapterTargets;
    FolderPoll m_looks;
    QTimer m_settle; // the next look once a path has settled
    bool m_devChanged = true;
};
