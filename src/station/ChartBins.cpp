/*
 * Counts results into 48 bins of 10 minutes, aligned to UTC, the last of which holds now.
 * compute() counts a list in memory and query() takes sums grouped by the record; both start from
 * emptyBins() and sort their counts in through add(), so a bin without results is still there with
 * zeros.
 */
#include "station/ChartBins.h"

#include "record/RecordQuery.h"

namespace ChartBins {

namespace {
constexpr qint64 BinMs = qint64(BinMinutes) * 60 * 1000;
}

QDateTime firstStart(const QDateTime &now)
{
    const qint64 ms = now.toMSecsSinceEpoch();
    // Rounds down to a whole 10 minutes, also before 1970, where a plain % would be negative. At
    // 08:37 this is 08:30, and 47 bins earlier the chart starts at 00:40; nextStart() then gives
    // 08:40.
    const qint64 last = ms - ((ms % BinMs) + BinMs) % BinMs;
    return QDateTime::fromMSecsSinceEpoch(last - (Count - 1) * BinMs, Qt::UTC);
}

QDateTime nextStart(const QDateTime &now)
{
    return firstStart(now).addMSecs(Count * BinMs);
}

namespace {

QList<ChartBin> emptyBins(const QDateTime &first)
{
    QList<ChartBin> bins(Count);
    for (int i = 0; i < Count; ++i)
        bins[i].start = first.addMSecs(i * BinMs);
    return bins;
}

// Adds counts at a time to the bin that holds it; a time outside the 8 hours is left out.
void add(QList<ChartBin> &bins, const QDateTime &time, int configured, int failed)
{
    if (!time.isValid())
        return;
    const qint64 offset = bins.first().start.msecsTo(time);
    // The sign is tested before dividing: 5 minutes too early would otherwise be cut to 0 and land
    // in the first bin. From 00:40, a result at 08:30 is 470 minutes on, in bin 47.
    if (offset < 0 || offset >= Count * BinMs)
        return;
    ChartBin &bin = bins[int(offset / BinMs)];
    bin.configured += configured;
    bin.failed += failed;
}

} // namespace

QList<ChartBin> compute(const QList<QPair<QDateTime, QString>> &results, const QDateTime &now)
{
    QList<ChartBin> bins = emptyBins(firstStart(now));
    for (const auto &[time, status] : results) {
        const bool ok = status == u"ok";
        add(bins, time, ok ? 1 : 0, ok ? 0 : 1);
    }
    return bins;
}

bool query(RecordStore &store, const QString &station, const QDateTime &now, QList<ChartBin> *bins,
           QString *why)
{
    // Counted by the record: eight hours of a busy line are thousands of rows.
    const QDateTime first = firstStart(now);
    QList<RecordQuery::Group> groups;
    if (!RecordQuery::summary(store, RecordQuery::recordTime(first), RecordQuery::By::TenMinutes,
                              &groups, why, station))
        return false;
    // Filled apart from *bins, which changes only on success.
    QList<ChartBin> result = emptyBins(first);
    for (const RecordQuery::Group &group : std::as_const(groups)) {
        // "2027-01-02T08:3" is the bin from 08:30.
        add(result,
            QDateTime::fromString(group.key + QStringLiteral("0:00.000Z"), Qt::ISODateWithMs),
            group.ok, group.failed);
    }
    *bins = result;
    return true;
}

} // namespace ChartBins
