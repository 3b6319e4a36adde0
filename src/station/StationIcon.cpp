#include "station/StationIcon.h"

#include <QPixmap>
#include <QString>

// Compiled into this static library; registered by hand so that every program linking it has it.
static void initIconResource()
{
    Q_INIT_RESOURCE(stationicon);
}

QIcon StationIcon::windowIcon()
{
    initIconResource();
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(
            QPixmap(QStringLiteral(":/icons/%1x%1/org.qk4710.Station.png").arg(size), "PNG"));
    return icon;
}
