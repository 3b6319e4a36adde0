#include "station/UpdateThrottle.h"

UpdateThrottle::UpdateThrottle(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire early, over the limit
    m_timer.setInterval((1000 + MaxPerSecond - 1) / MaxPerSecond);
    connect(&m_timer, &QTimer::timeout, this, &UpdateThrottle::flush);
}

void UpdateThrottle::request()
{
    if (!m_timer.isActive())
        m_timer.start();
}
