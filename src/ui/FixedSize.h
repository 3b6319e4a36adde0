#pragma once

#include <QSize>

class QWidget;

namespace WindowSetup {

// Gives a window the one size it has, as QWidget::setFixedSize does. Where Qt draws the title
// bar itself (Wayland without server-side decorations), it shows a maximize button on every
// window and the compositor insists that a maximized window fill the screen: there the window
// takes whatever size a maximize or full-screen request brings, goes back to normal at once,
// and keeps its own size otherwise.
void setFixedSize(QWidget *window, QSize size);

} // namespace WindowSetup
