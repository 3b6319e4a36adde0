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

QDateTime nextStart(const QDateTime &now)
{
    return firstStart(now).addMSecs(Count * BinMs);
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
    // Counted by the record: eight hours of a busy line are thousands of rows.
    QList<RecordQuery::Group> groups;
    if (!RecordQuery::summary(store, RecordQuery::recordTime(firstStart(now)),
                              RecordQuery::By::TenMinutes, &groups, why, station))
        return false;
    const QDateTime first = firstStart(now);
    QList<ChartBin> result(Count);
    for (int i = 0; i < Count; ++i)
        result[i].start = first.addMSecs(i * BinMs);
    for (const RecordQuery::Group &group : std::as_const(groups)) {
        // "2027-01-02T08:3" is the bin from 08:30.
        const QDateTime start =
            QDateTime::fromString(group.key + QStringLiteral("0:00.000Z"), Qt::ISODateWithMs);
        if (!start.isValid())
            continue;
        const qint64 at = first.msecsTo(start) / BinMs;
        if (at < 0 || at >= Count)
            continue;
        result[int(at)].configured += group.ok;
        result[int(at)].failed += group.failed;
    }
    *bins = result;
    return true;
}

} // namespace ChartBins
