/*
 * Prints the serial ports a user can name, as a table or as a JSON array. runPorts takes the COM
 * targets first, adds the system's ports that no target covers yet, then fills in the adapter
 * details and the access state of each row. Both outputs are made from the same finished rows, so
 * they agree on order and state. The state of a port changes what its row says, not the exit
 * status.
 */
#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/PortArgs.h"
#include "reader/Protocol.h"
#include "serial/ComPortMap.h"
#include "serial/PortAccess.h"
#include "serial/SerialLock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSerialPortInfo>

namespace {

// One line of the listing. A port found only by the system has no com, and a COM target may have
// no device. runPorts fills the struct by position, so the order of the fields matters.
struct Row
{
    QString com;
    QString device;
    QString description;
    QString vid;
    QString pid;
    QString serial;
    PortAccess::State state = PortAccess::State::Absent;
};

// Copies the details of the first system port that matches the row. Without a match the texts stay
// empty, which the outputs show as null or leave out.
void describe(Row &row, const QList<QSerialPortInfo> &infos)
{
    const QString id = PortArgs::identity(row.device);
    for (const QSerialPortInfo &info : infos) {
        // A match on either the device as named or its identity is enough, so a row named through
        // another path still finds its adapter.
        if (info.systemLocation() != row.device && info.systemLocation() != id)
            continue;
        row.description = info.description();
        // The maker is added only when it says something new: "Serial adapter" and "Maker" give
        // "Serial adapter, Maker", while two equal texts are shown once.
        if (!info.manufacturer().isEmpty() && info.manufacturer() != info.description())
            row.description += (row.description.isEmpty() ? QString() : QStringLiteral(", ")) +
                               info.manufacturer();
        // Four hex digits padded with zeros, so 0x12 becomes "0012".
        if (info.hasVendorIdentifier())
            row.vid = QStringLiteral("%1").arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'));
        if (info.hasProductIdentifier())
            row.pid = QStringLiteral("%1").arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
        row.serial = info.serialNumber();
        return;
    }
}

// What a user can do about a denied port: ask the administrator when no group helps, log in again
// when the group was joined after login, else join the group.
QString deniedAdvice(const QString &device)
{
    const QString group = PortAccess::joinableGroup(device);
    if (group.isEmpty())
        return QStringLiteral("ask the administrator for access (%1)")
            .arg(PortAccess::ownerAndMode(device));
    if (PortAccess::joinedAfterLogin(group))
        return PortAccess::reloginAdvice(group);
    return QStringLiteral("join the group '%1' to use it").arg(group);
}

QString busyReason(const QString &device)
{
    return SerialLock::reason(SerialLock::check(device));
}

// Null instead of a missing key, so each JSON object has the same keys.
QJsonValue orNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

void setupPorts(CommandOptions &options, PortsArgs &args)
{
    options.command()->add_flag("--json", args.json, "An array of objects");
    options.addVerbosity(CommandOptions::Exchanges::No);
}

int runPorts(const PortsArgs &args)
{
    const bool json = args.json;
    // Listing reads the system's device tables only: no port is opened.
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    QList<Row> rows;
    QStringList covered;
    for (const Target &target : PortArgs::comTargets()) {
        // The last {} gives state the enum's zero value instead of the default above; the probe
        // below overwrites it in every row.
        Row row{target.port, target.device, {}, {}, {}, {}, {}};
        if (!row.device.isEmpty())
            covered << PortArgs::identity(row.device);
        rows << row;
    }
    for (const QSerialPortInfo &info : infos) {
        const QString id = PortArgs::identity(info.systemLocation());
        if (covered.contains(id))
            continue;
        // Added here too, so two system entries with one identity make one row.
        covered << id;
        rows << Row{{}, info.systemLocation(), {}, {}, {}, {}, {}};
    }
    for (Row &row : rows) {
        describe(row, infos);
        row.state = PortAccess::probe(row.device);
    }

    if (json) {
        QJsonArray array;
        for (const Row &row : std::as_const(rows)) {
            QJsonObject o;
            o[QStringLiteral("com")] = orNull(row.com);
            o[QStringLiteral("device")] = orNull(row.device);
            o[QStringLiteral("description")] = orNull(row.description);
            o[QStringLiteral("vid")] = orNull(row.vid);
            o[QStringLiteral("pid")] = orNull(row.pid);
            o[QStringLiteral("serial")] = orNull(row.serial);
            o[QStringLiteral("state")] = PortAccess::stateName(row.state);
            array.append(o);
        }
        Console::outJson(array);
        return ExitStatus::Ok;
    }
    // Starts at the length of "DEVICE", so the heading always fits; /dev/ttyUSB0 widens the column
    // to 12. A negative width in arg() aligns to the left.
    int width = 6;
    int stateWidth = 6;
    for (const Row &row : std::as_const(rows)) {
        width = qMax(width, int(row.device.size()));
        stateWidth = qMax(stateWidth, int(PortAccess::stateName(row.state).size()));
    }
    Console::out(QStringLiteral("%1  %2  %3  %4")
                     .arg(QStringLiteral("COM"), -4)
                     .arg(QStringLiteral("DEVICE"), -width)
                     .arg(QStringLiteral("STATE"), -stateWidth)
                     .arg(QStringLiteral("ADAPTER")),
                 true);
    for (const Row &row : std::as_const(rows)) {
        QStringList adapter;
        // The adapter's strings come from the device itself.
        if (!row.description.isEmpty())
            adapter << Console::escaped(row.description);
        if (!row.vid.isEmpty() || !row.pid.isEmpty())
            adapter << QStringLiteral("USB %1:%2").arg(row.vid, row.pid);
        if (!row.serial.isEmpty())
            adapter << QStringLiteral("serial %1").arg(Console::escaped(row.serial));
        QString state = PortAccess::stateName(row.state);
        if (row.state == PortAccess::State::Denied)
            adapter << deniedAdvice(row.device);
        else if (row.state == PortAccess::State::Busy)
            adapter << busyReason(row.device);
        else if (row.state == PortAccess::State::NotSerial)
            adapter << QStringLiteral("not a serial device");
        // The adapter text goes in last, so a "%1" inside a device's own strings is not taken for
        // a place marker.
        Console::out(QStringLiteral("%1  %2  %3  %4")
                         .arg(row.com.isEmpty() ? QStringLiteral("-") : row.com, -4)
                         .arg(row.device.isEmpty() ? QStringLiteral("-") : row.device, -width)
                         .arg(state, -stateWidth)
                         .arg(adapter.join(QStringLiteral(", "))),
                     true);
    }
    return ExitStatus::Ok;
}
