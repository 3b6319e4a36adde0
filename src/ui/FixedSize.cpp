#include "ui/FixedSize.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace WindowSetup {

namespace {

constexpr Qt::WindowStates Filling = Qt::WindowMaximized | Qt::WindowFullScreen;

// Takes a maximize or full-screen state the compositor sets and asks for the normal state
// back. Each frame must match the size of the state the compositor last configured, or it
// ends the connection: so the window keeps the large size until the compositor has answered.
class FillingGuard : public QObject
{
public:
    FillingGuard(QWidget *window, QSize size) : QObject(window), m_window(window), m_size(size) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window) {
            // The window's first exposure: its title bar is known by then.
            if (event->type() == QEvent::Expose)
                relaxWhereQtDecorates();
            return false;
        }
        switch (event->type()) {
        case QEvent::Show:
            if (QWindow *handle = m_window->windowHandle(); handle && handle != m_handle) {
                m_handle = handle;
                handle->installEventFilter(this);
            }
            relaxWhereQtDecorates();
            break;
        case QEvent::WindowStateChange:
            // Only the compositor's answer reports a state; the request itself does not.
            if (m_pinned && !(m_window->windowState() & Filling)) {
                m_pinned = false;
                m_window->setMinimumSize(m_size);
            }
            scheduleCheck();
            break;
        case QEvent::Resize:
            scheduleCheck();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Only Qt's own title bar needs it: a compositor that draws the title bar honours the
    // fixed size itself and offers no maximize.
    void relaxWhereQtDecorates()
    {
        const QWindow *handle = m_window->windowHandle();
        if (m_relaxed || !handle || handle->frameMargins().top() <= 0)
            return;
        m_relaxed = true;
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }

    void scheduleCheck()
    {
        if (!m_relaxed || m_checkPending)
            return;
        m_checkPending = true;
        QTimer::singleShot(0, this, &FillingGuard::backToItsSize);
    }

    void backToItsSize()
    {
        m_checkPending = false;
        if (m_pinned)
            return; // waiting for the compositor
        QWindow *handle = m_window->windowHandle();
        if (handle && (m_window->windowState() & Filling)) {
            if (m_window->size() == m_size)
                return; // the compositor's size is not applied yet: its resize comes
            m_pinned = true;
            m_window->setMinimumSize(m_window->size());
            // Asked of the window, not the widget: the widget would take its old size at once.
            handle->setWindowStates(handle->windowStates() & ~Filling);
            return;
        }
        if (m_window->size() != m_size)
            m_window->resize(m_size);
    }

    QWidget *m_window;
    QWindow *m_handle = nullptr;
    QSize m_size;
    bool m_relaxed = false;
    bool m_pinned = false;
    bool m_checkPending = false;
};

} // namespace

void setFixedSize(QWidget *window, QSize size)
{
    window->setFixedSize(size);
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        window->installEventFilter(new FillingGuard(window, size));
}

} // namespace WindowSetup
