#pragma once

#include <QScreen>
#include <QWidget>

// Set-up that the windows share.
namespace Windows {

// A fixed single border: a title bar with a close box, no minimize or maximize button.
// kind is Qt::Window or Qt::Dialog.
inline void setFixedBorder(QWidget *window, Qt::WindowType kind = Qt::Window)
{
    window->setWindowFlags(kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

// Centres a window on its owner when the owner is on the screen, else on the screen.
inline void centre(QWidget *window, const QWidget *owner)
{
    QRect area;
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen *screen = window->screen())
        area = screen->availableGeometry();
    if (area.isValid())
        window->move(area.center() - window->rect().center());
}

// Shows a window, centred on its parent the first time; later it stays where the user put it.
inline void showCentredOnce(QWidget *window, bool &placed)
{
    if (!placed) {
        placed = true;
        centre(window, window->parentWidget());
    }
    window->show();
}

} // namespace Windows
