/*
 * Provides the pauses and reply reading for exchanges over an MSComm port. Delay() keeps serving
 * events until its time is up, whereas WaitReply() alternates Input() and waitForInput(), which
 * serve none, until the marker or the deadline comes.
 */
#include "comm/Module1.h"

#include "comm/MSComm.h"
#include "reader/CommandText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace Module1 {

void Delay(int ms)
{
    QElapsedTimer clock; // monotonic: no wrap, no jumps
    clock.start();
    const qint64 waitNs = qint64(ms) * 1000000;
    QCoreApplication::processEvents(QEventLoop::AllEvents);

    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (;;) {
        const qint64 leftNs = waitNs - clock.nsecsElapsed();
        if (leftNs <= 0)
            return;
        // Rounded up: 1.5 ms left starts a 2 ms timer. Rounding down would give 0 for the last
        // fraction and keep the loop spinning.
        wake.start(int((leftNs + 999999) / 1000000));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

std::optional<QString> WaitReply(MSComm &port, const QString &marker, int timeout, bool *markerSeen)
{
    if (markerSeen)
        *markerSeen = false;
    QString reply;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Read before the clock is checked, so even a timeout of 0 collects what already waits.
        const QVariant input = port.Input();
        if (!input.isValid())
            return std::nullopt;
        reply += input.typeId() == QMetaType::QByteArray ? QString::fromLatin1(input.toByteArray())
                                                         : input.toString();
        if (reply.contains(marker))
            break;
        const qint64 left = qint64(timeout) - clock.elapsed();
        if (left <= 0)
            break;
        // Arrival or the deadline ends the wait; the next pass reads what came.
        port.waitForInput(int(left));
    }
    if (markerSeen)
        *markerSeen = reply.contains(marker);
    if (!reply.contains(marker) || reply.size() < 3)
        return QString();
    // Drops the first two characters: "ABcd" gives "cd".
    return reply.mid(2);
}

short HexValue(const QString &digit)
{
    // Without the leading :: this would call itself.
    return ::HexValue(digit);
}

} // namespace Module1
