#pragma once

#include "record/RecordQuery.h"
#include "record/RecordRow.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// How record list and record summary tell the rows: lines and JSON (CSV: record/RecordCsv.h).
namespace RecordOutput {

// {"records":[{"id":..., "time":..., ...}]}, the field names as the tables have them.
QJsonObject json(const QList<RecordRow> &rows);
// "2027-01-02T08:30:15.125Z  line3  mei  B-42  COM1 /dev/ttyUSB0  9600 -> 19200  ok  door.set",
// what a device or a person typed made safe for a terminal.
QString line(const RecordRow &row);

QString summaryLine(const RecordQuery::Group &group);
QJsonObject summaryJson(const QList<RecordQuery::Group> &groups, const QString &by);

} // namespace RecordOutput
