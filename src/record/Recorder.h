#pragma once

#include "record/RecordRow.h"
#include "record/RecordStore.h"
#include "record/RecordTarget.h"

#include <QObject>
#include <QTimer>

#include <memory>

// The record of one run: opened before any reader is touched, one row per result. A shared
// record (PostgreSQL) that cannot take a row has it kept in the station's SQLite file (the
// outbox) and gets it later: at the start of the next run that reaches it, every so often
// during a long run (forwardEvery), and by forward().
class Recorder : public QObject
{
    Q_OBJECT
public:
    enum class Outcome
    {
        Recorded,
        Kept, // in the outbox, for the shared record: recorded all the same
        Failed,
        Off,
    };

    // nullptr with why when the record cannot be opened or made.
    static std::unique_ptr<Recorder> open(const RecordTarget &target, QString *why);
    ~Recorder() override;

    const RecordTarget &target() const { return m_target; }
    // The row stamped (id, time) and committed, kept, or why not.
    Outcome add(RecordRow &row, QString *why);

    struct Forwarded
    {
        int sent = 0;
        int waiting = 0;
        QString reason; // why some wait: the server cannot be reached, a row was refused
    };
    // Sends what the outbox holds for this record now (a shared record only).
    Forwarded forward();
    // What open() sent of the outbox on reaching the shared record.
    const Forwarded &openingForward() const { return m_opening; }
    // Why the shared record could not be reached last; empty while it can.
    const QString &unreachable() const { return m_unreachable; }
    void forwardEvery(int intervalMs);
    // Rows waiting in the outbox for this record.
    int waiting();

    // Once per run, at its end: the shared record was unreachable and rows wait for it. Empty
    // when none waits.
    QString unreachableNote();

private:
    Recorder() = default;
    bool connectShared(QString *why);
    bool openLocal(QString *why);

    RecordTarget m_target;
    RecordTarget m_localTarget;
    std::unique_ptr<RecordStore> m_store; // the record itself (SQLite or PostgreSQL)
    std::unique_ptr<RecordStore> m_local; // the outbox of a shared record
    QString m_unreachable;                // why the shared record could not be reached last
    bool m_keptThisRun = false;
    Forwarded m_opening;
    QTimer m_timer;
};
