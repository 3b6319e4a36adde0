#include "station/StationIcon.h"

#include "ui/WindowIcon.h"

// Compiled into this static library; registered by hand so that every program linking it has it.
static void initIconResource()
{
    Q_INIT_RESOURCE(stationicon);
}

QIcon StationIcon::windowIcon()
{
    initIconResource();
    return WindowIcon::fromResources(QStringLiteral("org.qk4710.Station"));
}
