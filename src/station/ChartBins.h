#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

class RecordStore;

// Readers configured and failed per 10 minutes, over the last 8 hours.
struct ChartBin
{
    QDateTime start; // UTC
    int configured = 0;
    int failed = 0;
    bool operator==(const ChartBin &) const = default;
};

namespace ChartBins {

constexpr int BinMinutes = 10;
constexpr int Count = 8 * 60 / BinMinutes;

// The start of the oldest bin: the bins end with the one that holds now, on whole 10 minutes
// of UTC.
QDateTime firstStart(const QDateTime &now);
// The start of the bin after the one that holds now: the chart moves on then.
QDateTime nextStart(const QDateTime &now);

// Oldest first, Count of them. A result "ok" is configured, any other failed; results outside
// the 8 hours are left out.
QList<ChartBin> compute(const QList<QPair<QDateTime, QString>> &results, const QDateTime &now);

// From the record: every station's rows, or station's alone. False with why when it cannot be
// read.
bool query(RecordStore &store, const QString &station, const QDateTime &now, QList<ChartBin> *bins,
           QString *why);

} // namespace ChartBins
