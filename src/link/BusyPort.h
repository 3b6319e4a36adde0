#pragma once

#include <QString>

// What to tell after a search or a manual selection that met a port in use by another
// program: "COM1 (/dev/ttyUSB0) is in use by process 4242 (minicom)". commPort 0 for a device
// the user typed.
QString busyPortText(int commPort, const QString &device);
