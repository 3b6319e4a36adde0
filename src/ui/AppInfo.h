#pragma once

#include "qk4710/Version.h"

#include <QCoreApplication>
#include <QString>

// Texts of the application as a whole.
namespace AppInfo {
// Message boxes without a title of their own show this.
inline QString title()
{
    return QCoreApplication::translate("AppInfo", "QK4710 Utility");
}
inline QString mainWindowTitle()
{
    return QCoreApplication::translate("AppInfo", "QK4710 Utility V1.7 Released:2002/04");
}
inline QString version()
{
    return QStringLiteral(QK4710_VERSION);
}
} // namespace AppInfo
