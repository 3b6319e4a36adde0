#include "CliProcess.h"
#include "RecordFile.h"
#include "VirtualReader.h"
#include "qk4710/Version.h"
#include "record/RecordStore.h"
#include "support/SmallDisk.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// qk4710 write and watch with the production record: a row for every result, committed before
// its line is printed; a record that cannot be opened sends nothing.
class tst_CliRecord : public QObject
{
    Q_OBJECT
private slots:
    void writeRecordsEveryField_data();
    void writeRecordsEveryField();
    void hostileText();
    void unusableRecordSendsNothing_data();
    void unusableRecordSendsNothing();
    void passwordRefused_data();
    void passwordRefused();
    void offSaidWithVerbose();
    void defaultFileMadePrivate();
    void diskFullBeforeRun_data();
    void diskFullBeforeRun();
    void diskFullDuringWatch();
    void listFilters_data();
    void listFilters();
    void listJsonAndCsv();
    void summary();
    void whereAndForward();
    void killedWatchKeepsPrinted();

private:
    QString setFile(const QString &name = QStringLiteral("door.set"));
    QTemporaryDir m_dir;
};

namespace {

// 19200, as the command-line tests' file.
const QByteArray Settings = "1b 1d 00 10 1d 06 00 00 00 10 02 41 42 ff ff ff ff ff 01 2F ff ff "
                            "ff ff ff ff 01 2D ff ff ff ff ff ff ";

CliRun runWith(const QStringList &args, const QMap<int, QString> &com,
               const QMap<QString, QString> &variables, int timeoutMs = 30000)
{
    QProcess process;
    startCli(process, args, com, variables);
    if (!process.waitForStarted())
        return {};
    process.closeWriteChannel();
    return finishCli(process, timeoutMs);
}

// A record of known rows: times an hour apart, from 30 hours ago to now.
QString knownRecord(const QString &path)
{
    QString why;
    RecordTarget target;
    target.path = path;
    auto store = RecordStore::open(target, RecordStore::Mode::Write, &why);
    if (!store)
        qFatal("%s", qPrintable(why));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 30; i >= 0; --i) {
        RecordRow row;
        row.stamp();
        row.time = now.addSecs(-3600 * i).toString(Qt::ISODateWithMs);
        row.station = i % 2 ? QStringLiteral("line3") : QStringLiteral("line4");
        row.operatorName = QStringLiteral("mei");
        row.batch = i < 10 ? QStringLiteral("B, \"new\"") : QStringLiteral("B-1");
        row.program = QStringLiteral("qk4710 watch");
        row.version = QStringLiteral("1.7.0");
        row.device = QStringLiteral("/dev/ttyUSB%1").arg(i);
        row.answer = QStringLiteral("QK4710 V1.3\r\nsecond line");
        row.fromBaud = 9600;
        if (i % 5 != 0)
            row.toBaud = 19200;
        row.status = i % 5 == 0
                         ? (i % 10 == 0 ? QStringLiteral("no-ack") : QStringLiteral("not-found"))
                         : QStringLiteral("ok");
        row.attempts = 1;
        row.elapsedMs = 100 + i;
        if (!store->insert(row, &why))
            qFatal("%s", qPrintable(why));
    }
    return path;
}

// RFC 4180: fields split by commas, quoted ones with doubled quotes, records by CRLF.
QList<QStringList> parseCsv(const QByteArray &bytes)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    const QString text = QString::fromUtf8(bytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            fields << field;
            records << fields;
            fields.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return records;
}

} // namespace

QString tst_CliRecord::setFile(const QString &name)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Settings + "\r\n") < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void tst_CliRecord::writeRecordsEveryField_data()
{
    QTest::addColumn<bool>("byVariables");
    QTest::newRow("options") << false;
    QTest::newRow("variables") << true;
}

void tst_CliRecord::writeRecordsEveryField()
{
    QFETCH(bool, byVariables);
    VirtualReader reader(9600);
    const QString record = m_dir.filePath(QStringLiteral("every-%1.sqlite").arg(byVariables));
    const QString file = setFile();
    QStringList args = {"write", file, "--port", "com2"};
    QMap<QString, QString> variables;
    if (byVariables) {
        variables = {{"QK4710_RECORD", record},
                     {"QK4710_STATION", "line 3 / bench 2"},
                     {"QK4710_OPERATOR", "mei"},
                     {"QK4710_BATCH", "B-0042"}};
    } else {
        args << "--record" << record << "--station"
             << "line 3 / bench 2"
             << "--operator"
             << "mei"
             << "--batch"
             << "B-0042";
    }
    const CliRun run = runWith(args, {{2, reader.devicePath()}}, variables);
    QCOMPARE(run.status, 0);
    const RecordFile rec = readRecordFile(record);
    QCOMPARE(rec.integrity, QStringLiteral("ok"));
    QCOMPARE(rec.rows.size(), 1);
    const QVariantMap row = rec.rows.first();
    QVERIFY(!QUuid::fromString(row["id"].toString()).isNull());
    const QDateTime time = QDateTime::fromString(row["time"].toString(), Qt::ISODateWithMs);
    QVERIFY2(time.isValid() && row["time"].toString().endsWith(u'Z') &&
                 row["time"].toString().size() == 24,
             qPrintable(row["time"].toString()));
    QVERIFY(qAbs(time.secsTo(QDateTime::currentDateTimeUtc())) < 120);
    QCOMPARE(row["station"].toString(), QStringLiteral("line 3 / bench 2"));
    QCOMPARE(row["operator"].toString(), QStringLiteral("mei"));
    QCOMPARE(row["batch"].toString(), QStringLiteral("B-0042"));
    QCOMPARE(row["program"].toString(), QStringLiteral("qk4710 write"));
    QCOMPARE(row["version"].toString(), QStringLiteral(QK4710_VERSION));
    QCOMPARE(row["port"].toString(), QStringLiteral("COM2"));
    QCOMPARE(row["device"].toString(), reader.devicePath());
    QCOMPARE(row["adapter"].toString(), QString()); // a pty has none
    QCOMPARE(row["answer"].toString(), QStringLiteral("QK4710 V1.3"));
    QCOMPARE(row["from_baud"].toInt(), 9600);
    QCOMPARE(row["to_baud"].toInt(), 19200);
    QCOMPARE(row["file"].toString(), file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(row["file_sha256"].toString(),
             QString::fromLatin1(
                 QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()));
    QCOMPARE(row["command"].toString(), QString::fromLatin1(commandOf(Settings).toHex().toUpper()));
    QCOMPARE(row["command"].toString().size(), 68);
    QCOMPARE(row["status"].toString(), QStringLiteral("ok"));
    QCOMPARE(row["attempts"].toInt(), 1);
    QVERIFY(row["elapsed_ms"].toLongLong() > 0);
}

void tst_CliRecord::hostileText()
{
    // Quotes and statements in every text that reaches SQL: stored as given.
    const QString hostile = QStringLiteral("x'); DROP TABLE qk4710_record; --\"%1 ?");
    VirtualReader reader(9600);
    reader.setIdAnswer("QK4710 V1.3'); DELETE FROM qk4710_record; --\r\n");
    const QString record = m_dir.filePath(QStringLiteral("hostile.sqlite"));
    const QString file = setFile(QStringLiteral("a'b;\"c.set"));
    const CliRun run =
        runCli({"write", file, "--port", "com1", "--record", record, "--station", hostile.arg(1),
                "--operator", hostile.arg(2), "--batch", hostile.arg(3)},
               {{1, reader.devicePath()}});
    QCOMPARE(run.status, 0);
    const RecordFile rec = readRecordFile(record);
    QCOMPARE(rec.rows.size(), 1);
    const QVariantMap row = rec.rows.first();
    QCOMPARE(row["station"].toString(), hostile.arg(1));
    QCOMPARE(row["operator"].toString(), hostile.arg(2));
    QCOMPARE(row["batch"].toString(), hostile.arg(3));
    QCOMPARE(row["file"].toString(), file);
    QCOMPARE(row["answer"].toString(),
             QStringLiteral("QK4710 V1.3'); DELETE FROM qk4710_record; --"));
}

void tst_CliRecord::unusableRecordSendsNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not SQLite") << "text"
                                << "it is not a SQLite database";
    QTest::newRow("newer schema") << "newer"
                                  << "it is a record of a newer version";
    QTest::newRow("a folder") << "folder"
                              << "it is not a file";
}

void tst_CliRecord::unusableRecordSendsNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString record = m_dir.filePath(kind + QStringLiteral(".sqlite"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(record));
    } else if (kind == QLatin1String("text")) {
        QFile f(record);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a database at all, but long enough to look like one to nobody\n");
    } else {
        const QString name = QStringLiteral("newer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(record);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE qk4710_schema (version INTEGER)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO qk4710_schema VALUES (99)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    for (const char *subcommand : {"write", "watch"}) {
        VirtualReader reader(9600);
        const CliRun run = runCli({QString::fromLatin1(subcommand), setFile(), "--port",
                                   reader.devicePath(), "--record", record},
                                  {}, {}, 15000);
        QCOMPARE(run.status, 8);
        QVERIFY2(
            run.errText().startsWith(QStringLiteral("qk4710: the record %1 could not be opened: %2")
                                         .arg(record, reason)),
            run.err);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(reader.receivedBytes(), QByteArray()); // nothing sent, not even a search
    }
}

void tst_CliRecord::passwordRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("variable");
    QTest::newRow("option") << QStringList{"--record", "postgresql://qk:s3cret@line3/record"}
                            << QString();
    QTest::newRow("query") << QStringList{"--record", "postgresql:///record?password=s3cret"}
                           << QString();
    QTest::newRow("variable") << QStringList() << "postgresql://qk:s3cret@line3:5432/record";
}

void tst_CliRecord::passwordRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, variable);
    VirtualReader reader(9600);
    QMap<QString, QString> variables;
    if (!variable.isEmpty())
        variables.insert(QStringLiteral("QK4710_RECORD"), variable);
    for (const char *subcommand : {"write", "watch"}) {
        const CliRun run = runWith(
            QStringList{QString::fromLatin1(subcommand), setFile(), "--port", reader.devicePath()} +
                args,
            {}, variables, 15000);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.errText(),
                 QStringLiteral("qk4710: a password on the command line is visible to every "
                                "user: put it in ~/.pgpass or a service file\n"));
        QVERIFY(!run.out.contains("s3cret") && !run.err.contains("s3cret"));
        QCOMPARE(reader.receivedBytes(), QByteArray());
    }
}

void tst_CliRecord::offSaidWithVerbose()
{
    VirtualReader reader(9600);
    QTemporaryDir home;
    const QMap<QString, QString> variables = {{"XDG_DATA_HOME", home.path()}};
    const CliRun quiet = runWith({"write", setFile(), "--port", "com1", "--record", "off"},
                                 {{1, reader.devicePath()}}, variables);
    QCOMPARE(quiet.status, 0);
    QVERIFY2(!quiet.err.contains("record"), quiet.err);
    const CliRun verbose =
        runWith({"write", setFile(), "--port", "com1", "-v"}, {{1, reader.devicePath()}},
                {{"XDG_DATA_HOME", home.path()}, {"QK4710_RECORD", "off"}});
    QCOMPARE(verbose.status, 0);
    QCOMPARE(verbose.errText().count(QStringLiteral("the record is off")), 1);
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("qk4710"))));
}

void tst_CliRecord::defaultFileMadePrivate()
{
    VirtualReader reader(9600);
    QTemporaryDir home;
    const CliRun run = runWith({"write", setFile(), "--port", "com1"}, {{1, reader.devicePath()}},
                               {{"XDG_DATA_HOME", home.path()}});
    QCOMPARE(run.status, 0);
    const QString folder = home.filePath(QStringLiteral("qk4710"));
    QCOMPARE(QFileInfo(folder).permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
             QFile::Permissions());
    const RecordFile rec = readRecordFile(folder + QStringLiteral("/record.sqlite"));
    QCOMPARE(rec.rows.size(), 1);
    QCOMPARE(rec.rows.first()["station"].toString(), QSysInfo::machineHostName());
}

void tst_CliRecord::diskFullBeforeRun_data()
{
    QTest::addColumn<bool>("madeBefore");
    QTest::newRow("not made yet") << false;
    QTest::newRow("made before") << true;
}

void tst_CliRecord::diskFullBeforeRun()
{
    QFETCH(bool, madeBefore);
    SmallDisk disk(256);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.why()));
    VirtualReader reader(9600);
    const QString record = disk.filePath(QStringLiteral("record.sqlite"));
    if (madeBefore) {
        QCOMPARE(runCli({"write", setFile(), "--port", "com1", "--record", record},
                        {{1, reader.devicePath()}})
                     .status,
                 0);
        reader.clearReceived();
    }
    QVERIFY(disk.fill());
    const CliRun run = runCli({"write", setFile(), "--port", "com1", "--record", record},
                              {{1, reader.devicePath()}});
    QCOMPARE(run.status, 8);
    QCOMPARE(run.errText(), QStringLiteral("qk4710: the record %1 could not be opened: the disk "
                                           "is full; nothing was sent\n")
                                .arg(record));
    QCOMPARE(reader.receivedBytes(), QByteArray());
    QVERIFY(QFile::remove(disk.filePath(QStringLiteral("filler")))); // room to read it
    QCOMPARE(readRecordFile(record).rows.size(), madeBefore ? 1 : 0);
}

void tst_CliRecord::diskFullDuringWatch()
{
    SmallDisk disk(512);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.why()));
    VirtualReader one(9600), two(9600);
    const QString links[] = {m_dir.filePath("during1"), m_dir.filePath("during2")};
    const QString record = disk.filePath(QStringLiteral("record.sqlite"));
    // Rows of many pages each: the second cannot find room in what the first left.
    const QString batch(60000, u'b');
    QProcess process;
    startCli(process, {"watch", setFile(), "--port", links[0], "--port", links[1], "--record",
                       record, "--batch", batch});
    QByteArray err;
    QVERIFY(waitForErr(process, QStringLiteral("watching"), err));
    QByteArray pending;
    QVERIFY(QFile::link(one.devicePath(), links[0]));
    const QByteArray first = nextLine(process, pending, 15000);
    QVERIFY2(first.contains(" ok ") && !first.contains("not recorded"), first);
    QVERIFY(disk.fill());
    QVERIFY(QFile::link(two.devicePath(), links[1]));
    const QByteArray second = nextLine(process, pending, 15000);
    QVERIFY2(second.startsWith(links[1].toUtf8()) && second.contains(" ok ") &&
                 second.endsWith("(not recorded: the disk is full)"),
             second);
    QCOMPARE(two.configurationCount(), 1);
    QVERIFY(signalCli(process, SIGINT));
    const CliRun run = finishCli(process, 10000);
    QCOMPARE(run.status, 8);
    QVERIFY(QFile::remove(disk.filePath(QStringLiteral("filler"))));
    const RecordFile rec = readRecordFile(record);
    QCOMPARE(rec.integrity, QStringLiteral("ok"));
    QCOMPARE(rec.rows.size(), 1);
    QCOMPARE(rec.rows.first()["device"].toString(), links[0]);
}

void tst_CliRecord::listFilters_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("rows");
    QTest::newRow("all") << QStringList{} << 31;
    QTest::newRow("since 90m") << QStringList{"--since", "90m"} << 2;
    QTest::newRow("since 8h") << QStringList{"--since", "8h"} << 8;
    QTest::newRow("since 7d") << QStringList{"--since", "7d"} << 31;
    QTest::newRow("until 8h") << QStringList{"--until", "8h"} << 23;
    QTest::newRow("status") << QStringList{"--status", "no-ack"} << 4;
    QTest::newRow("batch") << QStringList{"--batch", "B, \"new\""} << 10;
    QTest::newRow("station") << QStringList{"--station", "line3"} << 15;
    QTest::newRow("limit") << QStringList{"--limit", "3"} << 3;
    QTest::newRow("since a date") << QStringList{"--since", "2000-01-01"} << 31;
    QTest::newRow("since a date and time") << QStringList{"--since", "2999-01-01 08:00"} << 0;
}

void tst_CliRecord::listFilters()
{
    QFETCH(QStringList, args);
    QFETCH(int, rows);
    static const QString record = knownRecord(m_dir.filePath(QStringLiteral("known.sqlite")));
    const CliRun run = runCli(QStringList{"record", "list", "--json", "--record", record} + args);
    QCOMPARE(run.status, 0);
    const QJsonArray got = QJsonDocument::fromJson(run.out).object().value("records").toArray();
    QCOMPARE(got.size(), rows);
    for (qsizetype i = 1; i < got.size(); ++i) // oldest first
        QVERIFY(got[i - 1].toObject().value("time").toString() <=
                got[i].toObject().value("time").toString());
    const CliRun lines = runCli(QStringList{"record", "list", "--record", record} + args);
    QCOMPARE(lines.status, 0);
    QCOMPARE(lines.out.count('\n'), rows);
}

void tst_CliRecord::listJsonAndCsv()
{
    const QString record = knownRecord(m_dir.filePath(QStringLiteral("formats.sqlite")));
    const QStringList names = {"id",      "time",      "station", "operator", "batch",
                               "program", "version",   "port",    "device",   "adapter",
                               "answer",  "from_baud", "to_baud", "file",     "file_sha256",
                               "command", "status",    "message", "attempts", "elapsed_ms"};
    const CliRun json = runCli({"record", "list", "--json", "--record", record});
    QCOMPARE(json.status, 0);
    const QJsonArray rows = QJsonDocument::fromJson(json.out).object().value("records").toArray();
    QCOMPARE(rows.size(), 31);
    const QJsonObject first = rows.first().toObject();
    QCOMPARE(first.keys().size(), names.size());
    for (const QString &name : names)
        QVERIFY2(first.contains(name), qPrintable(name));
    QCOMPARE(first.value("from_baud").toInt(), 9600);
    QVERIFY(first.value("to_baud").isNull()); // 30 hours ago: a failure, no new rate
    QCOMPARE(first.value("elapsed_ms").toInt(), 130);

    const CliRun csv = runCli({"record", "list", "--csv", "--record", record});
    QCOMPARE(csv.status, 0);
    QVERIFY(csv.out.endsWith("\r\n"));
    const QList<QStringList> records = parseCsv(csv.out);
    QCOMPARE(records.size(), 32);
    QCOMPARE(records.first(), names);
    const QStringList last = records.last();
    QCOMPARE(last.size(), names.size());
    QCOMPARE(last[names.indexOf("batch")], QStringLiteral("B, \"new\""));
    QCOMPARE(last[names.indexOf("answer")], QStringLiteral("QK4710 V1.3\r\nsecond line"));
    QCOMPARE(last[names.indexOf("id")], rows.last().toObject().value("id").toString());
    QVERIFY(csv.out.contains("\"B, \"\"new\"\"\""));
    QCOMPARE(runCli({"record", "list", "--csv", "--json", "--record", record}).status, 2);
    QCOMPARE(runCli({"record", "list", "--since", "yesterday", "--record", record}).status, 2);
}

void tst_CliRecord::summary()
{
    const QString record = knownRecord(m_dir.filePath(QStringLiteral("summary.sqlite")));
    const CliRun run =
        runCli({"record", "summary", "--by", "status", "--json", "--record", record});
    QCOMPARE(run.status, 0);
    const QJsonArray groups = QJsonDocument::fromJson(run.out).object().value("groups").toArray();
    QCOMPARE(groups.size(), 3);
    QMap<QString, QJsonObject> by;
    for (const QJsonValue &g : groups)
        by.insert(g.toObject().value("status").toString(), g.toObject());
    QCOMPARE(by["ok"].value("ok").toInt(), 24);
    QCOMPARE(by["no-ack"].value("failed").toInt(), 4);
    QCOMPARE(by["not-found"].value("reasons").toObject().value("not-found").toInt(), 3);
    const CliRun stations = runCli({"record", "summary", "--by", "station", "--record", record});
    QCOMPARE(stations.status, 0);
    const QStringList lines = stations.outText().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith(QStringLiteral("line3  ok 12  failed 3  first ")) &&
                 lines[0].contains(QStringLiteral("(not-found 3)")),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(QStringLiteral("line4  ok 12  failed 4")) &&
                 lines[1].contains(QStringLiteral("(no-ack 4)")),
             qPrintable(lines[1]));
    const CliRun days = runCli({"record", "summary", "--since", "today", "--record", record});
    QCOMPARE(days.status, 0);
    QVERIFY(days.outText().split(u'\n', Qt::SkipEmptyParts).size() <= 2);
}

void tst_CliRecord::whereAndForward()
{
    QTemporaryDir home;
    const QMap<QString, QString> variables = {{"XDG_DATA_HOME", home.path()}};
    const CliRun where = runWith({"record", "where"}, {}, variables);
    QCOMPARE(where.status, 0);
    QCOMPARE(where.outText(),
             QStringLiteral("record: %1/qk4710/record.sqlite (SQLite)\noutbox: 0 waiting in "
                            "%1/qk4710/record.sqlite\n")
                 .arg(home.path()));
    // Reading a record that does not exist yet: empty, and nothing is made.
    const CliRun list = runWith({"record", "list", "--json"}, {}, variables);
    QCOMPARE(list.status, 0);
    QCOMPARE(list.out, QByteArray("{\"records\":[]}\n"));
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("qk4710"))));
    const CliRun forward = runWith({"record", "forward"}, {}, variables);
    QCOMPARE(forward.status, 0);
    const CliRun notRecord = runWith({"record", "list", "--record", setFile()}, {}, variables);
    QCOMPARE(notRecord.status, 8);
    QVERIFY2(notRecord.errText().contains(QStringLiteral("could not be read: it is not a SQLite "
                                                         "database")),
             notRecord.err);
}

void tst_CliRecord::killedWatchKeepsPrinted()
{
    // kill -9 in the middle of a run of 200 results: the file passes its integrity check and
    // holds every result that was printed.
    constexpr int Results = 200;
    constexpr int Batch = 25; // readers plugged in at once
    const QString record = m_dir.filePath(QStringLiteral("killed.sqlite"));
    QStringList links;
    QStringList args = {"watch", setFile(), "--json", "--record", record};
    for (int i = 0; i < Results; ++i) {
        links << m_dir.filePath(QStringLiteral("killed%1").arg(i));
        args << "--port" << links.last();
    }
    QProcess process;
    startCli(process, args);
    QByteArray err;
    QVERIFY(waitForErr(process, QStringLiteral("watching"), err));
    QByteArray pending;
    QMap<QString, int> printed; // results by device
    int total = 0;
    const int killAt = Results / 2 + QRandomGenerator::global()->bounded(Results / 2);
    std::vector<std::unique_ptr<VirtualReader>> readers;
    while (total < killAt) {
        readers.clear(); // the last batch unplugged
        for (int i = 0; i < Batch; ++i) {
            readers.push_back(std::make_unique<VirtualReader>(9600));
            QVERIFY(readers.back()->linkAt(links[total + i]));
        }
        for (int i = 0; i < Batch && total < killAt; ++i) {
            const QByteArray line = nextLine(process, pending, 20000);
            QVERIFY2(!line.isEmpty(),
                     qPrintable(QStringLiteral("result %1 did not come").arg(total)));
            const QJsonObject r = QJsonDocument::fromJson(line).object();
            QCOMPARE(r.value("status").toString(), QStringLiteral("ok"));
            ++printed[r.value("device").toString()];
            ++total;
        }
    }
    QVERIFY(signalCli(process, SIGKILL));
    QVERIFY(process.waitForFinished(10000));
    // What it printed before it died, too.
    pending += process.readAllStandardOutput();
    for (const QByteArray &line : pending.split('\n')) {
        if (line.isEmpty())
            continue;
        ++printed[QJsonDocument::fromJson(line).object().value("device").toString()];
        ++total;
    }
    const RecordFile rec = readRecordFile(record);
    QCOMPARE(rec.integrity, QStringLiteral("ok"));
    QMap<QString, int> kept;
    for (const QVariantMap &row : rec.rows)
        ++kept[row["device"].toString()];
    for (auto it = printed.cbegin(); it != printed.cend(); ++it)
        QVERIFY2(kept.value(it.key()) >= it.value(),
                 qPrintable(QStringLiteral("%1: %2 printed, %3 on record")
                                .arg(it.key())
                                .arg(it.value())
                                .arg(kept.value(it.key()))));
    QVERIFY(rec.rows.size() >= total);
}

QTEST_GUILESS_MAIN(tst_CliRecord)
#include "tst_clirecord.moc"
