#include "station/ChartBins.h"

#include "record/RecordQuery.h"

namespace ChartBins {

namespace {
constexpr qint64 BinMs = qint64(BinMinutes) * 60 * 1000;
}

QDateTime firstStart(const QDateTime &now)
{
    const qint64 ms = now.toMSecsSinceEpoch();
    const qint64 last = ms - ((ms % BinMs) + BinMs) % BinMs;
    return QDateTime::fromMSecsSinceEpoch(last - (Count - 1) * BinMs, Qt::UTC);
}

QList<ChartBin> compute(const QList<QPair<QDateTime, QString>> &results, const QDateTime &now)
{
    const QDateTime first = firstStart(now);
    QList<ChartBin> bins(Count);
    for (int i = 0; i < Count; ++i)
        bins[i].start = first.addMSecs(i * BinMs);
    const qint64 origin = first.toMSecsSinceEpoch();
    for (const auto &[time, status] : results) {
        if (!time.isValid())
            continue;
        const qint64 offset = time.toMSecsSinceEpoch() - origin;
        if (offset < 0 || offset >= Count * BinMs)
            continue;
        ChartBin &bin = bins[int(offset / BinMs)];
        if (status == u"ok")
            ++bin.configured;
        else
            ++bin.failed;
    }
    return bins;
}

QList<ChartBin> fromRows(const QList<RecordRow> &rows, const QDateTime &now)
{
    QList<QPair<QDateTime, QString>> results;
    results.reserve(rows.size());
    for (const RecordRow &row : rows)
        results.append({QDateTime::fromString(row.time, Qt::ISODateWithMs), row.status});
    return compute(results, now);
}

bool query(RecordStore &store, const QString &station, const QDateTime &now, QList<ChartBin> *bins,
           QString *why)
{
    RecordQuery::Filter filter;
    filter.since = RecordQuery::recordTime(firstStart(now));
    filter.station = station;
    QList<RecordRow> rows;
    if (!RecordQuery::list(store, filter, &rows, why))
        return false;
    *bins = fromRows(rows, now);
    return true;
}

} // namespace ChartBins
