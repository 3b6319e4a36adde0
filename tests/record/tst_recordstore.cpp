#include "qk4710/Version.h"
#include "record/RecordQuery.h"
#include "record/RecordStore.h"
#include "record/RecordTarget.h"
#include "record/Recorder.h"
#include "support/SmallDisk.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

RecordTarget sqliteAt(const QString &path)
{
    RecordTarget t;
    t.path = path;
    return t;
}

RecordRow sampleRow(const QString &text = QStringLiteral("x"))
{
    RecordRow r;
    r.station = text;
    r.operatorName = text;
    r.batch = text;
    r.program = QStringLiteral("qk4710 write");
    r.version = QStringLiteral(QK4710_VERSION);
    r.device = QStringLiteral("/dev/pts/4");
    r.answer = text;
    r.fromBaud = 9600;
    r.file = text;
    r.fileSha256 = QString(64, u'a');
    r.command = QString(68, u'0');
    r.status = QStringLiteral("ok");
    r.attempts = 1;
    r.elapsedMs = 1234;
    return r;
}

} // namespace

class tst_RecordStore : public QObject
{
    Q_OBJECT
private slots:
    void makesFileAndFolder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a/b/record.sqlite"));
        QString why;
        auto store = RecordStore::open(sqliteAt(path), RecordStore::Mode::Write, &why);
        QVERIFY2(store, qPrintable(why));
        QVERIFY(QFileInfo::exists(path));
        for (const char *folder : {"a", "a/b"}) {
            struct stat st = {};
            QCOMPARE(::stat(QFile::encodeName(dir.filePath(QString::fromLatin1(folder))), &st), 0);
            QCOMPARE(st.st_mode & 0777, 0700u);
        }
        QSqlQuery q(store->database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        QVERIFY(q.exec(QStringLiteral("SELECT version FROM qk4710_schema")) && q.next());
        QCOMPARE(q.value(0).toInt(), RecordStore::SchemaVersion);
        // Made once: a second open finds it and keeps one version row.
        store.reset();
        store = RecordStore::open(sqliteAt(path), RecordStore::Mode::Write, &why);
        QVERIFY2(store, qPrintable(why));
        QSqlQuery again(store->database());
        QVERIFY(again.exec(QStringLiteral("SELECT count(*) FROM qk4710_schema")) && again.next());
        QCOMPARE(again.value(0).toInt(), 1);
    }

    void readOfAbsentIsEmpty()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("none/record.sqlite"));
        QString why;
        auto store = RecordStore::open(sqliteAt(path), RecordStore::Mode::Read, &why);
        QVERIFY2(store, qPrintable(why));
        QVERIFY(!store->exists());
        QList<RecordRow> rows;
        QVERIFY(RecordQuery::list(*store, {}, &rows, &why));
        QVERIFY(rows.isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("none"))));
    }

    void refusesWithoutWriting_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not SQLite")
            << QByteArray("text") << QStringLiteral("not a SQLite database");
        QTest::newRow("other tables") << QByteArray("other") << QStringLiteral("not a record");
        QTest::newRow("newer schema") << QByteArray("newer") << QStringLiteral("newer version");
    }
    void refusesWithoutWriting()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("record.sqlite"));
        if (setup == "text") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("station log\n").repeated(400));
        } else {
            QString why;
            {
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                if (setup == "other") {
                    QVERIFY(q.exec(QStringLiteral("CREATE TABLE invoices (n INTEGER)")));
                } else {
                    QVERIFY(q.exec(QStringLiteral("CREATE TABLE qk4710_schema (version INTEGER)")));
                    QVERIFY(q.exec(QStringLiteral("INSERT INTO qk4710_schema VALUES (%1)")
                                       .arg(RecordStore::SchemaVersion + 1)));
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        }
        const QByteArray before = fileBytes(path);
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);
        for (const auto mode : {RecordStore::Mode::Write, RecordStore::Mode::Read}) {
            QString why;
            auto store = RecordStore::open(sqliteAt(path), mode, &why);
            QVERIFY(!store);
            QVERIFY2(why.contains(reason), qPrintable(why));
        }
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), filesBefore);
    }

    // Every field through bound parameters: quotes, statements, NUL-free control text.
    void hostileTextStoredAsGiven()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("record.sqlite"));
        QString why;
        auto recorder = Recorder::open(sqliteAt(path), &why);
        QVERIFY2(recorder, qPrintable(why));
        const QString hostile = QStringLiteral(
            "'); DROP TABLE qk4710_record; -- \"x\" ? :a $1 \\ \r\n\t \u4e2d\u6587 %s");
        RecordRow row = sampleRow(hostile);
        QVERIFY2(recorder->add(row, &why) == Recorder::Outcome::Recorded, qPrintable(why));
        QVERIFY(!row.id.isEmpty());
        auto store = RecordStore::open(sqliteAt(path), RecordStore::Mode::Read, &why);
        QVERIFY2(store, qPrintable(why));
        QList<RecordRow> rows;
        QVERIFY(RecordQuery::list(*store, {}, &rows, &why));
        QCOMPARE(rows.size(), 1);
        const RecordRow &got = rows.first();
        QCOMPARE(got.id, row.id);
        QCOMPARE(got.batch, hostile);
        QCOMPARE(got.station, hostile);
        QCOMPARE(got.operatorName, hostile);
        QCOMPARE(got.file, hostile);
        QCOMPARE(got.answer, hostile);
        QCOMPARE(got.fromBaud, std::optional<int>(9600));
        QCOMPARE(got.toBaud, std::optional<int>());
        QCOMPARE(got.elapsedMs, qint64(1234));
        // The time: UTC, ISO 8601 with milliseconds.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                     .match(got.time)
                     .hasMatch(),
                 qPrintable(got.time));
    }

    void fullDisk()
    {
        SmallDisk disk(64);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.why()));
        const QString path = disk.filePath(QStringLiteral("qk4710/record.sqlite"));
        // Before the record is made: it cannot be.
        QVERIFY(disk.fill());
        QString why;
        QVERIFY(!Recorder::open(sqliteAt(path), &why));
        QVERIFY2(why.contains(QStringLiteral("the disk is full")), qPrintable(why));
    }

    void whenForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // local time, or empty for refused
        QTest::newRow("date") << "2027-01-02"
                              << "2027-01-02T00:00:00.000";
        QTest::newRow("date time") << "2027-01-02 08:30"
                                   << "2027-01-02T08:30:00.000";
        QTest::newRow("iso") << "2027-01-02T08:30:15"
                             << "2027-01-02T08:30:15.000";
        QTest::newRow("today") << "today"
                               << "2027-01-05T00:00:00.000";
        QTest::newRow("90m") << "90m"
                             << "2027-01-05T10:30:00.000";
        QTest::newRow("8h") << "8h"
                            << "2027-01-05T04:00:00.000";
        QTest::newRow("7d") << "7d"
                            << "2026-12-29T12:00:00.000";
        QTest::newRow("word") << "yesterday"
                              << "";
        QTest::newRow("unit") << "5y"
                              << "";
        QTest::newRow("bad date") << "2027-13-01"
                                  << "";
    }
    void whenForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2027, 1, 5), QTime(12, 0));
        const std::optional<QDateTime> when = RecordQuery::parseWhen(text, now);
        if (expected.isEmpty()) {
            QVERIFY(!when);
            return;
        }
        QVERIFY(when);
        QCOMPARE(when->toLocalTime().toString(Qt::ISODateWithMs), expected);
    }

    void targets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind"); // -1: refused
        QTest::addColumn<QString>("detail");
        QTest::newRow("off") << "off" << int(RecordTarget::Kind::Off) << "";
        QTest::newRow("file") << "/tmp/r.sqlite" << int(RecordTarget::Kind::Sqlite)
                              << "/tmp/r.sqlite";
        QTest::newRow("uri") << "postgresql://qk@line3:5433/record"
                             << int(RecordTarget::Kind::Postgres) << "line3 5433 record qk";
        QTest::newRow("socket") << "postgresql:///record?host=/run/postgresql"
                                << int(RecordTarget::Kind::Postgres)
                                << "/run/postgresql -1 record ";
        QTest::newRow("service") << "postgresql:///?service=line3"
                                 << int(RecordTarget::Kind::Postgres) << " -1  ";
        QTest::newRow("password") << "postgresql://qk:s3cret@line3/record" << -1 << "";
        QTest::newRow("password query") << "postgresql://line3/record?password=s3cret" << -1 << "";
    }
    void targets()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        QString why;
        const std::optional<RecordTarget> t = RecordTarget::parse(text, &why);
        if (kind < 0) {
            QVERIFY(!t);
            QCOMPARE(why, QString::fromLatin1(PasswordRefused));
            QVERIFY(!why.contains(QStringLiteral("s3cret")));
            return;
        }
        QVERIFY2(t, qPrintable(why));
        QCOMPARE(int(t->kind), kind);
        if (t->kind == RecordTarget::Kind::Sqlite)
            QCOMPARE(t->path, detail);
        if (t->kind == RecordTarget::Kind::Postgres) {
            QCOMPARE(
                QStringLiteral("%1 %2 %3 %4").arg(t->host).arg(t->port).arg(t->database, t->user),
                detail);
            QCOMPARE(t->shown(), text);
        }
    }
};

QTEST_GUILESS_MAIN(tst_RecordStore)
#include "tst_recordstore.moc"
