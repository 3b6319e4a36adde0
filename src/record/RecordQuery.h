#pragma once

#include "record/RecordRow.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class RecordStore;

// Reading the record: the rows asked for, and their counts by group.
namespace RecordQuery {

// WHEN as a time (UTC): a date ("2027-01-02", its start in local time), a date and time
// ("2027-01-02 08:30", "2027-01-02T08:30:00", local unless it ends in Z or an offset),
// "today" (local midnight), or an age back from now ("90m", "8h", "7d"). std::nullopt when
// it is none of these.
std::optional<QDateTime> parseWhen(const QString &text, const QDateTime &now);
// A time as the record holds it: UTC, ISO 8601 with milliseconds.
QString recordTime(const QDateTime &time);

struct Filter
{
    QString since; // record times; empty: no limit
    QString until; // before this
    QString status;
    std::optional<QString> batch;
    QString station;
    int limit = -1;
    bool newest = false; // with a limit: the last rows rather than the first
    bool operator==(const Filter &) const = default;
};
// Oldest first. False with why when the record cannot be read.
bool list(RecordStore &store, const Filter &filter, QList<RecordRow> *rows, QString *why);

enum class By
{
    Day,
    Hour,
    Station,
    Batch,
    Status,
    TenMinutes, // "2027-01-02T08:3": the 10 minutes from 08:30 UTC
};
struct Group
{
    QString key;
    int ok = 0;
    int failed = 0;
    QMap<QString, int> reasons; // failed rows by status
    QString first;
    QString last;
};
// Day and hour in UTC, as the times are. With a station: its rows alone.
bool summary(RecordStore &store, const QString &since, By by, QList<Group> *groups, QString *why,
             const QString &station = {});

} // namespace RecordQuery
