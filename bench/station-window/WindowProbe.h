#pragma once

#include <QApplication>

#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

// Steady time in nanoseconds, one clock for every thread.
inline qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The application, watching one window through every event it delivers:
// - its repaints: the paint events that one delivery (an update request, a click) brings to
//   the window's widgets are one repaint;
// - the clicks posted to one of its widgets, each from its posting to that widget's first
//   paint after the click was handled.
class WindowProbe : public QApplication
{
public:
    WindowProbe(int &argc, char **argv) : QApplication(argc, argv) {}

    // nullptr: no window (or no clicks) watched.
    void watch(QWidget *window, QWidget *clicked);
    // Whether repaints are kept, and those kept (their times).
    void countRepaints(bool on) { m_counting = on; }
    std::vector<qint64> takeRepaints();

    // A click is about to be posted to the clicked widget (from any thread).
    void posting(qint64 ns);
    // Clicks posted and not yet answered by a paint.
    int waiting();
    // The answered clicks' times, in ms.
    std::vector<double> takeLatencies();

    bool notify(QObject *receiver, QEvent *event) override;

private:
    QWidget *m_window = nullptr;
    QWidget *m_clicked = nullptr;
    int m_depth = 0;
    quint64 m_delivery = 0; // deliveries from the event loop itself
    quint64 m_painted = 0;  // the last of them that painted the window
    bool m_counting = false;
    std::vector<qint64> m_repaints;

    std::mutex m_mutex;
    std::deque<qint64> m_posted;   // posted, not handled yet (guarded)
    std::vector<qint64> m_handled; // handled, the paint still to come
    std::vector<double> m_latencies;
};
