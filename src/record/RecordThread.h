#pragma once

#include "record/Recorder.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

// A Recorder on a thread of its own: a commit (an fsync, a round trip to a server) never holds
// up the event loop that drives the readers. Rows are committed in the order they are handed
// over; each one's outcome comes back to the thread that handed it over, through its event loop.
class RecordThread
{
public:
    RecordThread();
    ~RecordThread();
    RecordThread(const RecordThread &) = delete;
    RecordThread &operator=(const RecordThread &) = delete;

    // Opens the record on the thread, and waits for it. False with why.
    bool open(const RecordTarget &target, QString *why);
    // Opens the record on the thread; opened is called on the caller's thread afterwards, with
    // why empty when it is open. Nothing else may be asked of the thread meanwhile.
    void openLater(const RecordTarget &target, std::function<void(const QString &why)> opened);

    using Done = std::function<void(Recorder::Outcome outcome, const QString &why)>;
    // The row is committed on the thread; done is called on the caller's thread afterwards.
    void add(const RecordRow &row, Done done);
    // Until every row handed over is committed and its done has been called.
    void drain();

    void forwardEvery(int intervalMs);
    QString unreachableNote();

private:
    // Runs work on the thread and waits for it.
    void blocking(const std::function<void()> &work);

    QThread m_thread;
    QObject *m_worker = nullptr;    // lives on the thread
    QObject m_home;                 // the caller's thread: where each done runs
    Recorder *m_recorder = nullptr; // made, used and deleted on the thread
};
