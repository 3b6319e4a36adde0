/*
 * Opens a record database, a SQLite file or a PostgreSQL server, brings its tables to the schema
 * this program knows, and writes results into it. open() runs prepare(), which connects under a
 * name of its own and then runs checkSchema(); that reads first, refuses a foreign or newer
 * database, and calls makeSchema() when writing to an older or empty one. insert() adds to the
 * record table, while keep(), kept(), forget() and keptCount() work on an outbox table of rows
 * held for a target. reasonOf() turns database errors into short phrases for the caller.
 */
#include "record/RecordStore.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QStorageInfo>
#include <QStringList>
#include <QThread>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// Numbers the connection names. Qt keeps connections by name, so two open stores must not share
// one; the atomic step keeps them apart across threads too.
QAtomicInt connectionCount;

// The PostgreSQL driver warns when it cannot free a prepared statement on a connection that is
// gone: the loss is told once, in the record's words.
QtMessageHandler previousHandler = nullptr;
// Once installed it sees the messages of the whole process, so everything but that one warning is
// passed on to the handler that was there before.
void quietLostStatements(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("Unable to free statement")))
        return;
    if (previousHandler)
        previousHandler(type, context, text);
}

// The columns: text, but for the rates and counts. In both databases the same.
QString columnDefinitions()
{
    QStringList columns;
    for (const QString &name : RecordRow::fieldNames()) {
        QString type = QStringLiteral("TEXT NOT NULL");
        if (name == QLatin1String("from_baud") || name == QLatin1String("to_baud"))
            type = QStringLiteral("INTEGER");
        else if (name == QLatin1String("attempts"))
            type = QStringLiteral("INTEGER NOT NULL");
        else if (name == QLatin1String("elapsed_ms"))
            type = QStringLiteral("BIGINT NOT NULL");
        // The inserts name this column in ON CONFLICT, which both databases accept only for a
        // column with a uniqueness constraint.
        if (name == QLatin1String("id"))
            type += QStringLiteral(" PRIMARY KEY");
        columns << QLatin1Char('"') + name + QStringLiteral("\" ") + type;
    }
    return columns.join(QStringLiteral(", "));
}

// For a count of 3 this gives ?,?,? to match three bound values.
QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// The folders up to the file, each made 0700: the record is the station's, not everybody's.
bool makeFolders(const QString &folder, QString *why)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).path();
    // Works upward until a folder exists, then makes the missing ones on the way back. The path of
    // the root is the root itself, so the comparison ends the recursion there.
    if (parent != folder && !makeFolders(parent, why))
        return false;
    // EEXIST is no failure: another process may have made the folder since the test above.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        *why = errno == ENOSPC
                   ? QStringLiteral("the disk is full")
                   : QStringLiteral("the folder %1 cannot be made: %2")
                         .arg(homeShortened(folder), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

// The value of a libpq connection parameter, quoted as conninfo wants it.
QString conninfoValue(const QString &value)
{
    QString quoted = value;
    // Backslashes come first; done after the quotes, this step would double the backslashes added
    // there. The value a'b\c becomes 'a\'b\\c'.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    quoted.replace(QLatin1Char(';'), QLatin1Char(' ')); // the driver splits its options there
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

// The order is that of fieldNames(), so a selected row can go to RecordRow::fromValues() by
// position. The double quotes keep names such as operator from being read as SQL keywords.
QString recordColumns()
{
    QStringList columns;
    for (const QString &name : RecordRow::fieldNames())
        columns << QLatin1Char('"') + name + QLatin1Char('"');
    return columns.join(QStringLiteral(", "));
}

// Known error codes get a fixed phrase; the rest fall through to the database's own text, or the
// driver's when that is empty. Callers without a file path can leave it empty and lose just the
// free space test.
QString RecordStore::reasonOf(const QSqlError &error, bool postgres, const QString &path)
{
    const QString code = error.nativeErrorCode();
    QString text = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    if (postgres) {
        if (code == QLatin1String("57014")) // query_canceled: the statement limit
            return QStringLiteral("the server did not answer within %1 s").arg(StatementLimitS);
    } else {
        // SQLite's primary result codes (the extended ones carry them in the low byte).
        bool numeric = false;
        const int value = code.toInt(&numeric);
        // The mask reduces an extended code to its primary one: 517 & 0xff is 5, busy. A code that
        // is not a number becomes -1 and reaches the default.
        switch (numeric ? value & 0xff : -1) {
        case 13: // SQLITE_FULL
            return QStringLiteral("the disk is full");
        case 26: // SQLITE_NOTADB
            return QStringLiteral("it is not a SQLite database");
        case 11: // SQLITE_CORRUPT
            return QStringLiteral("the file is damaged");
        case 8: // SQLITE_READONLY
            return QStringLiteral("it is read-only");
        case 5: // SQLITE_BUSY
            return QStringLiteral("another program held it too long");
        case 14: // SQLITE_CANTOPEN
            return QStringLiteral("it cannot be opened");
        case 10: // SQLITE_IOERR: a write refused, often for want of room (the -shm file)
            if (!path.isEmpty()) {
                // The folder is asked rather than the file, and under 64 KiB free counts as full;
                // otherwise the database's text is used.
                const QStorageInfo disk(QFileInfo(path).absolutePath());
                if (disk.isValid() && disk.bytesAvailable() < 64 * 1024)
                    return QStringLiteral("the disk is full");
            }
            break;
        default:
            break;
        }
    }
    // Line breaks and runs of spaces become single spaces, and one final full stop goes, so the
    // reason fits inside a longer sentence.
    text = text.simplified();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("an unknown database error") : text;
}

// On failure the half-prepared store is destroyed here, which also closes and removes a connection
// that prepare() had already added.
std::unique_ptr<RecordStore> RecordStore::open(const RecordTarget &target, Mode mode, QString *why)
{
    std::unique_ptr<RecordStore> store(new RecordStore);
    if (!store->prepare(target, mode, why))
        return nullptr;
    return store;
}

RecordStore::~RecordStore()
{
    // The prepared statements belong to the connection, so they go before it is closed.
    m_insert.reset();
    m_keep.reset();
    // No name means prepare() ended before adding a connection, as it does when reading a file
    // that does not exist.
    if (!m_name.isEmpty()) {
        {
            // The inner block matters: removeDatabase() wants no QSqlDatabase handle left, and db
            // is gone at its closing brace.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

QSqlDatabase RecordStore::database() const
{
    // The false asks Qt not to open a closed connection as a side effect of fetching its handle.
    return QSqlDatabase::database(m_name, false);
}

// Besides the reason, a failure records in m_busy whether SQLite reported a lock, which the loop
// in prepare() uses to decide on another try. Success leaves m_busy as it was, so a ROLLBACK that
// works does not erase the cause of the failure before it.
bool RecordStore::exec(const QString &sql, QString *why)
{
    QSqlQuery query(database());
    if (query.exec(sql))
        return true;
    *why = reasonOf(query.lastError(), m_postgres, m_path);
    m_busy = !m_postgres && (query.lastError().nativeErrorCode().toInt() & 0xff) == 5;
    return false;
}

bool RecordStore::prepare(const RecordTarget &target, Mode mode, QString *why)
{
    m_postgres = target.kind == RecordTarget::Kind::Postgres;
    if (!m_postgres)
        m_path = target.path;
    const QString driver = m_postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        *why = m_postgres ? QStringLiteral("the PostgreSQL driver of Qt SQL is not installed "
                                           "(install the package libqt6sql6-psql)")
                          : QStringLiteral("the SQLite driver of Qt SQL is not installed "
                                           "(install the package libqt6sql6-sqlite)");
        return false;
    }
    if (!m_postgres) {
        const QFileInfo file(target.path);
        if (file.exists() && !file.isFile()) {
            *why = QStringLiteral("it is not a file");
            return false;
        }
        if (!file.exists()) {
            // Reading must not create the file. The store is usable without a connection, and
            // m_exists tells the reading methods to return nothing.
            if (mode == Mode::Read) {
                m_exists = false;
                return true;
            }
            if (!makeFolders(file.path(), why))
                return false;
        }
    }
    // The name is set before the connection is added, so the destructor cleans up on the failures
    // that follow.
    m_name = QStringLiteral("qk4710-record-%1").arg(connectionCount.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
    if (m_postgres) {
        // A static initialiser runs once per process. Installing the handler a second time would
        // make previousHandler point to the handler itself, and passing a message on would then
        // recurse without end.
        static const bool quiet = [] {
            previousHandler = qInstallMessageHandler(quietLostStatements);
            return true;
        }();
        Q_UNUSED(quiet);
        if (!target.host.isEmpty())
            db.setHostName(target.host);
        if (target.port > 0)
            db.setPort(target.port);
        db.setDatabaseName(target.database);
        db.setUserName(target.user);
        // The server counts statement_timeout in milliseconds, hence the factor 1000, while
        // connect_timeout is in seconds.
        QStringList options = {
            QStringLiteral("connect_timeout=%1").arg(ConnectLimitS),
            QStringLiteral("application_name=qk4710"),
            QStringLiteral("options='-c statement_timeout=%1'").arg(StatementLimitS * 1000)};
        for (const auto &[key, value] : target.parameters) {
            // Keys go into the option text unquoted, so one with anything but lowercase letters
            // and underscores is skipped without an error.
            if (key.isEmpty() || !key.contains(QRegularExpression(QStringLiteral("^[a-z_]+$"))))
                continue;
            options << key + QLatin1Char('=') + conninfoValue(value);
        }
        db.setConnectOptions(options.join(QLatin1Char(';')));
    } else {
        db.setDatabaseName(target.path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyLimitMs));
    }
    if (!db.open()) {
        *why = reasonOf(db.lastError(), m_postgres, m_path);
        return false;
    }
    // A new file is made in the rollback journal's mode, where two processes making it at once
    // can each wait for the other: SQLite gives up on one at once, without the busy timeout.
    // That one tries again.
    QDeadlineTimer deadline(BusyLimitMs);
    for (;;) {
        // Cleared for each try, or an earlier lock would make a later, different failure look
        // worth repeating.
        m_busy = false;
        if (checkSchema(mode, why))
            return true;
        if (!m_busy || deadline.hasExpired())
            return false;
        // A wait of 10 to 29 ms, random so that two processes that collided do not retry in step.
        // The next try reads the schema afresh and may find it made by the other.
        QThread::msleep(10 + QRandomGenerator::global()->bounded(20));
    }
}

// Decides from the table names and the schema version whether the database can be used, sets the
// SQLite modes, and then either stops, when reading, or makes the schema and tests that a write
// works.
bool RecordStore::checkSchema(Mode mode, QString *why)
{
    // Read first, write nothing, until it is known to be a record this program can keep.
    QSqlQuery tables(database());
    const QString listing =
        m_postgres ? QStringLiteral("SELECT table_name FROM information_schema.tables "
                                    "WHERE table_schema = current_schema()")
                   : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'");
    if (!tables.exec(listing)) {
        *why = reasonOf(tables.lastError(), m_postgres, m_path);
        return false;
    }
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    tables.finish(); // no read left open: a write after it would find its snapshot stale
    const bool hasSchema = names.contains(QStringLiteral("qk4710_schema"));
    // A file of other tables is somebody else's; in a shared database only our table counts.
    const bool foreign = m_postgres ? names.contains(QStringLiteral("qk4710_record")) && !hasSchema
                                    : !names.isEmpty() && !hasSchema;
    if (foreign) {
        *why = QStringLiteral("it is not a record of this program");
        return false;
    }
    // Version 0 stands for no schema yet. max() over an empty table still returns one row, holding
    // NULL, which toInt() also turns into 0.
    int version = 0;
    if (hasSchema) {
        QSqlQuery query(database());
        if (!query.exec(QStringLiteral("SELECT max(version) FROM qk4710_schema"))) {
            *why = reasonOf(query.lastError(), m_postgres, m_path);
            return false;
        }
        if (query.next())
            version = query.value(0).toInt();
        query.finish();
    }
    // Refused for reading as well as writing, and before the journal mode below is set, so a newer
    // file is not changed here.
    if (version > SchemaVersion) {
        *why = QStringLiteral("it is a record of a newer version (schema %1; this program knows "
                              "%2): use a newer qk4710")
                   .arg(version)
                   .arg(SchemaVersion);
        return false;
    }
    // When reading, a file without a schema version is left in its journal mode, since switching
    // to WAL is itself a change to the file.
    if (!m_postgres) {
        // Many processes write one file: WAL; a printed result survives a power cut: FULL.
        if (mode == Mode::Write || version > 0) {
            if (!exec(QStringLiteral("PRAGMA journal_mode=WAL"), why))
                return false;
        }
        if (!exec(QStringLiteral("PRAGMA synchronous=FULL"), why))
            return false;
    }
    if (mode == Mode::Read) {
        // A file that is there but has no schema version counts as no record, so later reads do
        // not query tables that are not there.
        m_exists = version > 0;
        return true;
    }
    if (version < SchemaVersion && !makeSchema(why))
        return false;
    // The version keeps its value, yet SQLite still has to carry out a write transaction for it.
    if (!m_postgres) {
        // A disk that is full now fails here, before any reader is touched.
        if (!exec(QStringLiteral("UPDATE qk4710_schema SET version = version"), why))
            return false;
    }
    return true;
}

// Makes the tables and sets the version in one transaction, so another process sees either nothing
// or the finished schema. Tables are made with IF NOT EXISTS, so running it after another process
// has done the work does no harm.
bool RecordStore::makeSchema(QString *why)
{
    QSqlDatabase db = database();
    // One station makes it; the others wait for it and then see it made.
    if (!exec(m_postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"), why))
        return false;
    // The rollback gets a text of its own, so that why keeps the reason of the statement that
    // failed.
    const auto fail = [&] {
        QString ignored;
        exec(QStringLiteral("ROLLBACK"), &ignored);
        return false;
    };
    // A plain BEGIN locks nothing in PostgreSQL, so this lock makes the stations take turns; it is
    // released when the transaction ends. It works only between programs that use the same number.
    if (m_postgres && !exec(QStringLiteral("SELECT pg_advisory_xact_lock(47104710)"), why))
        return fail();
    QStringList statements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS qk4710_schema (version INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS qk4710_record (%1)").arg(columnDefinitions()),
        QStringLiteral("CREATE INDEX IF NOT EXISTS qk4710_record_time ON qk4710_record (\"time\")"),
    };
    // The outbox exists only in a SQLite store, so the methods that use it need one. Its columns
    // are those of the record plus the target.
    if (!m_postgres)
        statements << QStringLiteral("CREATE TABLE IF NOT EXISTS qk4710_outbox (%1, "
                                     "\"target\" TEXT NOT NULL)")
                          .arg(columnDefinitions());
    for (const QString &sql : std::as_const(statements))
        if (!exec(sql, why))
            return fail();
    // Read again under the lock: the version checkSchema() saw may be out of date if another
    // process made the schema in between.
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("SELECT max(version) FROM qk4710_schema"))) {
        *why = reasonOf(version.lastError(), m_postgres, m_path);
        return fail();
    }
    const int found = version.next() ? version.value(0).toInt() : 0;
    version.finish();
    if (found > SchemaVersion) {
        *why = QStringLiteral("it is a record of a newer version");
        return fail();
    }
    // Without a version the first row is inserted; an older one is raised in place. When the
    // version is already current, nothing is written.
    if (found < SchemaVersion) {
        QSqlQuery set(db);
        set.prepare(found == 0 ? QStringLiteral("INSERT INTO qk4710_schema (version) VALUES (?)")
                               : QStringLiteral("UPDATE qk4710_schema SET version = ?"));
        set.addBindValue(SchemaVersion);
        if (!set.exec()) {
            *why = reasonOf(set.lastError(), m_postgres, m_path);
            return fail();
        }
    }
    // A failed COMMIT is rolled back too, so the connection is not left inside an open
    // transaction; fail() returns false.
    return exec(QStringLiteral("COMMIT"), why) || fail();
}

namespace {

// Prepares the statement on first use and keeps it in query for later calls. The SQL text is
// ignored once a statement is held, so one query object must go with one fixed statement.
bool run(std::optional<QSqlQuery> &query, const QSqlDatabase &db, const QString &sql,
         const QVariantList &values, bool postgres, const QString &path, QString *why)
{
    if (!query) {
        query.emplace(db);
        if (!query->prepare(sql)) {
            *why = RecordStore::reasonOf(query->lastError(), postgres, path);
            query.reset();
            return false;
        }
    }
    // Positions follow the placeholders, so the values must be in the order of the column list in
    // the SQL.
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values[i]);
    if (!query->exec()) {
        *why = RecordStore::reasonOf(query->lastError(), postgres, path);
        query.reset(); // prepared again next time: the connection may have been made anew
        return false;
    }
    // Ends the execution but keeps the statement prepared, so no lock or read is held between
    // calls.
    query->finish();
    return true;
}

} // namespace

// Also true when the id was there already, so a row whose first attempt had an unclear outcome can
// be sent again without being doubled.
bool RecordStore::insert(const RecordRow &row, QString *why)
{
    // One statement, one transaction; a row there by its id already stays as it is.
    return run(m_insert, database(),
               QStringLiteral("INSERT INTO qk4710_record (%1) VALUES (%2) ON CONFLICT (\"id\") "
                              "DO NOTHING")
                   .arg(recordColumns(), placeholders(int(RecordRow::fieldNames().size()))),
               row.values(), m_postgres, m_path, why);
}

// Puts a row in the outbox under its target, which comes last in the values as in the columns: 20
// fields and the target make 21 placeholders. The id alone is the key, so a second keep of the
// same row changes nothing, even with another target.
bool RecordStore::keep(const RecordRow &row, const QString &target, QString *why)
{
    QVariantList values = row.values();
    values << target;
    return run(m_keep, database(),
               QStringLiteral("INSERT INTO qk4710_outbox (%1, \"target\") VALUES (%2) "
                              "ON CONFLICT (\"id\") DO NOTHING")
                   .arg(recordColumns(), placeholders(int(values.size()))),
               values, m_postgres, m_path, why);
}

// Returns the rows for the target oldest first, at most limit of them; rows of equal time come in
// rowid order. They stay in the outbox until forget() is called with their id. A failed query
// gives an empty list, just as an empty outbox does.
QList<RecordRow> RecordStore::kept(const QString &target, int limit)
{
    QList<RecordRow> rows;
    if (!m_exists)
        return rows;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT %1 FROM qk4710_outbox WHERE \"target\" = ? "
                                 "ORDER BY \"time\", rowid LIMIT ?")
                      .arg(recordColumns()));
    query.addBindValue(target);
    query.addBindValue(limit);
    if (!query.exec())
        return rows;
    // The target is not selected, so the columns are exactly the fields fromValues() expects.
    const int columns = int(RecordRow::fieldNames().size());
    while (query.next()) {
        QVariantList values;
        for (int i = 0; i < columns; ++i)
            values << query.value(i);
        rows << RecordRow::fromValues(values);
    }
    return rows;
}

// True means the statement ran; an id that is not in the outbox deletes nothing and is no error.
bool RecordStore::forget(const QString &id, QString *why)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM qk4710_outbox WHERE \"id\" = ?"));
    query.addBindValue(id);
    if (!query.exec()) {
        *why = reasonOf(query.lastError(), m_postgres, m_path);
        return false;
    }
    return true;
}

// An empty target counts the whole outbox. A query that fails gives 0, the same as nothing kept,
// so 0 does not prove the outbox is empty.
int RecordStore::keptCount(const QString &target)
{
    if (!m_exists)
        return 0;
    QSqlQuery query(database());
    if (target.isEmpty()) {
        query.prepare(QStringLiteral("SELECT count(*) FROM qk4710_outbox"));
    } else {
        query.prepare(QStringLiteral("SELECT count(*) FROM qk4710_outbox WHERE \"target\" = ?"));
        query.addBindValue(target);
    }
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toInt();
}
