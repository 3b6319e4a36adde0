#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The subcommands; each gives the program's exit status.
struct PortOptions
{
    QStringList ports;
    QStringList bauds;
    bool all = false;
    bool json = false;
};

struct MakeOptions
{
    QString from;
    std::optional<QString> baud;
    std::optional<bool> lock;
    std::optional<QString> delimiter;
    std::optional<int> form;
    std::optional<int> count;
    std::optional<QString> prefix;
    std::optional<QString> postfix;
    std::optional<QString> onRemove;
    QString output;
};

struct MonitorOptions
{
    PortOptions port;
    bool hex = false;
    bool timestamps = false;
    std::optional<QString> expect;
    bool reconnect = false; // wait for a vanished reader to come back
    std::optional<int> count;
    std::optional<double> duration;
};

struct WatchOptions
{
    QString file;
    QStringList ports;
    bool json = false;
};

int runPorts(bool json);
int runFind(const PortOptions &options);
int runWrite(const QString &file, const PortOptions &options, int retries);
int runShow(const QString &file, bool json);
int runMake(const MakeOptions &options);
int runMonitor(const MonitorOptions &options);
int runWatch(const WatchOptions &options);
