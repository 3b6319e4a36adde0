/*
 * Reads the record table over a short-lived connection of its own, so a test compares the server's
 * rows without going through the program that wrote them.
 */
#pragma once

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// The ids in a PostgreSQL record's table, as the tests read them (empty: none or no table).
inline QStringList serverIds(const QString &socketDir, const QString &user, QString *why = nullptr)
{
    // A new number per call gives a new connection name; addDatabase would replace a connection
    // that has the same name.
    static QAtomicInt count;
    const QString name = QStringLiteral("test-pg-%1").arg(count.fetchAndAddRelaxed(1));
    QStringList ids;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(socketDir);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(user);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT id FROM qk4710_record ORDER BY id")))
                while (q.next())
                    ids << q.value(0).toString();
            else if (why)
                *why = q.lastError().text();
        } else if (why) {
            *why = db.lastError().text();
        }
        db.close();
    }
    // Comes after the block, since db and q must be destroyed before their connection is removed.
    QSqlDatabase::removeDatabase(name);
    return ids;
}
