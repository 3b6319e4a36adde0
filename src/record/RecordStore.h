#pragma once

#include "record/RecordRow.h"
#include "record/RecordTarget.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <optional>

class QSqlError;

// One connection to a record: a SQLite file or a PostgreSQL database, with the schema this
// program knows. It belongs to the thread that opened it. Every value reaches SQL as a bound
// parameter.
class RecordStore
{
public:
    static constexpr int SchemaVersion = 1;

    enum class Mode
    {
        Write, // made or upgraded when it does not hold the schema yet
        Read,  // a file that does not exist yet reads as empty, and is not made
    };
    // nullptr with why: a reason in words ("the disk is full", "it is not a
    // record", ...).
    static std::unique_ptr<RecordStore> open(const RecordTarget &target, Mode mode, QString *why);
    ~RecordStore();
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    bool isPostgres() const { return m_postgres; }
    // False for a file that is not there yet (Read): it holds nothing.
    bool exists() const { return m_exists; }
    QSqlDatabase database() const;

    // The row committed, or why not. A row already there by its id is left as it is.
    bool insert(const RecordRow &row, QString *why);

    // The outbox (in the station's SQLite file): rows for a shared record that could not take
    // them yet, by that record's URI.
    bool keep(const RecordRow &row, const QString &target, QString *why);
    QList<RecordRow> kept(const QString &target, int limit);
    bool forget(const QString &id, QString *why);
    int keptCount(const QString &target); // empty: for every shared record

    // Why a statement failed, in words.
    static QString reasonOf(const QSqlError &error, bool postgres, const QString &path = {});

    static constexpr int ConnectLimitS = 3;    // a server that cannot be reached
    static constexpr int StatementLimitS = 10; // one that took the connection and went silent
    static constexpr int BusyLimitMs = 30000;  // other processes writing the same file

private:
    RecordStore() = default;
    bool prepare(const RecordTarget &target, Mode mode, QString *why);
    bool checkSchema(Mode mode, QString *why);
    bool makeSchema(QString *why);
    bool exec(const QString &sql, QString *why);

    QString m_name;      // the connection's
    QString m_path;      // a SQLite file's
    bool m_busy = false; // the last statement found the file locked
    bool m_postgres = false;
    bool m_exists = true;
    std::optional<QSqlQuery> m_insert;
    std::optional<QSqlQuery> m_keep;
};

// The columns' SQL names in the order of RecordRow::fieldNames(), each quoted.
QString recordColumns();
