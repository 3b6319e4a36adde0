#pragma once

#include <QObject>
#include <QTimer>

// Coalesces the window's updates: many changes within one interval give one flush, at most
// MaxPerSecond a second. The timer runs only while a change waits, never when idle.
class UpdateThrottle : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxPerSecond = 30;

    explicit UpdateThrottle(QObject *parent = nullptr);

    // A change waits: flush() follows within one interval.
    void request();
    bool pending() const { return m_timer.isActive(); }

signals:
    void flush();

private:
    QTimer m_timer;
};
