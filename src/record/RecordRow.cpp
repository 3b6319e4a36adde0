/*
 * Converts a result row to and from the flat value list that the database and CSV code use.
 * fieldNames() sets the order, and values() and fromValues() must follow it position by position,
 * because values are matched by place, not by name. A new field therefore has to go into the same
 * place in all three.
 */
#include "record/RecordRow.h"

#include <QDateTime>
#include <QUuid>

namespace {

// A missing rate becomes a null of type int, which is stored as SQL NULL and stays distinct from a
// rate of 0.
QVariant optionalInt(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int));
}

// A null QString binds as SQL NULL: an empty field is an empty text.
QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

// The reverse of optionalInt(): null gives std::nullopt, where toInt() alone would give 0.
std::optional<int> intOrNone(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toInt();
}

} // namespace

const QStringList &RecordRow::fieldNames()
{
    static const QStringList names = {
        QStringLiteral("id"),       QStringLiteral("time"),       QStringLiteral("station"),
        QStringLiteral("operator"), QStringLiteral("batch"),      QStringLiteral("program"),
        QStringLiteral("version"),  QStringLiteral("port"),       QStringLiteral("device"),
        QStringLiteral("adapter"),  QStringLiteral("answer"),     QStringLiteral("from_baud"),
        QStringLiteral("to_baud"),  QStringLiteral("file"),       QStringLiteral("file_sha256"),
        QStringLiteral("command"),  QStringLiteral("status"),     QStringLiteral("message"),
        QStringLiteral("attempts"), QStringLiteral("elapsed_ms"),
    };
    return names;
}

QVariantList RecordRow::values() const
{
    return {text(id),
            text(time),
            text(station),
            text(operatorName),
            text(batch),
            text(program),
            text(version),
            text(port),
            text(device),
            text(adapter),
            text(answer),
            optionalInt(fromBaud),
            optionalInt(toBaud),
            text(file),
            text(fileSha256),
            text(command),
            text(status),
            text(message),
            attempts,
            elapsedMs};
}

// A list shorter than fieldNames() gives a default row rather than a partly filled one; values
// beyond the known fields are ignored.
RecordRow RecordRow::fromValues(const QVariantList &v)
{
    RecordRow r;
    if (v.size() < fieldNames().size())
        return r;
    // One running index, so the statements below must keep the order of fieldNames().
    int i = 0;
    r.id = v[i++].toString();
    r.time = v[i++].toString();
    r.station = v[i++].toString();
    r.operatorName = v[i++].toString();
    r.batch = v[i++].toString();
    r.program = v[i++].toString();
    r.version = v[i++].toString();
    r.port = v[i++].toString();
    r.device = v[i++].toString();
    r.adapter = v[i++].toString();
    r.answer = v[i++].toString();
    r.fromBaud = intOrNone(v[i++]);
    r.toBaud = intOrNone(v[i++]);
    r.file = v[i++].toString();
    r.fileSha256 = v[i++].toString();
    r.command = v[i++].toString();
    r.status = v[i++].toString();
    r.message = v[i++].toString();
    r.attempts = v[i++].toInt();
    r.elapsedMs = v[i++].toLongLong();
    return r;
}

// The id is the key by which the store recognises a row it already has, so stamping a row again
// makes it a new result.
void RecordRow::stamp()
{
    id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}
