// The production record against its targets:
// (a) the cost of one row of the station's record (SQLite, WAL, synchronous=FULL, a file on the
//     disk of the build folder), and that cost against one write of a reader (--record off);
// (b) 128 readers written at once with the record against the same run with --record off;
// (c) record list --since today and record summary --by day over 1,000,000 rows (a year of
//     them, a process each, start to exit);
// (d) ten stations writing into one PostgreSQL at once (a server of its own): rows per second,
//     and ten station writes at once with that record against --record off.
#include "BenchSupport.h"
#include "PgServer.h"
#include "VirtualReader.h"
#include "qk4710/Version.h"
#include "record/RecordStore.h"
#include "record/Recorder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The program's path is compiled in through a macro, so the benchmark runs the binary the build
// named and does not search PATH for one.
const QString Cli = QStringLiteral(QK4710_CLI);
// 9600 baud: a reader stays at its rate, every run finds it at the first attempt.
const QByteArray Settings = "1b 1d 00 10 1d 06 00 00 00 10 00 ff ff ff ff ff ff ff 00 ff ff ff ff "
                            "ff ff ff 00 ff ff ff ff ff ff ff\r\n";

// Returns 1 so that main can report and leave in a single statement. The message goes to stderr,
// which keeps stdout for the measurements.
int fail(const char *what)
{
    std::fprintf(stderr, "bench-record: %s\n", what);
    return 1;
}

// The row depends on i alone, so each run writes the same data. The batch changes every 500 rows,
// the device cycles through 16 names and every 50th row, row 0 included, is a failure: i = 1050
// gives batch B-2, /dev/ttyUSB10, no-ack and 1250 ms. The time is left unset here; part (c) fills
// it in itself.
RecordRow sampleRow(int i)
{
    RecordRow row;
    row.station = QStringLiteral("line3");
    row.operatorName = QStringLiteral("mei");
    row.batch = QStringLiteral("B-%1").arg(i / 500);
    row.program = QStringLiteral("qk4710 watch");
    row.version = QStringLiteral(QK4710_VERSION);
    row.port = QStringLiteral("COM1");
    row.device = QStringLiteral("/dev/ttyUSB%1").arg(i % 16);
    row.answer = QStringLiteral("QK4710 V1.3");
    row.fromBaud = 9600;
    row.toBaud = 19200;
    row.file = QStringLiteral("door.set");
    row.fileSha256 = QString(64, u'a');
    row.command = QString(68, u'1');
    row.status = i % 50 == 0 ? QStringLiteral("no-ack") : QStringLiteral("ok");
    row.attempts = 1;
    row.elapsedMs = 1200 + i % 100;
    return row;
}

// The writer run ten times at once for (d): rows into the target as fast as they go.
int writeRows(const QString &target, int count)
{
    QString why;
    const std::optional<RecordTarget> t = RecordTarget::parse(target, &why);
    // A target that cannot be parsed leaves the recorder null as well, so one check covers both
    // failures. The exit code just has to be non-zero for atOnce to count the process as failed.
    const std::unique_ptr<Recorder> recorder = t ? Recorder::open(*t, &why) : nullptr;
    if (!recorder)
        return 8;
    for (int i = 0; i < count; ++i) {
        RecordRow row = sampleRow(i);
        if (recorder->add(row, &why) != Recorder::Outcome::Recorded)
            return 8;
    }
    return 0;
}

// Processes started at once; the wall time until the last has ended, or -1 when one failed.
double atOnce(const QString &program, const std::vector<QStringList> &runs,
              const QProcessEnvironment &env)
{
    // A QProcess can be neither copied nor moved, so the vector holds pointers to them.
    std::vector<std::unique_ptr<QProcess>> processes;
    QElapsedTimer clock;
    // Started before the first process, so the time includes launching them all.
    clock.start();
    for (const QStringList &args : runs) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(program, args);
        processes.push_back(std::move(p));
    }
    bool ok = true;
    // ok stands last in the condition, so the remaining processes are still waited for after one
    // has failed. The limit of 300000 ms applies to each wait, not to the whole group.
    for (auto &p : processes)
        ok = p->waitForFinished(300000) && p->exitCode() == 0 && ok;
    return ok ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Part (d) starts this same executable as its writers. The check comes first so that such a
    // child writes its rows and leaves without running the benchmark itself.
    if (argc == 4 && qstrcmp(argv[1], "--write-rows") == 0) {
        QCoreApplication app(argc, argv);
        return writeRows(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    }
    QCoreApplication app(argc, argv);
    // On the disk of the build folder, as a station's home is on a disk (not a tmpfs).
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/run-XXXXXX"));
    const QString file = dir.filePath(QStringLiteral("bench.set"));
    {
        // The block closes the file, and so flushes it, before another process reads it.
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(Settings) != Settings.size())
            return fail("cannot write the setting file");
    }
    QProcessEnvironment env = Bench::environment({});
    // Keeps the data home of the processes started through atOnce inside the temporary folder,
    // which is removed at the end.
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("home")));

    // (a)
    constexpr int Rows = 2000;
    RecordTarget local;
    local.path = dir.filePath(QStringLiteral("rows.sqlite"));
    QString why;
    std::unique_ptr<Recorder> recorder = Recorder::open(local, &why);
    if (!recorder)
        return fail(qPrintable(why));
    // Started after the store is open, so the cost per row leaves out opening it.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Rows; ++i) {
        RecordRow row = sampleRow(i);
        if (recorder->add(row, &why) != Recorder::Outcome::Recorded)
            return fail(qPrintable(why));
    }
    // A mean over all rows, not a median: 4000 ms for the 2000 rows would be 2 ms a row.
    const double rowMs = double(clock.nsecsElapsed()) / 1e6 / Rows;
    recorder.reset();
    VirtualReader reader(9600);
    std::vector<double> writes;
    // Six rounds, of which round 0 is a warm-up and is dropped; the median is taken over the other
    // five. Parts (b), (c) and (d) do the same.
    for (int i = 0; i <= 5; ++i) {
        const Bench::Timed t = Bench::run(
            Cli, {"write", file, "-q", "--record", "off", "--port", reader.devicePath()});
        if (t.status != 0)
            return fail("the write of one reader failed");
        if (i > 0)
            writes.push_back(t.ms);
    }
    const double writeMs = Bench::median(writes);
    // With 2 ms a row and a write of 1000 ms this gives 0.2 %.
    const double share = 100.0 * rowMs / writeMs;
    std::printf("(a) %d rows: %.3f ms a row; a write of one reader %.1f ms: %.3f %%\n", Rows, rowMs,
                writeMs, share);

    // (b)
    constexpr int Readers = 128;
    // The readers must outlive all rounds, since the command lines hold their device paths.
    std::vector<std::unique_ptr<VirtualReader>> readers;
    QStringList ports;
    for (int i = 0; i < Readers; ++i) {
        readers.push_back(std::make_unique<VirtualReader>(9600));
        ports << QStringLiteral("--port") << readers.back()->devicePath();
    }
    // One file serves all the rounds, so creating it falls into the dropped round 0.
    const QString record = dir.filePath(QStringLiteral("many.sqlite"));
    std::vector<double> with, without;
    // A single process gets all 128 ports, so atOnce has one run to time here, unlike in (d).
    for (int i = 0; i <= 5; ++i) {
        // Alternating, so that a busy moment of the machine falls on both.
        const double off =
            atOnce(Cli, {QStringList{"write", file, "-q", "--record", "off"} + ports}, env);
        const double on =
            atOnce(Cli, {QStringList{"write", file, "-q", "--record", record} + ports}, env);
        if (off < 0 || on < 0)
            return fail("the write of 128 readers failed");
        if (i > 0) {
            without.push_back(off);
            with.push_back(on);
        }
    }
    const double manyRatio = Bench::median(with) / Bench::median(without);
    std::printf("(b) %d readers at once: %.1f ms with the record, %.1f ms without: %.3fx\n",
                Readers, Bench::median(with), Bench::median(without), manyRatio);
    // Ends the virtual readers before (c), so that they take no part in its timings.
    readers.clear();

    // (c)
    constexpr int Million = 1000000;
    RecordTarget big;
    big.path = dir.filePath(QStringLiteral("year.sqlite"));
    {
        // The block ends the store and its database handle before the timed processes open the
        // file.
        std::unique_ptr<RecordStore> store = RecordStore::open(big, RecordStore::Mode::Write, &why);
        if (!store)
            return fail(qPrintable(why));
        QSqlDatabase db = store->database();
        // One transaction holds the million inserts; otherwise each would be committed on its own,
        // with its own wait for the disk.
        db.transaction();
        QSqlQuery insert(db);
        QStringList marks;
        // One placeholder per field name. The count and order must agree with recordColumns() and
        // with row.values(), because the values are bound by position.
        for (qsizetype i = 0; i < RecordRow::fieldNames().size(); ++i)
            marks << QStringLiteral("?");
        insert.prepare(QStringLiteral("INSERT INTO qk4710_record (%1) VALUES (%2)")
                           .arg(recordColumns(), marks.join(u',')));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // 31,536,000,000 ms does not fit in 32 bits, hence the qint64 at the start of the product.
        const qint64 yearMs = qint64(365) * 86400 * 1000;
        for (int i = 0; i < Million; ++i) {
            RecordRow row = sampleRow(i);
            row.stamp();
            // Set after stamp(), so that this time is the one stored. The rows lie 31,536 ms
            // apart, from a year ago up to about half a minute before now, which makes some 2,740
            // rows a day.
            row.time = now.addMSecs(-yearMs + yearMs / Million * i).toString(Qt::ISODateWithMs);
            const QVariantList values = row.values();
            for (int v = 0; v < values.size(); ++v)
                insert.bindValue(v, values[v]);
            if (!insert.exec())
                return fail("the year of rows could not be written");
        }
        db.commit();
    }
    std::vector<double> lists, sums;
    qsizetype todayRows = 0;
    for (int i = 0; i <= 5; ++i) {
        const Bench::Timed l =
            Bench::run(Cli, {"record", "list", "--since", "today", "--record", big.path});
        const Bench::Timed s =
            Bench::run(Cli, {"record", "summary", "--by", "day", "--record", big.path});
        if (l.status != 0 || s.status != 0)
            return fail("record list or summary failed");
        // Counts printed lines. The number grows with the time of day at which the benchmark runs.
        todayRows = l.out.count('\n');
        if (i > 0) {
            lists.push_back(l.ms);
            sums.push_back(s.ms);
        }
    }
    const double listMs = Bench::median(lists);
    const double summaryMs = Bench::median(sums);
    std::printf("(c) %d rows: list --since today (%lld rows) %.1f ms, summary --by day %.1f ms\n",
                Million, qlonglong(todayRows), listMs, summaryMs);

    // (d)
    PgServer server;
    // Both values stay at -1 in the closing line when no server is running; that skips (d) but
    // does not fail the benchmark.
    double rowsPerSecond = -1;
    double stationRatio = -1;
    if (!server.isRunning()) {
        std::printf("(d) skipped: %s\n", qPrintable(server.why()));
    } else {
        constexpr int Stations = 10;
        constexpr int Each = 500;
        std::vector<QStringList> writers(Stations,
                                         {"--write-rows", server.uri(), QString::number(Each)});
        // Includes starting the ten processes and opening their connections, so the rate is that
        // of whole writers, not of bare inserts.
        const double ms = atOnce(QCoreApplication::applicationFilePath(), writers, env);
        if (ms < 0)
            return fail("the stations could not write into PostgreSQL");
        // 5000 rows in 2500 ms would be 2000 rows/s.
        rowsPerSecond = Stations * Each / (ms / 1000);
        std::vector<std::unique_ptr<VirtualReader>> line;
        std::vector<QStringList> on, off;
        for (int i = 0; i < Stations; ++i) {
            line.push_back(std::make_unique<VirtualReader>(9600));
            // Each station is a process of its own with one reader. Both variants use the same
            // reader in turn, so they differ in the record alone.
            off.push_back(
                {"write", file, "-q", "--record", "off", "--port", line.back()->devicePath()});
            on.push_back({"write", file, "-q", "--record", server.uri(), "--station",
                          QStringLiteral("station%1").arg(i), "--port", line.back()->devicePath()});
        }
        std::vector<double> withPg, withoutPg;
        for (int i = 0; i <= 5; ++i) {
            const double a = atOnce(Cli, off, env);
            const double b = atOnce(Cli, on, env);
            if (a < 0 || b < 0)
                return fail("the ten station writes failed");
            if (i > 0) {
                withoutPg.push_back(a);
                withPg.push_back(b);
            }
        }
        stationRatio = Bench::median(withPg) / Bench::median(withoutPg);
        std::printf("(d) %d stations x %d rows into PostgreSQL: %.0f rows/s; ten station writes "
                    "at once %.1f ms with it, %.1f ms without: %.3fx\n",
                    Stations, Each, rowsPerSecond, Bench::median(withPg), Bench::median(withoutPg),
                    stationRatio);
    }

    // The targets are printed beside the results but not checked: the exit code is 0 even when one
    // is missed, and 1 when a step failed.
    std::printf("record: %.3f ms a row (target <= 5), %.3f %% of a write (<= 2); 128 readers "
                "%.3fx (<= 1.02); list today %.1f ms (<= 200); summary by day %.1f ms (<= 1000); "
                "PostgreSQL %.0f rows/s, ten stations %.3fx (<= 1.05)\n",
                rowMs, share, manyRatio, listMs, summaryMs, rowsPerSecond, stationRatio);
    return 0;
}
