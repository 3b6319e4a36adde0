/*
 * Runs writers and the command line program as child processes on one shared record, then compares
 * the ids they report with the rows that are really stored. The executable has two roles: started
 * with --write-rows it is a single writer, otherwise it runs the tests, and runWriters starts it
 * again in the first role. Children get m_home as XDG_DATA_HOME, so outboxCount can open the file
 * in which rows wait while the server is away. The tests share one server and one outbox, which
 * init resets before each server test.
 */
#include "../cli/CliProcess.h"
#include "PgRows.h"
#include "VirtualReader.h"
#include "record/RecordStore.h"
#include "record/Recorder.h"
#include "support/PgServer.h"
#include "support/SilentServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Many station processes on one record, and a shared record on a PostgreSQL server that the
// test starts, stops and starts again.
class tst_RecordShared : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void manyProcessesOneFile();
    void manyStationsOneServer();
    void writeToServer();
    void unreachableKeptThenForwarded();
    void forwardedAtNextRun();
    void forwardKilledAndRunAgain_data();
    void forwardKilledAndRunAgain();
    void silentServerDoesNotHang();
    void serverStoppedDuringWatch();

private:
    QString setFile();
    // Made by the first init that needs it and kept for the later tests, so a test that stops it
    // changes the state the next init finds.
    std::unique_ptr<PgServer> m_server;
    QTemporaryDir m_dir;
    QTemporaryDir m_home; // XDG_DATA_HOME of the program under test: the outbox
};

namespace {

const QByteArray Settings = "1b 1d 00 10 1d 06 00 00 00 10 02 41 42 ff ff ff ff ff 01 2F ff ff "
                            "ff ff ff ff 01 2D ff ff ff ff ff ff ";

// The writer a test starts many times at once: count rows into the target, each id printed once
// it is committed (or kept).
int writeRows(const QString &target, int count, const QString &station)
{
    QString why;
    // A target that does not parse ends the writer with 2, a record that does not open or take a
    // row with 8; runWriters treats every status but 0 as a failure.
    const std::optional<RecordTarget> t = RecordTarget::parse(target, &why);
    if (!t)
        return 2;
    const std::unique_ptr<Recorder> recorder = Recorder::open(*t, &why);
    if (!recorder) {
        fprintf(stderr, "%s\n", qPrintable(why));
        return 8;
    }
    for (int i = 0; i < count; ++i) {
        RecordRow row;
        row.station = station;
        row.batch = QString::number(i);
        row.program = QStringLiteral("qk4710 watch");
        row.status = QStringLiteral("ok");
        // Only Failed ends the writer. A row that was merely kept counts as written, which lets
        // forwardKilledAndRunAgain fill the outbox through this function while the server is
        // stopped.
        if (recorder->add(row, &why) == Recorder::Outcome::Failed) {
            fprintf(stderr, "%s\n", qPrintable(why));
            return 8;
        }
        // The id is not set above, so it can only be read after add.
        printf("%s\n", qPrintable(row.id));
        // Standard output is a pipe here and stdio would buffer it in blocks; the flush hands over
        // each id before the next row is added.
        fflush(stdout);
    }
    return 0;
}

// Starts writers at once; the ids they printed, or empty when one failed.
QStringList runWriters(const QString &target, int processes, int rows, const QString &home)
{
    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> writers;
    // All processes are started before the first wait. Waiting inside this loop would run them one
    // after the other and nothing would compete for the record.
    for (int i = 0; i < processes; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home);
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--write-rows"), target, QString::number(rows),
                  QStringLiteral("station%1").arg(i)});
        writers.push_back(std::move(p));
    }
    QStringList ids;
    bool failed = false;
    // The loop goes on after a failure, so the remaining writers are still waited for and their
    // errors are shown too.
    for (auto &p : writers) {
        if (!p->waitForFinished(120000) || p->exitCode() != 0) {
            qWarning("writer: %s", p->readAllStandardError().constData());
            failed = true;
        }
        ids << QString::fromLatin1(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    // One failed writer empties the whole list, so the caller's size check fails instead of
    // comparing a partial set.
    return failed ? QStringList() : ids;
}

// Works on its own copy. Both sides of a comparison go through it, because writers' ids arrive
// grouped by process and the server's ORDER BY follows the database collation, which can differ
// from Qt's string order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The rows waiting in the outbox of the station's file.
int outboxCount(const QString &home)
{
    // The path must match the one the program builds from XDG_DATA_HOME. A store that does not
    // open gives -1, which keeps it apart from an outbox with 0 rows waiting.
    RecordTarget local;
    local.path = home + QStringLiteral("/qk4710/record.sqlite");
    QString why;
    const auto store = RecordStore::open(local, RecordStore::Mode::Read, &why);
    return store ? store->keptCount(QString()) : -1;
}

// Runs the program once to its end with its outbox under home; com maps a port number to a device
// path, so {1, path} stands behind "com1". A program that does not start gives a default CliRun.
CliRun runIn(const QString &home, const QStringList &args, const QMap<int, QString> &com = {},
             int timeoutMs = 60000)
{
    QProcess process;
    startCli(process, args, com, {{QStringLiteral("XDG_DATA_HOME"), home}});
    if (!process.waitForStarted())
        return {};
    // The child sees end of file on its standard input and cannot wait there for more.
    process.closeWriteChannel();
    return finishCli(process, timeoutMs);
}

} // namespace

QString tst_RecordShared::setFile()
{
    // Opening with WriteOnly truncates the file, so each call leaves the same content and a test
    // may call this more than once.
    const QString path = m_dir.filePath(QStringLiteral("door.set"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Settings + "\r\n") < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void tst_RecordShared::init()
{
    const QString name = QString::fromLatin1(QTest::currentTestFunction());
    // This test uses only an SQLite file, so it returns before a server is made and does not
    // depend on PostgreSQL being there.
    if (name == QLatin1String("manyProcessesOneFile"))
        return;
    if (!m_server) {
        m_server = std::make_unique<PgServer>();
        if (!m_server->isRunning())
            return;
        // Each test starts on an empty table and an empty outbox.
    }
    if (!m_server->isRunning())
        QSKIP(qPrintable(m_server->why()));
    m_server->start(); // a test may have left it stopped
    QString why;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("reset"));
        db.setHostName(m_server->socketDir());
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(PgServer::user());
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        // DROP TABLE IF EXISTS sends a notice when the table is absent, as on a new server; this
        // level keeps those out of the test output.
        q.exec(QStringLiteral("SET client_min_messages TO warning"));
        q.exec(QStringLiteral("DROP TABLE IF EXISTS qk4710_record"));
        q.exec(QStringLiteral("DROP TABLE IF EXISTS qk4710_schema"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reset"));
    QFile::remove(m_home.filePath(QStringLiteral("qk4710/record.sqlite")));
    // The -wal and -shm files belong to the database file just removed, so they go with it.
    QFile::remove(m_home.filePath(QStringLiteral("qk4710/record.sqlite-wal")));
    QFile::remove(m_home.filePath(QStringLiteral("qk4710/record.sqlite-shm")));
}

void tst_RecordShared::manyProcessesOneFile()
{
    // Eight station processes writing 200 rows each into one SQLite file at the same time.
    const QString path = m_dir.filePath(QStringLiteral("shared.sqlite"));
    const QStringList ids = runWriters(path, 8, 200, m_home.path());
    // 8 x 200 = 1600. The size also catches the empty list of a failed run, and the set below
    // catches an id given out twice by different processes.
    QCOMPARE(ids.size(), 1600);
    QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), 1600);
    QString why;
    RecordTarget t;
    t.path = path;
    const auto store = RecordStore::open(t, RecordStore::Mode::Read, &why);
    QVERIFY2(store, qPrintable(why));
    QSqlQuery q(store->database());
    // SQLite answers with a single row "ok" when it finds no damage, and otherwise with rows that
    // describe it.
    QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
    QStringList stored;
    QVERIFY(q.exec(QStringLiteral("SELECT id FROM qk4710_record")));
    while (q.next())
        stored << q.value(0).toString();
    // Equal sorted lists mean that no printed id is missing from the file and that no row is there
    // which no writer reported.
    QCOMPARE(sorted(stored), sorted(ids));
}

void tst_RecordShared::manyStationsOneServer()
{
    // Ten stations writing 200 rows each into one PostgreSQL at the same time; the schema is
    // made by one of them while the others wait.
    const QStringList ids = runWriters(m_server->uri(), 10, 200, m_home.path());
    QCOMPARE(ids.size(), 2000);
    QCOMPARE(sorted(serverIds(m_server->socketDir(), PgServer::user())), sorted(ids));
    // Not a test for 0, as outboxCount gives -1 when the store does not open, and init has removed
    // the file.
    QVERIFY(outboxCount(m_home.path()) <= 0); // none kept: the server took every row
}

void tst_RecordShared::writeToServer()
{
    VirtualReader reader(9600);
    // The batch text would close a quoted SQL string and drop the table if it were pasted into a
    // statement. One row on the server, and the same text back from record list, show that it
    // travelled as a value.
    const CliRun run = runIn(m_home.path(),
                             {"write", setFile(), "--port", "com1", "--record", m_server->uri(),
                              "--batch", "x'); DROP TABLE qk4710_record; --"},
                             {{1, reader.devicePath()}});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty(), run.err);
    QCOMPARE(serverIds(m_server->socketDir(), PgServer::user()).size(), 1);
    const CliRun list =
        runIn(m_home.path(), {"record", "list", "--json", "--record", m_server->uri()});
    QCOMPARE(list.status, 0);
    // On broken JSON or an empty array each step yields an empty value, so the comparisons below
    // fail rather than crash.
    const QJsonObject row =
        QJsonDocument::fromJson(list.out).object().value("records").toArray().first().toObject();
    QCOMPARE(row.value("batch").toString(), QStringLiteral("x'); DROP TABLE qk4710_record; --"));
    QCOMPARE(row.value("to_baud").toInt(), 19200);
    const CliRun where = runIn(m_home.path(), {"record", "where", "--record", m_server->uri()});
    // Both values go into one arg call, which fills the markers in a single pass. With chained
    // calls a "%2" inside the URI, as in an escaped slash %2F, would be taken for the second
    // marker.
    QCOMPARE(where.outText(),
             QStringLiteral("record: %1 (PostgreSQL, shared)\noutbox: 0 waiting in "
                            "%2/qk4710/record.sqlite\n")
                 .arg(m_server->uri(), m_home.path()));
}

void tst_RecordShared::unreachableKeptThenForwarded()
{
    QVERIFY(m_server->stop());
    VirtualReader one(9600), two(9600);
    const CliRun run =
        runIn(m_home.path(),
              {"write", setFile(), "--port", "com1", "--port", "com2", "--record", m_server->uri()},
              {{1, one.devicePath()}, {2, two.devicePath()}});
    QCOMPARE(run.status, 0); // kept is recorded
    // The text stops at the bracket because the reason after it varies. Two ports are written, yet
    // the note must appear once, with both results counted in it.
    const QString note =
        QStringLiteral("qk4710: the shared record %1 is unreachable (").arg(m_server->uri());
    QCOMPARE(run.errText().count(note), 1);
    QVERIFY2(run.errText().contains(QStringLiteral("); 2 results kept in %1/qk4710/record.sqlite "
                                                   "until it is back\n")
                                        .arg(m_home.path())),
             run.err);
    QCOMPARE(outboxCount(m_home.path()), 2);
    // The reader was still configured, so an unreachable record does not hold up the work itself.
    QCOMPARE(one.configurationCount(), 1);

    const CliRun waiting = runIn(m_home.path(), {"record", "forward", "--record", m_server->uri()});
    // Forwarding with the server still down must leave both rows in the outbox and say so by a
    // status other than 0.
    QCOMPARE(waiting.status, 5);
    QVERIFY2(waiting.outText().startsWith(
                 QStringLiteral("0 forwarded to %1; 2 waiting (").arg(m_server->uri())),
             waiting.out);

    QVERIFY(m_server->start());
    const CliRun forward = runIn(m_home.path(), {"record", "forward", "--record", m_server->uri()});
    QCOMPARE(forward.status, 0);
    QCOMPARE(forward.outText(),
             QStringLiteral("2 forwarded to %1; 0 waiting\n").arg(m_server->uri()));
    QCOMPARE(serverIds(m_server->socketDir(), PgServer::user()).size(), 2);
    QCOMPARE(outboxCount(m_home.path()), 0);
    // With an empty outbox a second forward succeeds and sends nothing, so the server stays at 2
    // rows.
    const CliRun again = runIn(m_home.path(), {"record", "forward", "--record", m_server->uri()});
    QCOMPARE(again.status, 0);
    QCOMPARE(serverIds(m_server->socketDir(), PgServer::user()).size(), 2);
}

void tst_RecordShared::forwardedAtNextRun()
{
    QVERIFY(m_server->stop());
    VirtualReader reader(9600);
    QCOMPARE(runIn(m_home.path(),
                   {"write", setFile(), "--port", "com1", "--record", m_server->uri()},
                   {{1, reader.devicePath()}})
                 .status,
             0);
    QCOMPARE(outboxCount(m_home.path()), 1);
    QVERIFY(m_server->start());
    // An ordinary write takes the waiting row along: 1 kept before plus 1 new makes 2 on the
    // server and 0 in the outbox, with nothing on standard error.
    const CliRun run =
        runIn(m_home.path(), {"write", setFile(), "--port", "com1", "--record", m_server->uri()},
              {{1, reader.devicePath()}});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty(), run.err);
    QCOMPARE(serverIds(m_server->socketDir(), PgServer::user()).size(), 2);
    QCOMPARE(outboxCount(m_home.path()), 0);
}

void tst_RecordShared::forwardKilledAndRunAgain_data()
{
    QTest::addColumn<int>("signal");
    // SIGKILL cannot be caught, so the program gets no chance to finish a step; SIGINT can be
    // handled. Init runs before each of the two rows, so both start empty.
    QTest::newRow("kill -9") << int(SIGKILL);
    QTest::newRow("Ctrl+C") << int(SIGINT);
}

void tst_RecordShared::forwardKilledAndRunAgain()
{
    QFETCH(int, signal);
    // An outbox of many rows, a forward stopped in the middle, then run again: every row once.
    QVERIFY(m_server->stop());
    // The server is stopped, so all 3000 rows of this single writer go to the outbox; their
    // printed ids are what the server must hold at the end.
    const QStringList ids = runWriters(m_server->uri(), 1, 3000, m_home.path());
    QCOMPARE(ids.size(), 3000);
    QCOMPARE(outboxCount(m_home.path()), 3000);
    QVERIFY(m_server->start());
    QProcess forward;
    startCli(forward, {"record", "forward", "--record", m_server->uri()}, {},
             {{QStringLiteral("XDG_DATA_HOME"), m_home.path()}});
    QVERIFY(forward.waitForStarted());
    // Stopped once some rows are on the server and before all are.
    QDeadlineTimer deadline(60000);
    qsizetype on = 0;
    // Also ends when forward finishes by itself. Until the table exists serverIds returns an empty
    // list, which reads as 0 rows here.
    while (!deadline.hasExpired() && forward.state() == QProcess::Running) {
        on = serverIds(m_server->socketDir(), PgServer::user()).size();
        if (on > 0)
            break;
        // Besides pausing, this runs the event loop, through which QProcess notices that the child
        // has ended.
        QTest::qWait(5);
    }
    QVERIFY(signalCli(forward, signal));
    forward.waitForFinished(30000);
    // Only reported, not checked, since the point at which the signal lands varies from run to
    // run.
    const qsizetype before = serverIds(m_server->socketDir(), PgServer::user()).size();
    qInfo("stopped with %lld of 3000 on the server", qlonglong(before));
    const CliRun again = runIn(m_home.path(), {"record", "forward", "--record", m_server->uri()});
    QCOMPARE(again.status, 0);
    // If 1200 rows were there at the stop, the second run must add the other 1800 and none of the
    // 1200 again: a single repeated id would make 3001 against 3000.
    QCOMPARE(sorted(serverIds(m_server->socketDir(), PgServer::user())), sorted(ids));
    QCOMPARE(outboxCount(m_home.path()), 0);
}

void tst_RecordShared::silentServerDoesNotHang()
{
    SilentServer server;
    QVERIFY(server.isListening());
    const QString uri = server.uri();
    VirtualReader reader(9600);
    QElapsedTimer clock;
    clock.start();
    const CliRun run = runIn(m_home.path(), {"write", setFile(), "--port", "com1", "--record", uri},
                             {{1, reader.devicePath()}}, 30000);
    const qint64 took = clock.elapsed();
    QCOMPARE(run.status, 0);
    // The limit is half of the 30000 ms given to runIn, so a run that is too slow but does end is
    // reported with its time.
    QVERIFY2(took < 15000, qPrintable(QString::number(took)));
    QVERIFY2(run.errText().contains(QStringLiteral("is unreachable (")), run.err);
    QCOMPARE(outboxCount(m_home.path()), 1);
    QCOMPARE(reader.configurationCount(), 1);
}

void tst_RecordShared::serverStoppedDuringWatch()
{
    // Sixteen readers; the server stops after the first eight results and starts again; the
    // watch forwards what it kept meanwhile (every 30 s): every row on the server once.
    constexpr int Readers = 16;
    std::vector<std::unique_ptr<VirtualReader>> readers;
    QStringList args = {"watch", setFile(), "--json", "--record", m_server->uri()};
    QStringList links;
    for (int i = 0; i < Readers; ++i) {
        readers.push_back(std::make_unique<VirtualReader>(9600));
        // The links do not exist yet when watch starts. Creating one later makes that reader
        // appear, so the test decides which results fall before the server stops and which after.
        links << m_dir.filePath(QStringLiteral("station%1").arg(i));
        args << "--port" << links.last();
    }
    QProcess process;
    startCli(process, args, {}, {{QStringLiteral("XDG_DATA_HOME"), m_home.path()}});
    QByteArray err;
    // No link is made until the program says it is watching.
    QVERIFY(waitForErr(process, QStringLiteral("watching"), err));
    QByteArray out;
    // Counts results by newlines in out, which keeps growing over both calls, so count is a total
    // and not an increase. Gives up after 60 s or when the program ends.
    const auto waitForResults = [&](int count) {
        QDeadlineTimer deadline(60000);
        while (out.count('\n') < count && !deadline.hasExpired() &&
               process.state() == QProcess::Running) {
            // waitForReadyRead looks at the current read channel only, and that need not be
            // standard output after waiting for error text. The 200 ms slices let the loop check
            // the deadline and the process state.
            process.setReadChannel(QProcess::StandardOutput);
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
        }
        return out.count('\n') >= count;
    };
    for (int i = 0; i < Readers / 2; ++i)
        QVERIFY(QFile::link(readers[i]->devicePath(), links[i]));
    // The first 8 results must be in before the stop; the other 8 then arrive with no server and
    // have to be kept.
    QVERIFY(waitForResults(Readers / 2));
    QVERIFY(m_server->stop());
    for (int i = Readers / 2; i < Readers; ++i)
        QVERIFY(QFile::link(readers[i]->devicePath(), links[i]));
    QVERIFY(waitForResults(Readers));
    QVERIFY(m_server->start());
    // 70 s leaves room for two forwarding rounds of 30 s, in case the first comes too early for
    // the restarted server.
    QDeadlineTimer deadline(70000);
    while (serverIds(m_server->socketDir(), PgServer::user()).size() < Readers &&
           !deadline.hasExpired())
        QTest::qWait(500);
    QVERIFY(signalCli(process, SIGINT));
    const CliRun run = finishCli(process, 10000);
    QVERIFY2(run.status == 0, err + run.err);
    const QStringList ids = serverIds(m_server->socketDir(), PgServer::user());
    QVERIFY2(ids.size() == Readers, err + run.err);
    QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), Readers);
    QCOMPARE(outboxCount(m_home.path()), 0);
    // A result kept in the outbox still counts as recorded, so no line may say otherwise, not even
    // for the 8 made while the server was down.
    for (const QByteArray &line : out.split('\n'))
        if (!line.isEmpty())
            QVERIFY2(!line.contains("not_recorded"), line);
}

int main(int argc, char *argv[])
{
    // Checked before the tests are set up, because qExec would read these arguments as its own
    // options. The count of 5 is the program name plus the four arguments from runWriters, such as
    // --write-rows, target, 200, station3.
    if (argc == 5 && qstrcmp(argv[1], "--write-rows") == 0) {
        // The writer needs an application object too, as Qt loads its SQL drivers as plugins.
        QCoreApplication app(argc, argv);
        return writeRows(QString::fromLocal8Bit(argv[2]), atoi(argv[3]),
                         QString::fromLocal8Bit(argv[4]));
    }
    QCoreApplication app(argc, argv);
    tst_RecordShared test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordshared.moc"
