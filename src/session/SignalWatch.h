#pragma once

#include <QObject>

class QSocketNotifier;

// Ctrl+C and SIGTERM as an event: the handler only writes a byte into a pipe, the event loop
// reads it and emits interrupted(), so the program ends through its normal path and every
// port is closed by its destructor (which also removes the port's lock file).
class SignalWatch : public QObject
{
    Q_OBJECT
public:
    explicit SignalWatch(QObject *parent = nullptr);
    ~SignalWatch() override;

    // The one watch, made at the program's start so that no signal finds it missing.
    static SignalWatch *instance();

    // The signal that came first, 0 while none did.
    int signalNumber() const { return m_signal; }

    // While it lives, Ctrl+C and SIGTERM end the program at once, as without a watch: for a
    // blocking read (a setting file on standard input, a fifo) before any port is open.
    class EndAtOnce
    {
    public:
        EndAtOnce();
        ~EndAtOnce();
        EndAtOnce(const EndAtOnce &) = delete;
        EndAtOnce &operator=(const EndAtOnce &) = delete;
    };

signals:
    void interrupted(int signalNumber);

private:
    void install();
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
    int m_signal = 0;
};
