#pragma once

#include <QIcon>

namespace StationIcon {

// The station's icon, compiled in: the installed theme icon's own pictures.
QIcon windowIcon();

} // namespace StationIcon
