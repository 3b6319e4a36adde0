#pragma once

#include "record/RecordQuery.h"
#include "record/RecordRow.h"
#include "record/RecordTarget.h"
#include "station/ChartBins.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

// The record as the window reads it, the chart's counts and the Record tab's rows, on a thread
// of its own: a shared record out of reach (its connection waits up to 3 s, a statement up to
// 10 s) never holds up the window. A read asked for while one of its kind is under way is made
// once more when that one ends, as last asked (rows read for a filter no longer asked for are
// not told); the answers come as signals, on this object's thread.
class RecordReader : public QObject
{
    Q_OBJECT

public:
    // The record is opened at the first read, and at each read again until it is there (a
    // station's own file is made by its first session).
    explicit RecordReader(const RecordTarget &target, QObject *parent = nullptr);
    ~RecordReader() override; // waits for the read under way

    // Every station's counts, or station's alone.
    void readChart(const QString &station);
    void readRows(const RecordQuery::Filter &filter);

signals:
    void chartRead(const QList<ChartBin> &bins);
    void rowsRead(const QList<RecordRow> &rows);
    void chartFailed(const QString &why);
    void rowsFailed(const QString &why);

private:
    struct Read
    {
        bool busy = false;
        bool again = false;
    };
    void askChart();
    void askRows();

    QThread m_thread;
    QObject *m_worker; // lives on the thread, with the store
    class Store;
    Store *m_store; // made, used and deleted on the thread
    Read m_chart;
    Read m_rows;
    QString m_chartStation;
    RecordQuery::Filter m_filter;
};
