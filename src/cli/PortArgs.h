#pragma once

#include "engine/ReaderJob.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The --port, --baud and --all options: COM names and device paths as the utility maps them.
namespace PortArgs {

// COM1..COM4 as mapped (QK4710_COM<n>, or the default map).
QList<Target> comTargets();
// --all: the COM numbers whose device is set through QK4710_COM<n> (and exists) or is a USB or ACM
// adapter, and every USB and ACM adapter listed; never a built-in port by itself.
QList<Target> allTargets();
// "com1".."com4" (any case) or a device path. std::nullopt with why for anything else.
std::optional<Target> parsePort(const QString &text, QString *why);
// The COM name whose mapping is this device (the same node) ("COM3"), or empty.
QString comNameFor(const QString &device);
// The rates as the messages list them, in the order of their codes: "9600, 300, ...".
QString rateList();
// The rates in the order the search tries them, as the help of --baud lists them: "9600, 1200,
// 19200, ...".
QString searchRateList();
// One of the ten rates: its baud code. std::nullopt with why for anything else.
std::optional<int> parseBaud(const QString &text, QString *why);
// The device a path leads to (through symlinks); the path itself when it leads nowhere.
QString identity(const QString &device);
// Keeps the first of targets that name the same device: the same device node, whatever path
// leads to it (a link, another node made for it).
QList<Target> unique(const QList<Target> &targets);

struct Selection
{
    QList<Target> targets;
    QList<int> rates;
    bool named = false; // ports given (or --all): each searched on its own, all at once
    int given = 0;      // the first targets, given with --port: the others only --all found
};
// From the options' texts; false with a message naming the option for a bad value.
bool select(const QStringList &ports, const QStringList &bauds, bool all, Selection *selection,
            QString *why);

} // namespace PortArgs
