#pragma once

#include "engine/ReaderJob.h"

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Tells when serial devices come and go, without opening any: the given paths are looked at
// (a stat each) PollMs apart and whenever their folder changes, and the USB and ACM adapters the
// system lists are listed again whenever /dev changes. What is there at start counts as
// appearing.
class StationWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int PollMs = 250;

    StationWatch(const QList<Target> &paths, bool adapters, QObject *parent = nullptr);

    void start();
    void stop();

signals:
    void appeared(const Target &target);
    void vanished(const Target &target);

private:
    void look();
    QList<Target> listAdapters() const;

    QList<Target> m_paths;
    bool m_adapters;
    struct Present
    {
        Target target;
        QString identity; // which device node the path leads to: a replug gives another
    };
    QList<Present> m_present; // at the last look
    QList<Target> m_adapterTargets;
    QFileSystemWatcher m_dev;
    QTimer m_poll;
    bool m_devChanged = true;
};
