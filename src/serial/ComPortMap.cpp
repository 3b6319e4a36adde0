/*
 * COM numbers are turned into serial device names, and devices into text for display. On Windows
 * the number goes straight into the name; elsewhere deviceFor() first looks for an environment
 * variable for that number and then counts through orderedPorts(). describe() builds on
 * deviceFor() and describeDevice(), while resolveDeviceName() goes from typed text to a device
 * path. No port list is kept between calls, so results follow what is plugged in.
 */
#include "serial/ComPortMap.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

bool isAdapter(const QSerialPortInfo &info)
{
    return ComPortMap::isAdapterName(info.portName());
}

QList<QSerialPortInfo> orderedPorts()
{
    QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    // Numeric mode compares runs of digits as numbers, so ttyUSB2 comes before ttyUSB10.
    QCollator collator;
    collator.setNumericMode(true);
    std::stable_sort(ports.begin(), ports.end(),
                     [&](const QSerialPortInfo &a, const QSerialPortInfo &b) {
                         // Adapters come before other ports: with ttyS0 and ttyUSB0 present,
                         // ttyUSB0 is first and becomes COM1 unless a variable names another
                         // device.
                         if (isAdapter(a) != isAdapter(b))
                             return isAdapter(a);
                         return collator.compare(a.portName(), b.portName()) < 0;
                     });
    return ports;
}

QString adapterText(const QSerialPortInfo &info)
{
    QStringList parts;
    if (!info.description().isEmpty())
        parts << info.description();
    if (!info.manufacturer().isEmpty() && info.manufacturer() != info.description())
        parts << info.manufacturer();
    // Both identifiers are padded to four hexadecimal digits, so 0x403 is shown as 0403.
    if (info.hasVendorIdentifier() && info.hasProductIdentifier())
        parts << QStringLiteral("USB %1:%2")
                     .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                     .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
    return parts.join(QStringLiteral(", "));
}

} // namespace

namespace ComPortMap {

bool isAdapterName(const QString &portName)
{
    return portName.startsWith(QLatin1String("ttyUSB")) ||
           portName.startsWith(QLatin1String("ttyACM"));
}

QString variableFor(int comPort)
{
    return QStringLiteral("QK4710_COM%1").arg(comPort);
}

bool isNamed(int comPort)
{
    return qEnvironmentVariableIsSet(qPrintable(variableFor(comPort)));
}

QString namedDevice(int comPort)
{
    return qEnvironmentVariable(qPrintable(variableFor(comPort)));
}

QString deviceFor(int comPort)
{
    if (comPort < 1)
        return {};
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(comPort);
#else
    // A variable that is set but empty still counts as named: the result is then empty and the
    // ordered list is not consulted.
    if (isNamed(comPort))
        return namedDevice(comPort);
    const QList<QSerialPortInfo> ports = orderedPorts();
    if (comPort > ports.size())
        return {};
    return ports.at(comPort - 1).systemLocation();
#endif
}

QString describeDevice(const QString &device)
{
    if (device.isEmpty())
        return QStringLiteral("no serial device on this machine");
    // Resolving links lets a symlink to a listed port be described by that port's adapter; the
    // result is empty when the path does not exist.
    const QString canonical = QFileInfo(device).canonicalFilePath();
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (info.systemLocation() == device || info.portName() == device ||
            (!canonical.isEmpty() && info.systemLocation() == canonical)) {
            const QString adapter = adapterText(info);
            return adapter.isEmpty() ? info.systemLocation()
                                     : info.systemLocation() + QStringLiteral(" - ") + adapter;
        }
    }
    if (!canonical.isEmpty() && canonical != device)
        return device + QStringLiteral(" (") + canonical + QLatin1Char(')');
    return device;
}

QString describe(int comPort)
{
    const QString device = deviceFor(comPort);
    if (device.isEmpty())
        return QStringLiteral("COM%1: no serial device on this machine").arg(comPort);
    return QStringLiteral("COM%1: ").arg(comPort) + describeDevice(device);
}

QString resolveDeviceName(const QString &text)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return {};
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (info.portName().compare(name, Qt::CaseInsensitive) == 0 ||
            info.systemLocation() == name)
            return info.systemLocation();
    }
#ifndef Q_OS_WIN
    // Pseudo-terminals and symlinks are not listed by Qt; a character device path is enough.
    if (name.startsWith(QLatin1Char('/'))) {
        struct stat st
        {
        };
        // stat follows links, so a symlink to a character device passes and is returned as typed,
        // apart from the trimmed spaces.
        if (::stat(QFile::encodeName(name).constData(), &st) == 0 && S_ISCHR(st.st_mode))
            return name;
    }
#endif
    return {};
}

} // namespace ComPortMap
