/*
 * Turns record rows into CSV bytes: csv() writes the header and the rows and passes each value
 * through field(), which adds quotes where needed.
 */
#include "record/RecordCsv.h"

namespace RecordCsv {

QByteArray field(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\r') &&
        !bytes.contains('\n'))
        return bytes;
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

// The header bypasses field(), since the field names hold no character that needs quoting.
QByteArray csv(const QList<RecordRow> &rows)
{
    QByteArray out = RecordRow::fieldNames().join(QLatin1Char(',')).toUtf8() + "\r\n";
    for (const RecordRow &row : rows) {
        const QVariantList values = row.values();
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0)
                out += ',';
            out += field(values[i].isNull() ? QString() : values[i].toString());
        }
        out += "\r\n";
    }
    return out;
}

} // namespace RecordCsv
