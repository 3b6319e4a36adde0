/*
 * Measures repaints and click latencies by looking at each event just before Qt delivers it. A
 * click's time moves from m_posted to m_handled at its press, and becomes a latency when the
 * clicked widget is next painted. The mutex guards these three lists, as clicks are announced from
 * another thread; the rest is used on the application's own thread.
 */
#include "WindowProbe.h"

#include <QThread>
#include <QWidget>

void WindowProbe::watch(QWidget *window, QWidget *clicked)
{
    m_window = window;
    m_clicked = clicked;
    const std::lock_guard lock(m_mutex);
    m_posted.clear();
    m_handled.clear();
    m_latencies.clear();
}

std::vector<qint64> WindowProbe::takeRepaints()
{
    return std::exchange(m_repaints, {});
}

void WindowProbe::posting(qint64 ns)
{
    const std::lock_guard lock(m_mutex);
    m_posted.push_back(ns);
}

int WindowProbe::waiting()
{
    const std::lock_guard lock(m_mutex);
    return int(m_posted.size() + m_handled.size());
}

std::vector<double> WindowProbe::takeLatencies()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_latencies, {});
}

bool WindowProbe::notify(QObject *receiver, QEvent *event)
{
    // Other threads' events (the record's) come here too, on their own threads.
    if (QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    // Events sent from inside a handler arrive at a greater depth and keep the number, so one
    // update request that paints three widgets counts as one repaint.
    if (m_depth == 0)
        ++m_delivery;
    if (m_window && event->type() == QEvent::Paint && receiver->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(receiver);
        if (widget->window() == m_window) {
            const qint64 now = steadyNs();
            if (m_counting && m_painted != m_delivery) {
                m_painted = m_delivery;
                m_repaints.push_back(now);
            }
            if (widget == m_clicked) {
                const std::lock_guard lock(m_mutex);
                // One paint answers every click handled before it: posted at 0 and 50 ms and
                // painted at 80 ms, they give 80 and 30 ms.
                for (const qint64 posted : m_handled)
                    m_latencies.push_back(double(now - posted) / 1e6);
                m_handled.clear();
            }
        }
    } else if (m_clicked && receiver == m_clicked && event->type() == QEvent::MouseButtonPress) {
        // Posted events come in their order: this press is the oldest click posted.
        const std::lock_guard lock(m_mutex);
        if (!m_posted.empty()) {
            // Moved before the press is delivered, so a paint made during its handling already
            // counts as the answer.
            m_handled.push_back(m_posted.front());
            m_posted.pop_front();
        }
    }
    ++m_depth;
    const bool done = QApplication::notify(receiver, event);
    --m_depth;
    return done;
}
