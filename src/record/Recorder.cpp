/*
 * Commits each result to the chosen record, with a local outbox behind a PostgreSQL server. When
 * an insert fails, add() drops the connection and keeps the row in m_local; later rows go there
 * too until forward() has connected again. forward() moves waiting rows to the server, and is
 * called by open(), by the timer and by callers. The stores belong to the thread that opened them,
 * so all calls have to come from that thread.
 */
#include "record/Recorder.h"

std::unique_ptr<Recorder> Recorder::open(const RecordTarget &target, QString *why)
{
    std::unique_ptr<Recorder> recorder(new Recorder);
    recorder->m_target = target;
    switch (target.kind) {
    // Off has no store; add() answers before it would need one.
    case RecordTarget::Kind::Off:
        return recorder;
    case RecordTarget::Kind::Sqlite:
        recorder->m_store = RecordStore::open(target, RecordStore::Mode::Write, why);
        if (!recorder->m_store)
            return nullptr;
        return recorder;
    case RecordTarget::Kind::Postgres:
        break;
    }
    // Asked before connecting, because a missing driver is no outage: the rows would go to the
    // outbox and wait for a server this program cannot talk to.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        *why = QStringLiteral("the PostgreSQL driver of Qt SQL is not installed (install the "
                              "package libqt6sql6-psql)");
        return nullptr;
    }
    QString reason;
    if (recorder->connectShared(&reason)) {
        // A failure to send does not fail open(): the rows stay in the outbox and the next add()
        // keeps its row there as well.
        recorder->m_opening = recorder->forward(); // what earlier runs kept for it
        return recorder;
    }
    // Unreachable: the outbox must take the rows.
    recorder->m_unreachable = reason;
    // Opened now and not at the first row, so a run that could save its results nowhere ends
    // before it has any.
    if (!recorder->openLocal(why))
        return nullptr;
    return recorder;
}

Recorder::~Recorder() = default;

bool Recorder::connectShared(QString *why)
{
    m_store = RecordStore::open(m_target, RecordStore::Mode::Write, why);
    return m_store != nullptr;
}

bool Recorder::openLocal(QString *why)
{
    // Once open, the outbox stays open, so this can be called for every row.
    if (m_local)
        return true;
    m_localTarget.kind = RecordTarget::Kind::Sqlite;
    m_localTarget.path = RecordTarget::defaultPath();
    QString reason;
    m_local = RecordStore::open(m_localTarget, RecordStore::Mode::Write, &reason);
    if (!m_local) {
        *why = QStringLiteral("the shared record %1 is unreachable (%2), and the station's record "
                              "%3 could not be opened: %4")
                   .arg(m_target.shown(), m_unreachable, m_localTarget.shown(), reason);
        return false;
    }
    return true;
}

Recorder::Outcome Recorder::add(RecordRow &row, QString *why)
{
    if (m_target.kind == RecordTarget::Kind::Off)
        return Outcome::Off;
    // Stamped before any store sees it, so the server and the outbox get the row under one id.
    row.stamp();
    if (m_target.kind == RecordTarget::Kind::Sqlite)
        return m_store->insert(row, why) ? Outcome::Recorded : Outcome::Failed;
    if (m_store && m_unreachable.isEmpty()) {
        QString reason;
        if (m_store->insert(row, &reason))
            return Outcome::Recorded;
        // Lost on the way or refused: kept, and sent again by its id (a second copy is not
        // made if the first arrived after all).
        m_unreachable = reason;
        // With the store gone, the next rows go straight to the outbox and do not each wait for a
        // silent server.
        m_store.reset();
    }
    if (!openLocal(why))
        return Outcome::Failed;
    if (!m_local->keep(row, m_target.uri, why))
        return Outcome::Failed;
    // Lets unreachableNote() speak; rows left by earlier runs alone do not.
    m_keptThisRun = true;
    return Outcome::Kept;
}

Recorder::Forwarded Recorder::forward()
{
    Forwarded result;
    if (m_target.kind != RecordTarget::Kind::Postgres)
        return result;
    QString why;
    if (!m_local) {
        // The outbox is the default file; one that does not exist holds nothing.
        m_localTarget.kind = RecordTarget::Kind::Sqlite;
        m_localTarget.path = RecordTarget::defaultPath();
        // Looked at in Read mode first, so that asking does not make an outbox file on a station
        // that has none.
        std::unique_ptr<RecordStore> local =
            RecordStore::open(m_localTarget, RecordStore::Mode::Read, &why);
        if (!local) {
            result.reason = why;
            return result;
        }
        if (!local->exists())
            return result;
        // Closed and opened again for writing, as sent rows have to be removed from it.
        local.reset();
        if (!openLocal(&why)) {
            result.reason = why;
            return result;
        }
    }
    // With nothing waiting, the server is not contacted at all.
    if (m_local->keptCount(m_target.uri) == 0)
        return result;
    if (!m_store) {
        if (!connectShared(&why)) {
            m_unreachable = why;
            result.reason = why;
            result.waiting = m_local->keptCount(m_target.uri);
            return result;
        }
        m_unreachable.clear();
    }
    // Oldest first, a batch at a time; a row leaves the outbox only once the server has it.
    // Stopped between the two, the row goes again and the server keeps its first copy.
    for (;;) {
        // No offset is needed, since sent rows are gone from the outbox: 450 rows go as 200, 200
        // and 50, and a fourth query finds none.
        const QList<RecordRow> rows = m_local->kept(m_target.uri, 200);
        if (rows.isEmpty())
            break;
        for (const RecordRow &row : rows) {
            // The first failure ends the sending. Rows already sent have left the outbox, and the
            // others are counted as waiting.
            if (!m_store->insert(row, &why)) {
                m_unreachable = why;
                m_store.reset();
                result.reason = why;
                result.waiting = m_local->keptCount(m_target.uri);
                return result;
            }
            // Going on would fetch the same row in the next batch, again and again, so the loop
            // has to end here.
            if (!m_local->forget(row.id, &why)) {
                result.reason = why;
                result.waiting = m_local->keptCount(m_target.uri);
                return result;
            }
            ++result.sent;
        }
    }
    result.waiting = m_local->keptCount(m_target.uri);
    return result;
}

void Recorder::forwardEvery(int intervalMs)
{
    if (m_target.kind != RecordTarget::Kind::Postgres)
        return;
    m_timer.setInterval(intervalMs);
    // Connected only while the timer is idle: a second call changes the interval, and does not add
    // a second connection that would forward twice at each tick.
    if (!m_timer.isActive())
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_local && m_local->keptCount(m_target.uri) > 0)
                forward();
        });
    m_timer.start();
}

int Recorder::waiting()
{
    return m_local ? m_local->keptCount(m_target.uri) : 0;
}

QString Recorder::unreachableNote()
{
    if (!m_keptThisRun)
        return {};
    // Counted now, as forward() may have emptied the outbox since the rows were kept.
    const int count = waiting();
    if (count == 0)
        return {};
    // All the texts go into one arg() call, which fills the markers in a single pass, so a %1
    // inside a path or a reason is left alone.
    return QStringLiteral("the shared record %1 is unreachable (%2); %3 kept in %4 until it is "
                          "back")
        .arg(m_target.shown(), m_unreachable.isEmpty() ? QStringLiteral("unknown") : m_unreachable,
             count == 1 ? QStringLiteral("1 result") : QStringLiteral("%1 results").arg(count),
             m_localTarget.shown());
}
