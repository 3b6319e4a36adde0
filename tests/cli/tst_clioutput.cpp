#include "CliProcess.h"
#include "VirtualReader.h"
#include "serial/PortAccess.h"
#include "support/ComPorts.h"
#include "support/SmallDisk.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using Behaviour = VirtualReader::Behaviour;

// Standard output and standard error that cannot be written (a full device, a pipe nobody
// reads), descriptors closed at the start, and a setting file on a full disk: nothing is lost
// without a word, and no reader is left between a command and its confirmation.
class tst_CliOutput : public QObject
{
    Q_OBJECT
private slots:
    void outputFails_data();
    void outputFails();
    void monitorEndsWhenOutputFails_data();
    void monitorEndsWhenOutputFails();
    void writesFinishSearchesStop_data();
    void writesFinishSearchesStop();
    void findAbandonsWhenOutputFails_data();
    void findAbandonsWhenOutputFails();
    void interruptedWhileErrorLost_data();
    void interruptedWhileErrorLost();
    void closedDescriptors_data();
    void closedDescriptors();
    void makeOnAFullDisk();

private:
    QString setFile();

    MappedPorts m_ports;
    QTemporaryDir m_dir;
};

namespace {

// 19200 baud, prefix "Q".
const QByteArray Settings = "1b 1d 00 10 1d 06 00 00 00 10 01 51 ff ff ff ff ff ff 00 ff ff ff "
                            "ff ff ff ff 00 ff ff ff ff ff ff ff\r\n";

QByteArray command()
{
    return commandOf(Settings);
}

// Where the broken stream goes: a full device, or a pipe whose reading end is closed already.
int brokenSink(const QString &sink)
{
    if (sink == u"full")
        return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    ::close(fds[0]);
    return fds[1];
}

// Starts the program with standard output (stream "out") or standard error ("err") on the sink.
bool startBroken(QProcess &process, const QStringList &args, const QMap<int, QString> &com,
                 const QString &stream, const QString &sink)
{
    const int fd = brokenSink(sink);
    if (fd < 0)
        return false;
    const int target = stream == u"out" ? STDOUT_FILENO : STDERR_FILENO;
    process.setChildProcessModifier([fd, target] { ::dup2(fd, target); });
    startCli(process, args, com);
    const bool started = process.waitForStarted();
    ::close(fd);
    return started;
}

QString reason(const QString &sink)
{
    return QString::fromLocal8Bit(std::strerror(sink == u"full" ? ENOSPC : EPIPE));
}

} // namespace

QString tst_CliOutput::setFile()
{
    const QString path = m_dir.filePath(QStringLiteral("reader.set"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Settings) != Settings.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void tst_CliOutput::outputFails_data()
{
    QTest::addColumn<QStringList>("args"); // FILE: a setting file, OUT: a file to make
    QTest::addColumn<bool>("reader");      // a reader on COM1
    QTest::addColumn<QString>("stream");
    QTest::addColumn<QString>("sink");

    for (const char *sink : {"full", "closed"}) {
        const QString on = QLatin1String(sink) == "full" ? QStringLiteral(", /dev/full")
                                                         : QStringLiteral(", closed pipe");
        QTest::newRow(qPrintable("make" + on)) << QStringList{"make"} << false << "out" << sink;
        QTest::newRow(qPrintable("show --json" + on))
            << QStringList{"show", "FILE", "--json"} << false << "out" << sink;
        QTest::newRow(qPrintable("ports --json" + on))
            << QStringList{"ports", "--json"} << false << "out" << sink;
        QTest::newRow(qPrintable("find --json" + on))
            << QStringList{"find", "--port", "com1", "--json"} << true << "out" << sink;
        QTest::newRow(qPrintable("write --json" + on))
            << QStringList{"write", "FILE", "--port", "com1", "--json"} << true << "out" << sink;
        QTest::newRow(qPrintable("write" + on))
            << QStringList{"write", "FILE", "--port", "com1"} << true << "out" << sink;
        QTest::newRow(qPrintable("help" + on))
            << QStringList{"find", "--help"} << false << "out" << sink;
        QTest::newRow(qPrintable("make -o, standard error" + on))
            << QStringList{"make", "-o", "OUT"} << false << "err" << sink;
        QTest::newRow(qPrintable("find -v, standard error" + on))
            << QStringList{"find", "--port", "com1", "-v"} << true << "err" << sink;
    }
}

void tst_CliOutput::outputFails()
{
    QFETCH(QStringList, args);
    QFETCH(bool, reader);
    QFETCH(QString, stream);
    QFETCH(QString, sink);

    VirtualReader virtualReader;
    const QString made = m_dir.filePath(QStringLiteral("made.set"));
    QFile::remove(made);
    args.replaceInStrings(QStringLiteral("FILE"), setFile());
    args.replaceInStrings(QStringLiteral("OUT"), made);
    QMap<int, QString> com;
    if (reader)
        com[1] = virtualReader.devicePath();

    QProcess process;
    QVERIFY(startBroken(process, args, com, stream, sink));
    const CliRun run = finishCli(process);
    QCOMPARE(run.status, 7);
    if (stream == u"out") // told where it can be
        QVERIFY2(
            run.errText().contains(
                QStringLiteral("qk4710: standard output could not be written: ") + reason(sink)),
            run.err);
    else
        QCOMPARE(run.out, QByteArray());
    if (reader)
        QVERIFY(!lockFileLeft(virtualReader.devicePath()));
    if (args.first() == u"write") { // the reader was written and confirmed all the same
        QCOMPARE(virtualReader.receivedBytes(), Request.repeated(2) + command() + Request);
        QCOMPARE(virtualReader.baud(), 19200);
    }
    if (args.contains(made)) { // the work was done; only its note was lost
        QFile f(made);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("1b 1d 00 10 1d "));
    }
}

void tst_CliOutput::monitorEndsWhenOutputFails_data()
{
    QTest::addColumn<QString>("sink");
    QTest::newRow("/dev/full") << "full";
    QTest::newRow("closed pipe") << "closed";
}

// Without --count or --duration a monitor runs until Ctrl+C, unless nobody can read it.
void tst_CliOutput::monitorEndsWhenOutputFails()
{
    QFETCH(QString, sink);
    VirtualReader reader(4800);
    QProcess process;
    QVERIFY(startBroken(process, {"monitor", "--port", "com2", "--baud", "4800"},
                        {{2, reader.devicePath()}}, "out", sink));
    QByteArray err;
    QVERIFY(waitForErr(process, QStringLiteral("monitoring"), err));
    reader.send("AB12\r\n");
    const CliRun run = finishCli(process, 10000);
    QCOMPARE(run.status, 7);
    err += run.err;
    QVERIFY2(QString::fromUtf8(err).contains(
                 QStringLiteral("qk4710: standard output could not be written: ") + reason(sink)),
             err);
    QVERIFY(!lockFileLeft(reader.devicePath()));
    QCOMPARE(reader.lineSpeed(), 0);
}

void tst_CliOutput::writesFinishSearchesStop_data()
{
    QTest::addColumn<QString>("sink");
    QTest::addColumn<bool>("acknowledges"); // the second reader: late, or not at all
    QTest::addColumn<QString>("retries");
    QTest::newRow("late acknowledgement, /dev/full") << "full" << true << "0";
    QTest::newRow("late acknowledgement, closed pipe") << "closed" << true << "0";
    QTest::newRow("no acknowledgement, no retry, /dev/full") << "full" << false << "1";
}

// Three ports at once: the first reader's result line fails while the second waits for its
// acknowledgement and the third, silent, is being searched. The write in progress runs to its
// end (confirmed, or not acknowledged and not tried again); the search starts no further
// attempt; every port closes.
void tst_CliOutput::writesFinishSearchesStop()
{
    QFETCH(QString, sink);
    QFETCH(bool, acknowledges);
    QFETCH(QString, retries);
    VirtualReader quick;
    VirtualReader second;
    second.setBehaviour(acknowledges ? Behaviour::LateAck : Behaviour::NoAck);
    second.setAckDelayMs(200); // within the 300 ms the program waits
    VirtualReader silent;
    silent.setBehaviour(Behaviour::Silent);

    QProcess process;
    QVERIFY(startBroken(process,
                        {"write", setFile(), "--port", quick.devicePath(), "--port",
                         second.devicePath(), "--port", silent.devicePath(), "--retries", retries},
                        {}, "out", sink));
    const CliRun run = finishCli(process);
    QCOMPARE(run.status, 7);
    QVERIFY2(run.errText().contains(QStringLiteral("standard output could not be written")),
             run.err);

    QCOMPARE(quick.receivedBytes(), Request.repeated(2) + command() + Request);
    // The whole exchange: command, acknowledgement, confirmation at the new rate (asked also
    // without the acknowledgement, as the file's rate differs, and again there while a late AA
    // could come); then no search for a retry.
    const QByteArray exchange = Request.repeated(2) + command() + Request;
    const QByteArray wire = second.receivedBytes();
    if (acknowledges) {
        QCOMPARE(wire, exchange);
    } else {
        const QByteArray asks = wire.mid(exchange.size());
        QVERIFY2(wire.startsWith(exchange) && !asks.isEmpty() &&
                     asks == Request.repeated(asks.size() / Request.size()),
                 wire.toHex(' '));
    }
    QCOMPARE(second.configurationCount(), 1);
    QCOMPARE(second.baud(), acknowledges ? 19200 : 9600);
    // Its first identification request, and none of the other nine rates.
    QCOMPARE(silent.receivedBytes(), Request);
    for (const VirtualReader *reader : {&quick, &second, &silent}) {
        QVERIFY(!lockFileLeft(reader->devicePath()));
        QCOMPARE(reader->lineSpeed(), 0);
    }
    // Every port named counts; the one the lost output cut short is told as abandoned.
    QVERIFY2(run.errText().contains(
                 QStringLiteral("%1 of 3 readers configured in ").arg(acknowledges ? 2 : 1)),
             run.err);
    QVERIFY2(run.errText().contains(silent.devicePath() + QStringLiteral(" (abandoned)")), run.err);
    QVERIFY2(
        run.errText().contains(QStringLiteral("qk4710: %1: abandoned: ").arg(silent.devicePath())),
        run.err);
    // The retry after the failed write was cut short before its search: abandoned, in words
    // that say a write went out before it.
    if (!acknowledges)
        QVERIFY2(
            run.errText().contains(
                QStringLiteral(
                    "qk4710: %1: abandoned: the output could not be written, before the retry of "
                    "a write that failed\n")
                    .arg(second.devicePath())),
            run.err);
}

void tst_CliOutput::findAbandonsWhenOutputFails_data()
{
    QTest::addColumn<QString>("sink");
    QTest::newRow("/dev/full") << "full";
    QTest::newRow("closed pipe") << "closed";
}

// The first reader's line cannot be written while the second port is still searched: the
// summary counts both, and the second is told as abandoned.
void tst_CliOutput::findAbandonsWhenOutputFails()
{
    QFETCH(QString, sink);
    VirtualReader quick;
    VirtualReader silent;
    silent.setBehaviour(Behaviour::Silent);
    QProcess process;
    QVERIFY(startBroken(process,
                        {"find", "--port", quick.devicePath(), "--port", silent.devicePath()}, {},
                        "out", sink));
    const CliRun run = finishCli(process);
    QCOMPARE(run.status, 7);
    QVERIFY2(run.errText().contains(QStringLiteral("1 of 2 ports answered in ")), run.err);
    QVERIFY2(
        run.errText().contains(QStringLiteral("qk4710: %1: abandoned: ").arg(silent.devicePath())),
        run.err);
    QVERIFY2(!namesDevice(run.errText(), quick.devicePath()), run.err);
    QVERIFY(Request.startsWith(silent.receivedBytes())); // no attempt after the output went
    for (const VirtualReader *reader : {&quick, &silent})
        QVERIFY(!lockFileLeft(reader->devicePath()));
}

void tst_CliOutput::interruptedWhileErrorLost_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl+C") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// A search cut short whose "interrupted" note cannot be written: an interrupt stays an
// interrupt, whichever signal it was.
void tst_CliOutput::interruptedWhileErrorLost()
{
    QFETCH(int, signal);
    VirtualReader silent;
    silent.setBehaviour(Behaviour::Silent);
    QProcess process;
    QVERIFY(startBroken(process, {"find", "--port", silent.devicePath()}, {}, "err", "full"));
    QTRY_VERIFY(!silent.receivedBytes().isEmpty()); // searching
    QVERIFY(signalCli(process, signal));
    const CliRun run = finishCli(process, 10000);
    QCOMPARE(run.status, 128 + signal);
    QVERIFY(!lockFileLeft(silent.devicePath()));
}

void tst_CliOutput::closedDescriptors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("closed"); // the shell's redirections
    QTest::addColumn<int>("status");
    const QString all = QStringLiteral("<&- >&- 2>&-");
    QTest::newRow("make -o") << QStringList{"make", "--prefix", "Q", "--baud", "19200", "-o", "OUT"}
                             << all << 0;
    // Results due on a standard output that was closed are lost: 7, as coreutils say it.
    QTest::newRow("write -v") << QStringList{"write", "FILE", "--port", "com3", "-v"} << all << 7;
    QTest::newRow("find -v") << QStringList{"find", "-v"} << all << 7;
    QTest::newRow("find, standard output only") << QStringList{"find"} << ">&-" << 7;
    QTest::newRow("make, standard output only") << QStringList{"make"} << ">&-" << 7;
    // Nothing was due there.
    QTest::newRow("find -q") << QStringList{"find", "-q"} << all << 0;
}

// Closed by the caller, 0, 1 and 2 would be the first descriptors the program opens itself.
void tst_CliOutput::closedDescriptors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, closed);
    QFETCH(int, status);
    VirtualReader reader;
    const QString made = m_dir.filePath(QStringLiteral("closed.set"));
    QFile::remove(made);
    args.replaceInStrings(QStringLiteral("FILE"), setFile());
    args.replaceInStrings(QStringLiteral("OUT"), made);

    QProcess process;
    process.setProcessEnvironment(cliEnvironment({{3, reader.devicePath()}}));
    process.start(QStringLiteral("sh"),
                  QStringList{"-c", "exec \"$0\" \"$@\" " + closed, QStringLiteral(QK4710_CLI)} +
                      args);
    QVERIFY(process.waitForStarted());
    const CliRun run = finishCli(process);
    QCOMPARE(run.status, status);
    if (!closed.contains(QLatin1String("2>&-")))
        QVERIFY2(run.errText().contains(
                     QStringLiteral("qk4710: standard output could not be written: ") +
                     QString::fromLocal8Bit(std::strerror(EBADF))),
                 run.err);
    if (args.contains(made)) {
        QFile f(made);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), Settings);
    } else if (args.first() == u"write") {
        QCOMPARE(reader.receivedBytes(), Request.repeated(2) + command() + Request);
        QCOMPARE(reader.baud(), 19200);
    } else if (args.first() == u"find") {
        QCOMPARE(reader.identifyCount(), 2); // asked twice, the same answer
    }
    QVERIFY(!lockFileLeft(reader.devicePath()));
}

// Depends on SetFile::write keeping the old file when the new one cannot be written whole.
void tst_CliOutput::makeOnAFullDisk()
{
    SmallDisk disk;
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.why()));
    const QString path = disk.filePath(QStringLiteral("door.set"));
    QCOMPARE(runCli({"make", "--prefix", "OLD", "-o", path}).status, 0);
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();
    QVERIFY(before.startsWith("1b 1d 00 10 1d "));

    QVERIFY(disk.fill()); // every block taken
    const CliRun run = runCli({"make", "--prefix", "NEW", "-o", path});
    QCOMPARE(run.status, 3);
    QVERIFY2(run.errText().contains(QStringLiteral("\"%1\" could not be written").arg(path)) &&
                 run.errText().contains(QLatin1String("the disk is full")),
             run.err);
    QVERIFY2(!run.errText().contains(QLatin1String("wrote")), run.err);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), before);
}

QTEST_GUILESS_MAIN(tst_CliOutput)
#include "tst_clioutput.moc"
