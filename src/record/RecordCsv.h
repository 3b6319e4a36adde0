#pragma once

#include "record/RecordRow.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The record's rows as CSV (RFC 4180), as `qk4710 record list --csv` and the station's export
// write them.
namespace RecordCsv {

// A header row, then a row per result; fields quoted where they must be, CRLF line ends.
QByteArray csv(const QList<RecordRow> &rows);
QByteArray field(const QString &text);

} // namespace RecordCsv
