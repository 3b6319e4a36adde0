#pragma once

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QString>
#include <QWidget>

// Set-up that the windows share.
namespace WindowSetup {

// The text as drawn: each single & marks the next character (underlined); && is one &.
inline QString shownText(const QString &caption)
{
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&') {
            if (i + 1 < caption.size() && caption.at(i + 1) == u'&')
                ++i;
            else
                continue;
        }
        text += caption.at(i);
    }
    return text;
}

// A fixed single border: a title bar with a close box, no minimize or maximize button.
// kind is Qt::Window or Qt::Dialog.
inline void setFixedBorder(QWidget *window, Qt::WindowType kind = Qt::Window)
{
    window->setWindowFlags(kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

// The width a window needs for its whole title in the title bar: window managers draw titles
// in their own font (often bold, a little larger), beside the window's icon and up to three
// buttons, and cut what does not fit.
inline int titleBarWidth(const QWidget *window)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(window->windowTitle()) + 10 * metrics.height();
}

// Return or Enter with no modifier but the keypad's.
inline bool isPlainEnter(const QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    return enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Return or Enter, unmodified, presses a window's one button while it is shown: a plain window
// has no default button of its own (only a QDialog does). Returns whether it pressed it.
inline bool pressOnEnter(const QKeyEvent *event, QPushButton *button)
{
    if (!isPlainEnter(event) || !button->isVisible() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

// Return or Enter presses the window's focused button, as Space does: Qt does so only in a
// dialog, the desktop these windows come from in every window. Returns whether it pressed one.
inline bool pressFocusedOnEnter(const QKeyEvent *event, const QWidget *window)
{
    auto *button = qobject_cast<QPushButton *>(window->focusWidget());
    return isPlainEnter(event) && button && button->window() == window &&
           pressOnEnter(event, button);
}

// Escape, unmodified, presses the window's button that leaves it (Abort, Cancel).
inline bool pressOnEscape(const QKeyEvent *event, QPushButton *button)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier ||
        !button->isVisible() || !button->isEnabled())
        return false;
    button->click();
    return true;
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

} // namespace WindowSetup
