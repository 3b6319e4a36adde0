#pragma once

#include <QByteArray>
#include <QtGlobal>

// COM1..COM4 lead to paths that do not exist unless the environment names them, so that a
// benchmark run by hand never reaches this machine's own serial ports.
inline void mapComPortsAway()
{
    for (int n = 1; n <= 4; ++n) {
        const QByteArray name = "QK4710_COM" + QByteArray::number(n);
        if (!qEnvironmentVariableIsSet(name.constData()))
            qputenv(name.constData(), "/nonexistent/ttyQK" + QByteArray::number(n));
    }
}
