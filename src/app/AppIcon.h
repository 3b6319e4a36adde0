#pragma once

#include <QIcon>

namespace AppIcon {
// The program's icon, compiled in: the same pictures the package installs into the hicolor
// theme, so the windows carry it also when run from the build tree.
QIcon windowIcon();
} // namespace AppIcon
