#pragma once

#include <QScreen>
#include <QWidget>

// Centres a window on its owner when the owner is on the screen, else on the screen.
inline void centreWindow(QWidget *window, const QWidget *owner)
{
    QRect area;
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen *screen = window->screen())
        area = screen->availableGeometry();
    if (area.isValid())
        window->move(area.center() - window->rect().center());
}
