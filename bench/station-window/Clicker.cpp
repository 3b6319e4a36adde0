/*
 * Prepares all press and release pairs up front, then a second thread posts them to the tab bar at
 * a steady pace. The index of the next pair ties the parts together: it picks the pair to post,
 * gives the count posted and marks where the destructor starts deleting. Once posted, an event
 * belongs to Qt's queue.
 */
#include "Clicker.h"

#include "WindowProbe.h"

#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabBar>

Clicker::Clicker(WindowProbe &probe, QTabBar *bar, int intervalMs, int maxMs)
    : m_probe(probe), m_bar(bar), m_intervalMs(intervalMs)
{
    // The tab not shown first: the first click switches to the second tab, the next back.
    const int count = maxMs / intervalMs;
    for (int i = 0; i < count; ++i) {
        const int tab = (bar->currentIndex() + 1 + i) % bar->count();
        const QPointF at = bar->tabRect(tab).center();
        const QPointF global = bar->mapToGlobal(at);
        m_clicks.append(qMakePair(new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier),
                                  new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                  Qt::LeftButton, Qt::NoButton, Qt::NoModifier)));
    }
}

Clicker::~Clicker()
{
    // Joined first, since the running thread still reads the list and moves m_next.
    stop();
    for (qsizetype i = m_next; i < m_clicks.size(); ++i) {
        delete m_clicks.at(i).first;
        delete m_clicks.at(i).second;
    }
}

void Clicker::start()
{
    m_thread = std::thread([this] { run(); });
}

void Clicker::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void Clicker::run()
{
    auto next = std::chrono::steady_clock::now();
    while (!m_stop && m_next < m_clicks.size()) {
        // Added to the previous due time, not to now, so a late wake-up does not delay the later
        // clicks.
        next += std::chrono::milliseconds(m_intervalMs);
        std::this_thread::sleep_until(next);
        if (m_stop)
            break;
        const QPair<QMouseEvent *, QMouseEvent *> click = m_clicks.at(m_next);
        // Noted before the post, because the window's thread may handle the press at once and look
        // for its time.
        m_probe.posting(steadyNs());
        QCoreApplication::postEvent(m_bar, click.first);
        QCoreApplication::postEvent(m_bar, click.second);
        ++m_next;
    }
}
