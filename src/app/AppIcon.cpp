#include "app/AppIcon.h"

#include <QPixmap>
#include <QString>

// Compiled into this static library; registered by hand so that every program linking the
// library has it.
static void initIconResource()
{
    Q_INIT_RESOURCE(appicon);
}

QIcon AppIcon::windowIcon()
{
    initIconResource();
    QIcon icon;
    // Title bar, task bar and window switcher sizes; a window manager scales for others. Each
    // is decoded at start, so no more than these. Read as PNG by name: a file whose format is
    // left open makes Qt load every image format plugin to ask it.
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(
            QPixmap(QStringLiteral(":/icons/%1x%1/org.qk4710.Utility.png").arg(size), "PNG"));
    return icon;
}
