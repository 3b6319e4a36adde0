#include "app/AppIcon.h"

#include "ui/WindowIcon.h"

// Compiled into this static library; registered by hand so that every program linking the
// library has it.
static void initIconResource()
{
    Q_INIT_RESOURCE(appicon);
}

QIcon AppIcon::windowIcon()
{
    initIconResource();
    return WindowIcon::fromResources(QStringLiteral("org.qk4710.Utility"));
}
