#pragma once

#include <QList>
#include <QPair>

#include <atomic>
#include <thread>

class QMouseEvent;
class QTabBar;
class WindowProbe;

// Clicks the tabs of a tab bar in turn, every intervalMs, from a thread of its own: the
// clicks are posted on time whatever the window's thread is doing, and wait in its queue as
// a user's would.
class Clicker
{
public:
    // From the window's thread: the clicks are made ready here (an event is made on the
    // thread of the pointing device it names), enough for maxMs.
    Clicker(WindowProbe &probe, QTabBar *bar, int intervalMs, int maxMs);
    ~Clicker();

    void start();
    void stop();
    int posted() const { return m_next; }

private:
    void run();

    WindowProbe &m_probe;
    QTabBar *m_bar;
    int m_intervalMs;
    QList<QPair<QMouseEvent *, QMouseEvent *>> m_clicks; // press, release; owned until posted
    std::atomic<int> m_next{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
