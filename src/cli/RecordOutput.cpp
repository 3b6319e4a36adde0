/*
 * Formats record rows and summary groups as text lines or JSON objects and returns them, leaving
 * the printing to the caller. The text forms show a dash for what is missing and pass free text
 * through Console::escaped(). The JSON forms keep such text as it is, and a missing value in a row
 * becomes null.
 */
#include "cli/RecordOutput.h"

#include "cli/Console.h"

#include <QJsonArray>

namespace RecordOutput {

namespace {

QString rate(const std::optional<int> &baud)
{
    return baud ? QString::number(*baud) : QStringLiteral("-");
}

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : Console::escaped(text);
}

} // namespace

QJsonObject json(const QList<RecordRow> &rows)
{
    QJsonArray array;
    const QStringList &names = RecordRow::fieldNames();
    for (const RecordRow &row : rows) {
        const QVariantList values = row.values();
        QJsonObject o;
        // Names and values are paired by position, so values() must follow the order of
        // fieldNames() and be no shorter. A null value keeps its key, which gives every record the
        // same set of keys.
        for (qsizetype i = 0; i < names.size(); ++i)
            o[names[i]] = values[i].isNull() ? QJsonValue(QJsonValue::Null)
                                             : QJsonValue::fromVariant(values[i]);
        array.append(o);
    }
    QJsonObject o;
    o[QStringLiteral("records")] = array;
    return o;
}

QString line(const RecordRow &r)
{
    // "COM1 /dev/ttyUSB0" with both known, "COM2 -" without a device, the device alone without a
    // port, and a single dash with neither.
    QString where = r.port.isEmpty() ? orDash(r.device) : r.port + u' ' + orDash(r.device);
    // One arg() call with all the texts fills the places in a single pass, so a "%1" inside a file
    // or batch name is not taken for a place.
    QString text = QStringLiteral("%1  %2  %3  %4  %5  %6 -> %7  %8  %9")
                       .arg(r.time, orDash(r.station), orDash(r.operatorName), orDash(r.batch),
                            where, rate(r.fromBaud), rate(r.toBaud), r.status, orDash(r.file));
    if (!r.message.isEmpty())
        text += QStringLiteral("  ") + Console::escaped(r.message);
    return text;
}

QString summaryLine(const RecordQuery::Group &g)
{
    QString text = QStringLiteral("%1  ok %2  failed %3  first %4  last %5")
                       .arg(orDash(g.key))
                       .arg(g.ok)
                       .arg(g.failed)
                       .arg(g.first, g.last);
    QStringList reasons;
    for (auto it = g.reasons.cbegin(); it != g.reasons.cend(); ++it)
        reasons << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    if (!reasons.isEmpty())
        text += QStringLiteral("  (") + reasons.join(QStringLiteral(", ")) + u')';
    return text;
}

QJsonObject summaryJson(const QList<RecordQuery::Group> &groups, const QString &by)
{
    QJsonArray array;
    for (const RecordQuery::Group &g : groups) {
        QJsonObject reasons;
        for (auto it = g.reasons.cbegin(); it != g.reasons.cend(); ++it)
            reasons[it.key()] = it.value();
        QJsonObject o;
        // The key is the caller's word for the grouping: by "station" gives {"station": "line3",
        // ...}. It must differ from the fixed keys below, which would otherwise overwrite it.
        o[by] = g.key;
        o[QStringLiteral("ok")] = g.ok;
        o[QStringLiteral("failed")] = g.failed;
        o[QStringLiteral("reasons")] = reasons;
        o[QStringLiteral("first")] = g.first;
        o[QStringLiteral("last")] = g.last;
        array.append(o);
    }
    QJsonObject o;
    o[QStringLiteral("groups")] = array;
    return o;
}

} // namespace RecordOutput
