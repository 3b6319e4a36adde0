/*
 * Builds the message on who holds a port from as much as can be found out: process number and
 * name, the number alone, or just another program.
 */
#include "link/BusyPort.h"

#include "serial/PortAccess.h"

#include <QCoreApplication>

QString busyPortText(int commPort, const QString &device)
{
    // Both strings go into one arg() call, which fills them in a single pass, so a %1 inside a
    // device path stays text.
    const QString port = commPort > 0 ? QCoreApplication::translate("BusyPort", "COM%1 (%2)")
                                            .arg(QString::number(commPort), device)
                                      : device;
    const qint64 pid = PortAccess::holder(device);
    if (pid <= 0)
        return QCoreApplication::translate("BusyPort", "%1 is in use by another program").arg(port);
    const QString name = PortAccess::processName(pid);
    if (name.isEmpty())
        return QCoreApplication::translate("BusyPort", "%1 is in use by process %2")
            .arg(port, QString::number(pid));
    return QCoreApplication::translate("BusyPort", "%1 is in use by process %2 (%3)")
        .arg(port, QString::number(pid), name);
}
