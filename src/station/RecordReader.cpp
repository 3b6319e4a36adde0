/*
 * Reads the record on a worker thread and answers with signals. Each ask posts a job to m_worker,
 * which gets the open record from Store, runs the query and posts the outcome back to this
 * object's thread. The busy and again flags are touched only there, so they need no lock; the
 * worker gets copies of the station and filter.
 */
#include "station/RecordReader.h"

#include "record/RecordStore.h"

#include <QDateTime>
#include <QMetaObject>

#include <memory>

class RecordReader::Store
{
public:
    explicit Store(const RecordTarget &target) : m_target(target) {}

    // When open() gives no store, the next read tries again; a store whose record no longer exists
    // is replaced in the same way.
    RecordStore *get(QString *why)
    {
        if (!m_store || !m_store->exists())
            m_store = RecordStore::open(m_target, RecordStore::Mode::Read, why);
        return m_store.get();
    }

private:
    RecordTarget m_target;
    std::unique_ptr<RecordStore> m_store;
};

RecordReader::RecordReader(const RecordTarget &target, QObject *parent)
    : QObject(parent), m_worker(new QObject), m_store(new Store(target))
{
    m_thread.setObjectName(QStringLiteral("record reader"));
    m_worker->moveToThread(&m_thread);
    // Deleted as the thread ends: a deleteLater() posted just before quit() may never run.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

// Jobs posted earlier run first, so once the blocking call returns no job still uses the store or
// this object. Called on the worker's own thread it would wait for itself.
RecordReader::~RecordReader()
{
    // A connection belongs to the thread that made it: it goes there too.
    QMetaObject::invokeMethod(
        m_worker, [store = m_store] { delete store; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void RecordReader::readChart(const QString &station)
{
    m_chartStation = station;
    // Requests during a read merge: three calls while busy lead to one more read, for the last
    // station given.
    if (m_chart.busy) {
        m_chart.again = true;
        return;
    }
    askChart();
}

void RecordReader::readRows(const RecordQuery::Filter &filter)
{
    m_filter = filter;
    if (m_rows.busy) {
        m_rows.again = true;
        return;
    }
    askRows();
}

void RecordReader::askChart()
{
    m_chart = {true, false};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QMetaObject::invokeMethod(m_worker, [this, store = m_store, station = m_chartStation, now] {
        QList<ChartBin> bins;
        QString why;
        RecordStore *record = store->get(&why);
        const bool read = record && ChartBins::query(*record, station, now, &bins, &why);
        // Back on the window's thread; dropped with this object if it is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, read, bins, why] {
                const bool again = m_chart.again;
                // Cleared before the signal, so that a slot calling readChart() starts a read
                // instead of only marking one.
                m_chart = {};
                if (read)
                    emit chartRead(bins);
                else
                    emit chartFailed(why);
                if (again)
                    askChart();
            },
            Qt::QueuedConnection);
    });
}

void RecordReader::askRows()
{
    m_rows = {true, false};
    QMetaObject::invokeMethod(m_worker, [this, store = m_store, filter = m_filter] {
        QList<RecordRow> rows;
        QString why;
        RecordStore *record = store->get(&why);
        const bool read = record && RecordQuery::list(*record, filter, &rows, &why);
        QMetaObject::invokeMethod(
            this,
            [this, read, rows, why, filter] {
                const bool again = m_rows.again;
                m_rows = {};
                if (!read)
                    emit rowsFailed(why);
                else if (filter == m_filter) // else the choices have changed meanwhile
                    emit rowsRead(rows);
                // If the filter differs, readRows() changed it while busy and set again too, so
                // the dropped rows are followed by a read with the new filter.
                if (again)
                    askRows();
            },
            Qt::QueuedConnection);
    });
}
