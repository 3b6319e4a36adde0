#include "ui/WindowIcon.h"

#include <QPixmap>

QIcon WindowIcon::fromResources(const QString &id)
{
    QIcon icon;
    // Title bar, task bar and window switcher sizes; a window manager scales for others. Each
    // is decoded at start, so no more than these. Read as PNG by name: a file whose format is
    // left open makes Qt load every image format plugin to ask it.
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(QPixmap(QStringLiteral(":/icons/%1x%1/%2.png").arg(size).arg(id), "PNG"));
    return icon;
}
