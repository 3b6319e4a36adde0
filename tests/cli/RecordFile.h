/*
 * Copies the rows of the table qk4710_record into plain values, with SQLite's own verdict on the
 * file, so nothing handed back depends on a connection still being open.
 */
#pragma once

#include <QAtomicInt>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>

// The rows of a record file as the tests read them: straight from SQLite, not through the
// program.
struct RecordFile
{
    QList<QVariantMap> rows;
    QString integrity; // PRAGMA integrity_check: "ok"
    bool opened = false;
};

inline RecordFile readRecordFile(const QString &path)
{
    // Qt keeps connections by name for the whole process, so each call takes a new one:
    // test-record-0, then test-record-1.
    static QAtomicInt count;
    const QString name = QStringLiteral("test-record-%1").arg(count.fetchAndAddRelaxed(1));
    RecordFile file;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Read-only: a missing file is not created, and opened stays false.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            file.opened = true;
            QSqlQuery check(db);
            if (check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next())
                file.integrity = check.value(0).toString();
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT * FROM qk4710_record ORDER BY \"time\", rowid"))) {
                while (q.next()) {
                    QVariantMap row;
                    const QSqlRecord r = q.record();
                    for (int i = 0; i < r.count(); ++i)
                        row.insert(r.fieldName(i), q.value(i));
                    file.rows << row;
                }
            }
        }
        db.close();
    }
    // Has to come after the block above, which destroys db and both queries; Qt warns about a
    // connection still in use otherwise.
    QSqlDatabase::removeDatabase(name);
    return file;
}
