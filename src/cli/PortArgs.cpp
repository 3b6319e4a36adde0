/*
 * Turns the texts of --port, --baud and --all into the targets and rate codes that a search works
 * through. select() drives the rest: it parses each port text, adds what allTargets() finds, drops
 * repeats, and then filters the search order by the rates given. Two paths are the same port when
 * DeviceIdentity gives them the same key, which both comNameFor() and unique() rely on. A parser
 * that refuses a text returns nothing and writes its message through why, which must therefore
 * point to a string.
 */
#include "cli/PortArgs.h"

#include "reader/Protocol.h"
#include "reader/SearchOrder.h"
#include "serial/ComPortMap.h"
#include "serial/DeviceWatch.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

namespace PortArgs {

QString identity(const QString &device)
{
    return DeviceIdentity::resolved(device);
}

namespace {

// Judges the name at the end of the resolved path, so a link with a name of its own still passes
// when it leads to an adapter.
bool isAdapterDevice(const QString &device)
{
    return ComPortMap::isAdapterName(QFileInfo(identity(device)).fileName());
}

} // namespace

QString rateList()
{
    QStringList rates;
    for (const char *rate : Protocol::Rates)
        rates << QString::fromLatin1(rate);
    return rates.join(QStringLiteral(", "));
}

QString searchRateList()
{
    QStringList rates;
    for (const int code : SearchOrder::searchRates())
        rates << Protocol::rateText(code);
    return rates.join(QStringLiteral(", "));
}

QList<Target> comTargets()
{
    QList<Target> targets;
    for (int n = 1; n <= Protocol::PortCount; ++n)
        targets.append({QStringLiteral("COM%1").arg(n), ComPortMap::deviceFor(n)});
    return targets;
}

QList<Target> allTargets()
{
    QList<Target> targets;
    for (int n = 1; n <= Protocol::PortCount; ++n) {
        const QString device = ComPortMap::deviceFor(n);
        if (device.isEmpty())
            continue;
        // A mapped path with nothing behind it is like an adapter that is not plugged in.
        if ((ComPortMap::isNamed(n) && QFileInfo::exists(device)) || isAdapterDevice(device))
            targets.append({QStringLiteral("COM%1").arg(n), device});
    }
    // An adapter already taken through its COM number turns up here a second time. The mapped
    // entries must stay ahead of these, because unique() keeps the first of each device.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (ComPortMap::isAdapterName(info.portName()))
            targets.append({comNameFor(info.systemLocation()), info.systemLocation()});
    }
    return unique(targets);
}

QString comNameFor(const QString &device)
{
    if (device.isEmpty())
        return {};
    const QString key = DeviceIdentity::keyOf(device);
    // When two COM numbers are mapped to the same node, the lower one gives the name.
    for (int n = 1; n <= Protocol::PortCount; ++n) {
        const QString mapped = ComPortMap::deviceFor(n);
        if (!mapped.isEmpty() && (mapped == device || DeviceIdentity::keyOf(mapped) == key))
            return QStringLiteral("COM%1").arg(n);
    }
    return {};
}

std::optional<Target> parsePort(const QString &text, QString *why)
{
    // Anchored at both ends: "Com3" gives 3, while "com5" and "com12" do not match and, having no
    // slash, are refused below.
    static const QRegularExpression com(QStringLiteral("^com([1-4])$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(text);
    if (match.hasMatch()) {
        const int n = match.captured(1).toInt();
        return Target{QStringLiteral("COM%1").arg(n), ComPortMap::deviceFor(n)};
    }
    // A slash is all that makes a text a path here. Whether the device exists is not checked, and
    // the port name stays empty when no COM number is mapped to it.
    if (text.contains(QLatin1Char('/')))
        return Target{comNameFor(text), text};
    *why = QStringLiteral("--port: \"%1\" is neither com1..com4 nor a device path such as "
                          "/dev/ttyUSB0")
               .arg(text);
    return std::nullopt;
}

std::optional<int> parseBaud(const QString &text, QString *why)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    const int code = ok ? Protocol::rateCode(value) : -1;
    // Comparing the number's own text with the input refuses other spellings that toInt() accepts:
    // "+9600" and "09600" both convert to 9600 but differ from "9600".
    if (code < 0 || QString::number(value) != text) {
        *why = QStringLiteral("--baud: \"%1\" is not one of the rates %2").arg(text, rateList());
        return std::nullopt;
    }
    return code;
}

QList<Target> unique(const QList<Target> &targets)
{
    QList<Target> kept;
    QStringList seen;
    for (const Target &target : targets) {
        // A COM number without a device is known by its port name. By device, all such ports would
        // share one empty path and only the first would be kept.
        const QString id =
            target.device.isEmpty() ? target.port : DeviceIdentity::keyOf(target.device);
        if (seen.contains(id))
            continue;
        seen << id;
        kept << target;
    }
    return kept;
}

bool select(const QStringList &ports, const QStringList &bauds, bool all, Selection *selection,
            QString *why)
{
    // Starts afresh, so a Selection can be used again. After a false return it may be half filled
    // and is not to be used.
    selection->targets.clear();
    selection->rates.clear();
    for (const QString &text : ports) {
        const std::optional<Target> target = parsePort(text, why);
        if (!target)
            return false;
        selection->targets << *target;
    }
    // Counted before the --all ports are appended. With A, B, A given, this is 2; if --all then
    // adds B and C, the final list is A, B, C, and its first two are still the ones given.
    selection->given = int(unique(selection->targets).size()); // unique keeps the first ones
    if (all)
        selection->targets << allTargets();
    selection->named = all || !ports.isEmpty();
    if (selection->named)
        selection->targets = unique(selection->targets);
    else
        selection->targets = comTargets();

    // Neither the order nor repeats of the --baud values matter, since the loop below walks the
    // search order and only asks whether a code is in this list. An empty list lets every search
    // rate through.
    QList<int> given;
    for (const QString &text : bauds) {
        const std::optional<int> code = parseBaud(text, why);
        if (!code)
            return false;
        given << *code;
    }
    // The utility's order, restricted to the given rates.
    for (int code : SearchOrder::searchRates())
        if (given.isEmpty() || given.contains(code))
            selection->rates << code;
    return true;
}

} // namespace PortArgs
