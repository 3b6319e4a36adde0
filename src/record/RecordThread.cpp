/*
 * Runs a Recorder on its own thread by posting closures to a worker object that lives there. The
 * worker's event queue runs them one at a time and in order, so the recorder needs no lock.
 * Outcomes come back as closures posted to m_home. The record must be open before a row is added
 * or a note asked for.
 */
#include "record/RecordThread.h"

#include <QCoreApplication>
#include <QMetaObject>

RecordThread::RecordThread()
{
    m_thread.setObjectName(QStringLiteral("record"));
    m_thread.start();
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    // Deleted as the thread ends: a deleteLater() posted just before quit() may never run.
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
}

// Rows queued earlier are still committed, as the deletion waits its turn behind them; outcomes
// not yet delivered are dropped with m_home.
RecordThread::~RecordThread()
{
    // A connection belongs to the thread that made it: it goes there too.
    blocking([this] {
        delete m_recorder;
        m_recorder = nullptr;
    });
    m_thread.quit();
    m_thread.wait();
}

// The caller is held until work returns, so work may use its locals by reference. Called on the
// record thread itself, this would wait for itself forever.
void RecordThread::blocking(const std::function<void()> &work)
{
    QMetaObject::invokeMethod(m_worker, work, Qt::BlockingQueuedConnection);
}

bool RecordThread::open(const RecordTarget &target, QString *why)
{
    bool opened = false;
    blocking([&] {
        std::unique_ptr<Recorder> recorder = Recorder::open(target, why);
        opened = recorder != nullptr;
        m_recorder = recorder.release();
    });
    return opened;
}

void RecordThread::openLater(const RecordTarget &target,
                             std::function<void(const QString &why)> opened)
{
    QMetaObject::invokeMethod(m_worker, [this, target, opened = std::move(opened)]() mutable {
        QString why;
        std::unique_ptr<Recorder> recorder = Recorder::open(target, &why);
        // An empty why is the caller's sign of success, so a failure without a reason is given
        // one.
        if (recorder)
            why.clear();
        else if (why.isEmpty())
            why = QStringLiteral("it cannot be opened");
        m_recorder = recorder.release();
        QMetaObject::invokeMethod(
            &m_home, [opened = std::move(opened), why] { opened(why); }, Qt::QueuedConnection);
    });
}

void RecordThread::add(const RecordRow &row, Done done)
{
    // The copy is made non-const because Recorder::add() stamps the row; the caller's own row gets
    // no stamp.
    QMetaObject::invokeMethod(
        m_worker, [this, row = RecordRow(row), done = std::move(done)]() mutable {
            QString why;
            const Recorder::Outcome outcome = m_recorder->add(row, &why);
            QMetaObject::invokeMethod(
                &m_home, [done = std::move(done), outcome, why] { done(outcome, why); },
                Qt::QueuedConnection);
        });
}

void RecordThread::drain()
{
    // An empty job returns only after the jobs queued before it.
    blocking([] {});
    // Every done is posted by now.
    QCoreApplication::sendPostedEvents(&m_home, QEvent::MetaCall);
}

void RecordThread::forwardEvery(int intervalMs)
{
    // A QTimer has to be started on the thread it lives in.
    blocking([&] { m_recorder->forwardEvery(intervalMs); });
}

QString RecordThread::unreachableNote()
{
    QString note;
    blocking([&] { note = m_recorder->unreachableNote(); });
    return note;
}
