/*
 * Reads the record back through SQL: list() returns the rows a filter selects, and summary()
 * counts them by a key and status. Both write their conditions as placeholders, bind the values by
 * position afterwards, and succeed with nothing added when the store does not exist. Times are
 * compared as text, so limits have to be in the form recordTime() gives; parseWhen() turns a
 * user's wording into a time that can be passed to it.
 */
#include "record/RecordQuery.h"

#include "record/RecordStore.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>

namespace RecordQuery {

// Stored times have this same fixed-width UTC form, so comparing the texts compares the times.
QString recordTime(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Tries the forms from the narrowest to the widest: today, an age, a bare date, then a date with a
// time.
std::optional<QDateTime> parseWhen(const QString &text, const QDateTime &now)
{
    const QString t = text.trimmed();
    if (t == QLatin1String("today"))
        return QDateTime(now.toLocalTime().date(), QTime(0, 0));
    // Nine digits at most keep the product in range: 999999999 days is about 8.6e13 seconds, well
    // inside a qint64.
    static const QRegularExpression age(QStringLiteral("^(\\d{1,9})([smhd])$"));
    if (const QRegularExpressionMatch m = age.match(t); m.hasMatch()) {
        const qint64 n = m.captured(1).toLongLong();
        const QChar unit = m.captured(2).at(0);
        const qint64 seconds = unit == u's'   ? n
                               : unit == u'm' ? n * 60
                               : unit == u'h' ? n * 3600
                                              : n * 86400;
        return now.addSecs(-seconds);
    }
    const QDate date = QDate::fromString(t, Qt::ISODate);
    // The length test keeps a text with more after the date from passing as a bare date and losing
    // its time.
    if (date.isValid() && t.size() == 10)
        return QDateTime(date, QTime(0, 0));
    QString iso = t;
    if (iso.size() > 10 && iso.at(10) == u' ')
        iso[10] = u'T';
    const QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // Sixteen characters is the length of 2027-01-02T08:30, so a time without minutes is refused.
    if (time.isValid() && iso.size() >= 16)
        return time;
    return std::nullopt;
}

namespace {

// Each condition adds its placeholder and its value together; the two must stay in the same order,
// as list() binds by position.
QString selectRows(const Filter &filter, QVariantList *values)
{
    QStringList where;
    if (!filter.since.isEmpty()) {
        where << QStringLiteral("\"time\" >= ?");
        *values << filter.since;
    }
    if (!filter.until.isEmpty()) {
        where << QStringLiteral("\"time\" < ?");
        *values << filter.until;
    }
    if (!filter.status.isEmpty()) {
        where << QStringLiteral("\"status\" = ?");
        *values << filter.status;
    }
    // Here std::nullopt, not an empty text, means no condition.
    if (filter.batch) {
        where << QStringLiteral("\"batch\" = ?");
        *values << *filter.batch;
    }
    if (!filter.station.isEmpty()) {
        where << QStringLiteral("\"station\" = ?");
        *values << filter.station;
    }
    QString sql = QStringLiteral("SELECT %1 FROM qk4710_record").arg(recordColumns());
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // Newest without a limit changes nothing, since every matching row is returned and the order
    // is oldest first anyway. The id breaks ties between equal times.
    const bool newest = filter.newest && filter.limit >= 0;
    sql += newest ? QStringLiteral(" ORDER BY \"time\" DESC, \"id\" DESC")
                  : QStringLiteral(" ORDER BY \"time\", \"id\"");
    if (filter.limit >= 0) {
        sql += QStringLiteral(" LIMIT ?");
        *values << filter.limit;
    }
    return sql;
}

} // namespace

bool list(RecordStore &store, const Filter &filter, QList<RecordRow> *rows, QString *why)
{
    if (!store.exists())
        return true;
    // The caller's list may already hold rows; the reversal below must leave those alone.
    const qsizetype first = rows->size();
    QVariantList values;
    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    if (!query.prepare(selectRows(filter, &values))) {
        *why = RecordStore::reasonOf(query.lastError(), store.isPostgres());
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec()) {
        *why = RecordStore::reasonOf(query.lastError(), store.isPostgres());
        return false;
    }
    const int columns = int(RecordRow::fieldNames().size());
    while (query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << query.value(i);
        *rows << RecordRow::fromValues(row);
    }
    if (filter.newest && filter.limit >= 0) // read newest first: listed oldest first all the same
        std::reverse(rows->begin() + first, rows->end());
    return true;
}

// SQL returns one line per key and status; the loop folds the lines of one key into one Group.
bool summary(RecordStore &store, const QString &since, By by, QList<Group> *groups, QString *why,
             const QString &station)
{
    if (!store.exists())
        return true;
    // Keys are prefixes of the time text: from 2027-01-02T08:34:10.000Z, 10 characters give the
    // day, 13 end after the hour 08, and 15 give 2027-01-02T08:3, the ten minutes.
    QString key;
    switch (by) {
    case By::Day:
        key = QStringLiteral("substr(\"time\", 1, 10)");
        break;
    case By::Hour:
        key = QStringLiteral("substr(\"time\", 1, 13)");
        break;
    case By::Station:
        key = QStringLiteral("\"station\"");
        break;
    case By::Batch:
        key = QStringLiteral("\"batch\"");
        break;
    case By::Status:
        key = QStringLiteral("\"status\"");
        break;
    case By::TenMinutes:
        key = QStringLiteral("substr(\"time\", 1, 15)");
        break;
    }
    QString sql = QStringLiteral("SELECT %1 AS k, \"status\", count(*), min(\"time\"), "
                                 "max(\"time\") FROM qk4710_record")
                      .arg(key);
    QStringList where;
    QVariantList values;
    if (!since.isEmpty()) {
        where << QStringLiteral("\"time\" >= ?");
        values << since;
    }
    if (!station.isEmpty()) {
        where << QStringLiteral("\"station\" = ?");
        values << station;
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" GROUP BY k, \"status\" ORDER BY k");
    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        *why = RecordStore::reasonOf(query.lastError(), store.isPostgres());
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec()) {
        *why = RecordStore::reasonOf(query.lastError(), store.isPostgres());
        return false;
    }
    while (query.next()) {
        const QString k = query.value(0).toString();
        // Comparing with the last group alone is enough because ORDER BY k puts equal keys next to
        // each other.
        if (groups->isEmpty() || groups->last().key != k)
            groups->append(
                Group{k, 0, 0, {}, query.value(3).toString(), query.value(4).toString()});
        Group &g = groups->last();
        const QString status = query.value(1).toString();
        const int count = query.value(2).toInt();
        if (status == QLatin1String("ok"))
            g.ok += count;
        else {
            g.failed += count;
            g.reasons[status] += count;
        }
        // A key with several statuses has a time span for each; the group takes the earliest start
        // and the latest end.
        g.first = qMin(g.first, query.value(3).toString());
        g.last = qMax(g.last, query.value(4).toString());
    }
    return true;
}

} // namespace RecordQuery
