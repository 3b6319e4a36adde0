#pragma once

#include <QIcon>
#include <QString>

namespace WindowIcon {

// A program's icon as compiled in from packaging/icons: the pictures the package installs into
// the hicolor theme (id: "org.qk4710.Utility"), so its windows carry it also when run from the
// build tree. The program's library registers its resource first.
QIcon fromResources(const QString &id);

} // namespace WindowIcon
