/*
 * Checks the command-line program from outside: a test creates pseudo-terminal readers, maps COM
 * numbers to their paths, runs the program as a child process, then compares its exit status,
 * output and the bytes the reader heard. Short commands go through runCli, which hands back a
 * finished run. Tests that must act while the program works use startCli, wait for a sign of life
 * on standard error or on the reader, act, and then collect the run with finishCli. The tests
 * share one temporary directory, where setFile rewrites the same settings file. Expected search
 * positions follow one order: the ports at one rate, then the ports at the next rate.
 */
#include "CliProcess.h"
#include "VirtualReader.h"
#include "reader/ReceiveDecoder.h"
#include "serial/PortAccess.h"
#include "support/ComPorts.h"
#include "support/GroupFile.h"
#include "support/ReachableCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Behaviour = VirtualReader::Behaviour;
using Rates = QMap<int, qint32>; // COM number -> a reader's rate

// The subcommands that talk to readers, run as a process against virtual readers on ptys.
class tst_CliReaders : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order they are declared and calls a slot named with _data
    // first to fill the rows of its partner. Renaming one of a pair without the other leaves
    // QFETCH with no data to fetch.
    void ports();
    void portsNotSerial_data();
    void portsNotSerial();
    void find_data();
    void find();
    void findFirstInOrder_data();
    void findFirstInOrder();
    void findAtOnce();
    void failureNamesPortsAndRates_data();
    void failureNamesPortsAndRates();
    void findBusy();
    void denied_data();
    void denied();
    void write_data();
    void write();
    void writeQuiet_data();
    void writeQuiet();
    void writeFromStandardInput();
    void writeOrder_data();
    void writeOrder();
    void monitor_data();
    void monitor();
    void monitorExpect();
    void monitorVanished();
    void interrupted_data();
    void interrupted();

private:
    QString setFile(const QByteArray &line);

    MappedPorts m_ports;
    // Lives as long as the test object, so names in it are shared between tests. The name
    // "unplugged" is used for a device that must not exist, so no test may create it.
    QTemporaryDir m_dir;
};

namespace {

// 19200, no lock, <CR>+<LF>, form 0, 16 characters, prefix "AB", postfix "/", on-remove "-".
const QByteArray Settings = "1b 1d 00 10 1d 06 00 00 00 10 02 41 42 ff ff ff ff ff 01 2F ff ff "
                            "ff ff ff ff 01 2D ff ff ff ff ff ff ";

// Output that is not a JSON object gives an empty object, so a bad run shows up as missing keys in
// the caller's comparison. The array printed by "ports --json" does not fit here, and those tests
// parse it themselves.
QJsonObject jsonOf(const CliRun &run)
{
    return QJsonDocument::fromJson(run.out).object();
}

// The one result of a run on one port (or of the search over COM1..COM4).
QJsonObject resultOf(const CliRun &run)
{
    // An empty object stands for none or several results, so a run that reports a port twice fails
    // the caller's checks instead of passing on its first entry.
    const QJsonArray results = jsonOf(run).value("results").toArray();
    return results.size() == 1 ? results.first().toObject() : QJsonObject();
}

} // namespace

// Writes one settings line to a fixed name, replacing what an earlier call left there. The file is
// closed when f goes out of scope, so its content is complete before the path reaches the child
// process.
QString tst_CliReaders::setFile(const QByteArray &line)
{
    const QString path = m_dir.filePath(QStringLiteral("reader.set"));
    QFile f(path);
    // A failed write returns -1. The helper cannot use QVERIFY, which returns without a value, so
    // it ends the whole test program with qFatal.
    if (!f.open(QIODevice::WriteOnly) || f.write(line + "\r\n") < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Sets up one port in each of the states free, absent and busy, plus a free one reached through a
// symbolic link. COM2 is left out of the map on purpose and must be listed as an absent device.
void tst_CliReaders::ports()
{
    VirtualReader free;
    VirtualReader held;
    VirtualReader linked;
    const QString link = m_dir.filePath(QStringLiteral("com4"));
    // The listing must show the link's own path for COM4, not the pseudo-terminal it leads to,
    // which is why the expected devices below hold link and not linked.devicePath().
    QVERIFY(QFile::link(linked.devicePath(), link));
    QSerialPort holder; // another program holds COM3
    holder.setPortName(held.devicePath());
    QVERIFY(holder.open(QIODevice::ReadWrite));

    const CliRun run =
        runCli({"ports", "--json"}, {{1, free.devicePath()}, {3, held.devicePath()}, {4, link}});
    QCOMPARE(run.status, 0);
    const QJsonArray rows = QJsonDocument::fromJson(run.out).array();
    // Rows beyond the fourth are whatever other ports the machine running the test has, so their
    // number is open and the loop further down checks just that they carry no COM number.
    QVERIFY(rows.size() >= 4);
    const QStringList keys = {"com", "description", "device", "pid", "serial", "state", "vid"};
    const QStringList states = {"free", "absent", "busy", "free"};
    const QStringList devices = {free.devicePath(), "/nonexistent/ttyQK2", held.devicePath(), link};
    for (int n = 0; n < 4; ++n) {
        const QJsonObject row = rows[n].toObject();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical and says
        // nothing about the order in which the program prints them.
        QCOMPARE(row.keys(), keys);
        QCOMPARE(row.value("com").toString(), QStringLiteral("COM%1").arg(n + 1));
        QCOMPARE(row.value("device").toString(), devices[n]);
        QCOMPARE(row.value("state").toString(), states[n]);
    }
    for (qsizetype n = 4; n < rows.size(); ++n)
        QVERIFY(rows[n].toObject().value("com").isNull());
    // Listing opened nothing: the readers heard no byte and saw no line speed.
    QCOMPARE(free.received().size(), 0);
    QCOMPARE(linked.received().size(), 0);

    // The table for people names the process that holds the port. The holder was opened by this
    // test, so the expected process number is the test's own.
    const CliRun words = runCli({"ports"}, {{3, held.devicePath()}});
    QCOMPARE(words.status, 0);
    QVERIFY2(QRegularExpression(QStringLiteral("COM3 +%1 +busy +held by process %2")
                                    .arg(QRegularExpression::escape(held.devicePath()))
                                    .arg(QCoreApplication::applicationPid()))
                 .match(words.outText())
                 .hasMatch(),
             words.out);
}

void tst_CliReaders::portsNotSerial_data()
{
    QTest::addColumn<QString>("kind"); // what COM1 is mapped to
    QTest::newRow("/dev/zero") << "/dev/zero";
    QTest::newRow("/dev/null") << "/dev/null";
    QTest::newRow("a regular file") << "file";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to /dev/null") << "link";
}

// What is no serial device is no free port: ports says what find finds, without opening it.
void tst_CliReaders::portsNotSerial()
{
    QFETCH(QString, kind);
    QString device = kind;
    // A row name starting with a slash is used as the device itself. Other kinds are created in
    // the temporary directory first.
    if (!kind.startsWith(u'/')) {
        device = m_dir.filePath(QStringLiteral("not-serial-") + kind);
        const QByteArray name = QFile::encodeName(device);
        if (kind == u"file") {
            QFile f(device);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkpath(device));
        } else if (kind == u"fifo") {
            // A plain open of a FIFO for reading waits until something opens it for writing, so
            // this row would stall a listing that opened its ports that way. The existence test
            // keeps mkfifo from failing on a name that is already there.
            QVERIFY(QFile::exists(device) || ::mkfifo(name.constData(), 0600) == 0);
        } else {
            QVERIFY(QFile::exists(device) || QFile::link(QStringLiteral("/dev/null"), device));
        }
    }
    const QMap<int, QString> com = {{1, device}};
    const CliRun json = runCli({"ports", "--json"}, com, {}, 5000);
    QCOMPARE(json.status, 0);
    const QJsonObject row = QJsonDocument::fromJson(json.out).array().at(0).toObject();
    QCOMPARE(row.value("device").toString(), device);
    QCOMPARE(row.value("state").toString(), QStringLiteral("not-serial"));
    const CliRun words = runCli({"ports"}, com, {}, 5000);
    QCOMPARE(words.status, 0);
    const QString line = words.outText().split(u'\n').value(1);
    QVERIFY2(QRegularExpression(QStringLiteral("^COM1 +%1 +not-serial +not a serial device$")
                                    .arg(QRegularExpression::escape(device)))
                 .match(line)
                 .hasMatch(),
             qPrintable(line));

    const CliRun find = runCli({"find", "--port", "com1", "--baud", "9600"}, com, {}, 5000);
    QCOMPARE(find.status, 5);
    QVERIFY2(find.errText().contains(device + QStringLiteral(" is not a serial device")), find.err);
}

// The attempt numbers come from four ports per rate. COM3 at 1200 is 4 ports at 9600 plus 3 at
// 1200, which makes 7. With one port given, the second rate tried is attempt 2, and with one rate
// given and nothing found, the four ports make 4.
void tst_CliReaders::find_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("com");     // where the reader is
    QTest::addColumn<qint32>("baud"); // its rate
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("attempts");

    QTest::newRow("COM3 at 1200, the seventh attempt")
        << QStringList() << 3 << 1200 << false << 0 << 7;
    QTest::newRow("COM1 at 9600, the first") << QStringList() << 1 << 9600 << false << 0 << 1;
    QTest::newRow("port and rate given")
        << QStringList{"--port", "COM2", "--baud", "300"} << 2 << 300 << false << 0 << 1;
    // The rates are given as 300 then 38400, yet the reader at 300 is found on attempt 2: the
    // program sorts the given rates into its own search order, in which 38400 comes before 300.
    QTest::newRow("rates given, in search order")
        << QStringList{"--port", "com4", "--baud", "300", "--baud", "38400"} << 4 << 300 << false
        << 0 << 2;
    QTest::newRow("silent") << QStringList{"--port", "com1", "--baud", "9600", "--baud", "1200"}
                            << 1 << 9600 << true << 1 << 2;
    QTest::newRow("not at the given rate")
        << QStringList{"--baud", "9600"} << 2 << 19200 << false << 1 << 4;
}

// Runs the same search twice, first as JSON and then as words, and expects the same status from
// both. The counts taken from the reader are compared before the second run, which would add its
// own requests to them.
void tst_CliReaders::find()
{
    QFETCH(QStringList, args);
    QFETCH(int, com);
    QFETCH(qint32, baud);
    QFETCH(bool, silent);
    QFETCH(int, status);
    QFETCH(int, attempts);

    VirtualReader reader(baud);
    if (silent)
        reader.setBehaviour(Behaviour::Silent);
    const CliRun run = runCli(QStringList{"find", "--json"} + args, {{com, reader.devicePath()}});
    QCOMPARE(run.status, status);
    const QJsonObject o = jsonOf(run);
    QCOMPARE(o.keys(), (QStringList{"elapsed_ms", "found", "results"}));
    const QJsonObject result = resultOf(run);
    QCOMPARE(result.value("search_attempts").toInt(), attempts);
    QCOMPARE(result.value("status").toString(), status == 0 ? "found" : "not-found");
    QVERIFY(o.value("elapsed_ms").toInt() >= 0);
    const QJsonArray found = o.value("found").toArray();
    // The list "found" is empty when nothing answered, while "results" still holds one entry with
    // the status and the number of attempts.
    QCOMPARE(found.size(), status == 0 ? 1 : 0);
    if (status == 0) {
        const QJsonObject r = found[0].toObject();
        QCOMPARE(r.value("port").toString(), QStringLiteral("COM%1").arg(com));
        QCOMPARE(r.value("device").toString(), reader.devicePath());
        QCOMPARE(r.value("baud").toInt(), baud);
        QCOMPARE(r.value("answer").toString(), QStringLiteral("QK4710 V1.3"));
        QCOMPARE(reader.identifyCount(), 2); // asked twice, the same answer
    }
    // Standard error is a pipe here, so the progress text with its attempt numbers must not appear
    // in it.
    QVERIFY2(!run.errText().contains(QLatin1String("attempt")), run.err); // no terminal
    QVERIFY(!lockFileLeft(reader.devicePath()));

    // The reader still has the rate it started with, because find sends identification requests
    // and no settings, so this second search ends the same way as the first.
    const CliRun words = runCli(QStringList{"find"} + args, {{com, reader.devicePath()}});
    QCOMPARE(words.status, status);
    if (status == 0)
        QCOMPARE(words.outText(), QStringLiteral("%1  COM%2  %3  found  \"QK4710 V1.3\"\n")
                                      .arg(reader.devicePath())
                                      .arg(com)
                                      .arg(baud));
    else
        QVERIFY2(words.errText().startsWith(QLatin1String("qk4710: no QK-4710 answered")),
                 words.err);
}

// The place in the order is the rate's index times four plus the COM number: 9600 is index 0, so
// COM4 is 4, and 1200 is index 1, so COM3 is 4 + 3 = 7. A lower COM number wins only at the same
// rate.
void tst_CliReaders::findFirstInOrder_data()
{
    QTest::addColumn<Rates>("readers");
    QTest::addColumn<int>("com");      // the one the utility finds first
    QTest::addColumn<int>("attempts"); // its place in the utility's order
    QTest::newRow("9600 on COM4 before 1200 on COM2") << Rates{{2, 1200}, {4, 9600}} << 4 << 4;
    QTest::newRow("1200 on COM3 before 19200 on COM1") << Rates{{1, 19200}, {3, 1200}} << 3 << 7;
    QTest::newRow("COM1 before COM4 at the same rate") << Rates{{1, 9600}, {4, 9600}} << 1 << 1;
}

// Every port searched at once, and the reader the utility would have found first is the one.
void tst_CliReaders::findFirstInOrder()
{
    QFETCH(Rates, readers);
    QFETCH(int, com);
    QFETCH(int, attempts);
    // The readers must outlive the run, so the vector owns them until the test ends. Holding them
    // by pointer also lets the vector grow without moving a reader.
    std::vector<std::unique_ptr<VirtualReader>> on;
    QMap<int, QString> mapped;
    for (auto it = readers.cbegin(); it != readers.cend(); ++it) {
        on.push_back(std::make_unique<VirtualReader>(it.value()));
        mapped.insert(it.key(), on.back()->devicePath());
    }
    const CliRun run = runCli({"find", "--json"}, mapped);
    QCOMPARE(run.status, 0);
    const QJsonObject r = resultOf(run);
    QCOMPARE(r.value("port").toString(), QStringLiteral("COM%1").arg(com));
    QCOMPARE(r.value("baud").toInt(), readers.value(com));
    QCOMPARE(r.value("search_attempts").toInt(), attempts);
    // Two readers are present, but the search must report the earlier one and leave the other out
    // of the list.
    QCOMPARE(jsonOf(run).value("found").toArray().size(), 1);
}

void tst_CliReaders::findAtOnce()
{
    // Silent on COM1 and COM3, a reader at 19200 on COM2: COM1 and COM3 are searched while
    // COM1's first attempt waits, and COM2 is told only once COM1 has tried 19200.
    VirtualReader com1, com2(19200), com3;
    com1.setBehaviour(Behaviour::Silent);
    com3.setBehaviour(Behaviour::Silent);
    QProcess process;
    startCli(process, {"find", "--json"},
             {{1, com1.devicePath()}, {2, com2.devicePath()}, {3, com3.devicePath()}});
    // Three bytes are one identification request, so from here on COM1's first attempt is waiting
    // for an answer that will not come.
    QVERIFY(com1.waitForReceived(3, 10000));
    QElapsedTimer clock;
    clock.start();
    bool together = false;
    // The window of 700 ms is shorter than the 800 ms that one unanswered attempt lasts, so both
    // speeds seen as 9600 in one pass mean that the two ports were open during the same attempt. A
    // search going port by port would leave COM3 untouched until later.
    while (!together && clock.elapsed() < 700) {
        together = com1.lineSpeed() == 9600 && com3.lineSpeed() == 9600;
        QThread::msleep(2);
    }
    // The run is collected before the outcome of the loop is checked, so a failure there does not
    // return while the program is still working.
    const CliRun run = finishCli(process);
    QVERIFY2(together, "COM3 was not searched while COM1 waited for its answer");
    QCOMPARE(run.status, 0);
    const QJsonObject r = resultOf(run);
    QCOMPARE(r.value("port").toString(), QStringLiteral("COM2"));
    QCOMPARE(r.value("baud").toInt(), 19200);
    // Four attempts at 9600, four at 1200, then COM1 at 19200 as the ninth and COM2 as the tenth.
    // The number follows the sequential order even though the ports are searched side by side.
    QCOMPARE(r.value("search_attempts").toInt(), 10);
    QCOMPARE(com1.receivedBytes(), Request.repeated(3)); // 9600, 1200, 19200, then no more
    // COM1 comes before COM2 in the order and has to time out at 9600, 1200 and 19200 before COM2
    // can be declared the first, so the run takes at least 3 * 800 = 2400 ms.
    QVERIFY(jsonOf(run).value("elapsed_ms").toInt() >= 3 * 800);
    QCOMPARE(com2.identifyCount(), 2);
}

void tst_CliReaders::failureNamesPortsAndRates_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("named"); // in the error, DEVICE for the reader's path
    QTest::newRow("find over COM1..COM4")
        << QStringList{"find", "--baud", "9600", "--baud", "1200"}
        << QStringList{"COM1 DEVICE: no answer at 9600, 1200 baud",
                       "COM2 /nonexistent/ttyQK2: /nonexistent/ttyQK2 does not exist",
                       "COM4 /nonexistent/ttyQK4"};
    // The rates are given as 300 and 2400 but named as 2400, 300, since the message lists them in
    // the order in which they were tried.
    QTest::newRow("write to one port")
        << QStringList{"write", "FILE", "--port", "com1", "--baud", "300", "--baud", "2400"}
        << QStringList{"qk4710: DEVICE: not-found: no answer at 2400, 300 baud"};
}

void tst_CliReaders::failureNamesPortsAndRates()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, named);
    VirtualReader reader;
    reader.setBehaviour(Behaviour::Silent);
    // Puts the real path in place of the word FILE, which the data rows cannot know. The row for
    // find has no such word and passes through unchanged.
    args.replaceInStrings(QStringLiteral("FILE"), setFile(Settings));
    const CliRun run = runCli(args, {{1, reader.devicePath()}});
    QCOMPARE(run.status, 1);
    for (QString text : std::as_const(named)) {
        text.replace(QStringLiteral("DEVICE"), reader.devicePath());
        QVERIFY2(run.errText().contains(text), run.err);
    }
}

void tst_CliReaders::findBusy()
{
    VirtualReader reader;
    QSerialPort holder;
    holder.setPortName(reader.devicePath());
    QVERIFY(holder.open(QIODevice::ReadWrite));
    // The port is given by its path with an empty COM map, so the message names the device alone.
    // The status is 5, a port error, and not 1, which stands for a search that got no answer.
    const CliRun run = runCli({"find", "--port", reader.devicePath()}, {});
    QCOMPARE(run.status, 5);
    // The holder, as the lock names it: this test's process.
    QCOMPARE(run.errText(),
             QStringLiteral("qk4710: no QK-4710 answered (%1 is in use by another "
                            "program: held by process %2 (%3))\n")
                 .arg(reader.devicePath())
                 .arg(QCoreApplication::applicationPid())
                 .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    // A port held by another program must not receive a request, since the bytes would disturb
    // whatever that program is doing with the reader.
    QCOMPARE(reader.identifyCount(), 0);
}

void tst_CliReaders::denied_data()
{
    // Whether the group file lists the user already (added after logging in: the process,
    // started with its groups cleared, lacks the group either way).
    QTest::addColumn<bool>("listed");
    QTest::newRow("not a member") << false;
    QTest::newRow("added after login") << true;
}

// Runs find, write and ports as a user who may not open the device and checks that each gives the
// status for it and that the advice fits the user's case. Without root, setpriv, the dialout group
// or, for the listed row, mount namespaces the test is skipped, not failed.
void tst_CliReaders::denied()
{
    QFETCH(bool, listed);
    // A user outside the device's group: run the program as nobody.
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (::geteuid() != 0 || setpriv.isEmpty())
        QSKIP("needs root and setpriv to run the program as another user");
    VirtualReader reader;
    // A group that may read and write the device, as a serial adapter's: joining it is the
    // advice (a pty of root's group gets "ask the administrator").
    const struct group *dialout = ::getgrnam("dialout");
    if (!dialout)
        QSKIP("no group dialout on this machine");
    const QByteArray device = QFile::encodeName(reader.devicePath());
    QCOMPARE(::chown(device.constData(), 0, dialout->gr_gid), 0);
    // Mode 0660 leaves nothing for users other than root and members of the group, which is what
    // makes the open fail for nobody.
    QCOMPARE(::chmod(device.constData(), 0660), 0);
    const QString group = PortAccess::deviceGroup(reader.devicePath());
    const ReachableCopy program(QStringLiteral(QK4710_CLI));
    QVERIFY(!program.path().isEmpty());
    // Clearing the supplementary groups matters as much as changing the user: groups inherited
    // from the test's own process could otherwise still open the device.
    const QStringList asNobody = {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                  program.path()};
    QTemporaryDir dir;
    QString groups;
    if (listed) {
        groups = GroupFile::writeListing(dir.path(), "dialout", "nobody");
        QVERIFY(!groups.isEmpty());
        if (!GroupFile::namespacesWork())
            QSKIP("no mount namespace here (unshare -m) to show the program a group file");
    }
    // Builds the command for one call: setpriv, its options, the program's path, then the
    // arguments. In the listed row the whole command is wrapped once more, so that the program
    // sees the group file that was written above.
    const auto run = [&](const QStringList &args) {
        QProcess process;
        QProcessEnvironment env = cliEnvironment({{1, reader.devicePath()}});
        env.insert(QStringLiteral("QK4710_RECORD"), QStringLiteral("off")); // nobody's home
        process.setProcessEnvironment(env);
        const QStringList command =
            listed ? GroupFile::seenBy(groups, QStringList{setpriv} + asNobody + args)
                   : QStringList{setpriv} + asNobody + args;
        process.start(command.first(), command.mid(1));
        process.write(Settings); // the file from standard input: nobody may not read ours
        // Closes standard input once the buffered settings have been written, so that "write -"
        // reaches the end of its input instead of waiting for more.
        process.closeWriteChannel();
        return finishCli(process);
    };
    const CliRun find = run({"find", "--port", "com1", "--baud", "9600"});
    QCOMPARE(find.status, 5);
    QVERIFY2(find.errText().contains(
                 QStringLiteral("Permission denied for %1").arg(reader.devicePath())) &&
                 find.errText().contains(QStringLiteral("'%1'").arg(group)),
             find.err);
    const QString relogin = QStringLiteral("you were added to '%1' after this session began: log "
                                           "out and in again (or run `newgrp %1`)")
                                .arg(group);
    // The two hints exclude each other: a user already listed is told to log in again, and one not
    // listed is told how to be added. Comparing with the flag checks both presence and absence.
    QVERIFY2(find.errText().contains(relogin) == listed, find.err);
    QVERIFY2(find.errText().contains(QStringLiteral("adduser")) == !listed, find.err);
    const CliRun write = run({"write", "-", "--port", "com1", "--json"});
    QCOMPARE(write.status, 5);
    QCOMPARE(resultOf(write).value("status").toString(), QStringLiteral("serial-error"));
    const CliRun ports = run({"ports", "--json"});
    QCOMPARE(ports.status, 0);
    QCOMPARE(QJsonDocument::fromJson(ports.out).array()[0].toObject().value("state").toString(),
             QStringLiteral("denied"));
    const CliRun table = run({"ports"});
    QCOMPARE(table.status, 0);
    const QString advice = listed ? relogin : QStringLiteral("join the group '%1'").arg(group);
    QVERIFY2(QString::fromUtf8(table.out).contains(advice), table.out.constData());
    // Four runs have been made by now, and none may have got a byte through to the reader.
    QCOMPARE(reader.received().size(), 0);
}

// The word in "fault" selects the setup in write(), and an empty one means a reader that behaves.
// Status 4 means the reader was found but the write is not confirmed, 5 that the port failed, and
// 1 that no reader answered.
void tst_CliReaders::write_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("statusName");
    QTest::addColumn<QString>("message");
    QTest::newRow("ok") << "" << 0 << "ok"
                        << "written and confirmed";
    QTest::newRow("no acknowledgement") << "noack" << 4 << "no-ack"
                                        << "did not acknowledge";
    QTest::newRow("not at the new rate") << "unconfirmed" << 4 << "not-confirmed"
                                         << "does not answer at 19200 baud";
    QTest::newRow("vanished mid-write") << "vanish" << 5 << "serial-error"
                                        << "went away";
    QTest::newRow("held by another program") << "busy" << 5 << "serial-error"
                                             << "in use by another program";
    QTest::newRow("no such device") << "absent" << 5 << "serial-error"
                                    << "does not exist";
    QTest::newRow("no reader") << "silent" << 1 << "not-found"
                               << "no answer at 1200 baud";
}

void tst_CliReaders::writeQuiet_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("status");
    QTest::newRow("written") << true << 0;
    QTest::newRow("no such device") << false << 5;
}

// -q: nothing but errors, each once.
void tst_CliReaders::writeQuiet()
{
    QFETCH(bool, present);
    QFETCH(int, status);
    VirtualReader reader(1200);
    const QString device =
        present ? reader.devicePath() : m_dir.filePath(QStringLiteral("unplugged"));
    const CliRun run =
        runCli({"write", setFile(Settings), "--port", device, "--baud", "1200", "-q"});
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, QByteArray());
    if (present)
        QCOMPARE(run.err, QByteArray());
    else
        QCOMPARE(run.errText().count(u'\n'), 1);
}

// Arranges one fault, writes the settings with JSON output, then checks the report, the error line
// and the exact bytes on the wire. A successful row goes on to a second write that checks the
// output in words.
void tst_CliReaders::write()
{
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(QString, statusName);
    QFETCH(QString, message);

    VirtualReader reader(1200);
    QString device = reader.devicePath();
    QSerialPort holder;
    if (fault == u"noack")
        reader.setBehaviour(Behaviour::NoAck);
    // runCli returns after the program has ended, so faults that must strike during the write need
    // a thread of their own. It holds a reference to reader and has to be joined before reader
    // goes away.
    std::thread unconfirm;
    if (fault == u"vanish") {
        // With acknowledgements turned off, the write cannot finish before the thread makes the
        // device vanish.
        reader.setBehaviour(Behaviour::NoAck);
        // Gone once the settings have come, before any acknowledgement.
        unconfirm = std::thread([&reader] {
            if (reader.waitForReceived(3 + 34, 10000))
                reader.vanish();
        });
    }
    if (fault == u"unconfirmed") {
        // Takes the settings and answers AA, then does not answer at the new rate.
        unconfirm = std::thread([&reader] {
            if (!waitForConfiguration(reader, 3 + 34, 10000))
                return;
            // The program looks for the reader at 19200 after the write. Moving it to 300 leaves
            // the settings acknowledged but the new rate unconfirmed.
            reader.setBaud(300);
        });
    }
    if (fault == u"busy") {
        holder.setPortName(device);
        QVERIFY(holder.open(QIODevice::ReadWrite));
    }
    if (fault == u"absent")
        device = m_dir.filePath(QStringLiteral("unplugged"));
    if (fault == u"silent")
        reader.setBehaviour(Behaviour::Silent);

    const QString file = setFile(Settings);
    const CliRun run = runCli({"write", file, "--port", device, "--baud", "1200", "--json"});
    // Joined before the first comparison, because a failing QCOMPARE returns from the function and
    // destroying a joinable std::thread ends the process through std::terminate.
    if (unconfirm.joinable())
        unconfirm.join();
    QCOMPARE(run.status, status);
    QCOMPARE(jsonOf(run).keys(), (QStringList{"elapsed_ms", "results"}));
    const QJsonObject o = resultOf(run);
    QCOMPARE(o.keys(), (QStringList{"attempts", "device", "elapsed_ms", "from_baud", "message",
                                    "port", "search_attempts", "status", "to_baud"}));
    QCOMPARE(o.value("attempts").toInt(), 1);
    QCOMPARE(o.value("status").toString(), statusName);
    QVERIFY2(o.value("message").toString().contains(message), run.out);
    if (status == 0) {
        QCOMPARE(run.err, QByteArray());
    } else { // one line on standard error says what and why
        QCOMPARE(run.errText(), QStringLiteral("qk4710: %1: %2: %3\n")
                                    .arg(device, statusName, o.value("message").toString()));
    }
    QCOMPARE(o.value("device").toString(), device);
    // The port was given by path and no COM number is mapped, so there is none to report.
    QVERIFY(o.value("port").isNull());
    // Tells whether the search found the reader before the fault struck. Only then are the two
    // rates known, and in the other rows both are reported as 0.
    const bool reached = status != 1 && fault != u"busy" && fault != u"absent";
    QCOMPARE(o.value("from_baud").toInt(), reached ? 1200 : 0);
    QCOMPARE(o.value("to_baud").toInt(), reached ? 19200 : 0);
    // In the busy row the lock belongs to holder, which is still open, and in the other two the
    // device path does not exist at this point.
    if (fault != u"absent" && fault != u"vanish" && fault != u"busy")
        QVERIFY(!lockFileLeft(device));

    // Nothing is written before the reader answered; then exactly the 34 bytes.
    const QByteArray request("\x1b\x00\x0d", 3);
    if (reached && fault != u"vanish") {
        // And the identification at the new rate, also without an acknowledgement (then asked
        // again there while a late AA could come).
        const QByteArray wire = reader.receivedBytes();
        // The expected wire is two identification requests of 3 bytes at the old rate, the command
        // of 34 bytes, and one request at the new rate: 6 + 34 + 3 = 43 bytes.
        const QByteArray written = request.repeated(2) + commandOf(Settings) + request;
        // The number of repeated requests depends on timing, so the rest must be a whole number of
        // them. Integer division makes a fragment fail: 4 extra bytes give 4 / 3 = 1 request, and
        // 3 bytes do not equal 4.
        if (fault == u"noack")
            QVERIFY2(wire.startsWith(written) &&
                         wire.mid(written.size()) ==
                             request.repeated((wire.size() - written.size()) / request.size()),
                     wire.toHex(' '));
        else
            QCOMPARE(wire, written);
    } else if (fault == u"silent") {
        // One rate was given and nothing answered, so there is one request and no settings on the
        // wire.
        QCOMPARE(reader.receivedBytes(), request);
    } else if (fault == u"busy") {
        QCOMPARE(reader.receivedBytes(), QByteArray());
    }

    if (status == 0) {
        // The first write left the reader at 19200. It is put back to 1200 so that the second run,
        // which tries no other rate, can find it and report the same change.
        reader.clearReceived();
        reader.setBaud(1200);
        const CliRun words =
            runCli({"write", file, "--port", "com2", "--baud", "1200"}, {{2, device}});
        QCOMPARE(words.status, 0);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^%1  COM2  1200 -> 19200  ok  \\d+\\.\\d\\d s\n$")
                                   .arg(QRegularExpression::escape(device)))
                .match(words.outText())
                .hasMatch(),
            words.out);
    }
}

void tst_CliReaders::writeFromStandardInput()
{
    VirtualReader reader(2400);
    // Neither port nor rate is given, so the reader is found on the last of the four ports by the
    // full search. The dash takes the settings from standard input, passed here as the third
    // argument.
    const CliRun run = runCli({"write", "-", "--json"}, {{4, reader.devicePath()}}, Settings);
    QCOMPARE(run.status, 0);
    const QJsonObject o = resultOf(run);
    QCOMPARE(o.value("port").toString(), QStringLiteral("COM4"));
    QCOMPARE(o.value("from_baud").toInt(), 2400);
    QCOMPARE(o.value("to_baud").toInt(), 19200);
    QCOMPARE(reader.lastConfiguration(), commandOf(Settings));
    QCOMPARE(reader.baud(), 19200);
}

// The rates are tried as 9600, then 19200 from the file, then 1200 and on to 300 in tenth place. A
// reader at 19200 therefore hears two requests, the one at 9600 and the one it answers.
void tst_CliReaders::writeOrder_data()
{
    QTest::addColumn<qint32>("baud");  // the reader's; the file gives 19200
    QTest::addColumn<int>("requests"); // identification requests it hears before the command
    QTest::newRow("new: 9600") << qint32(9600) << 1;
    QTest::newRow("written before with this file") << qint32(19200) << 2;
    QTest::newRow("1200: after the file's rate") << qint32(1200) << 3;
    QTest::newRow("300: the last") << qint32(300) << 10;
}

// Write looks at 9600, then at the file's rate, then at the rest in the utility's order.
void tst_CliReaders::writeOrder()
{
    QFETCH(qint32, baud);
    QFETCH(int, requests);
    VirtualReader reader(baud);
    const CliRun run = runCli({"write", setFile(Settings), "--json"}, {{1, reader.devicePath()}});
    QCOMPARE(run.status, 0);
    QCOMPARE(reader.receivedBytes(),
             Request.repeated(requests + 1) + commandOf(Settings) + Request);
    QCOMPARE(resultOf(run).value("from_baud").toInt(), baud);
}

void tst_CliReaders::monitor_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("out");
    QTest::newRow("text") << QStringList() << QByteArray("AB12\r\nCD\r\n") << "AB12\nCD\n";
    // The bytes b0 a1 form one double-byte character, and ff ff, which form none, come out as a
    // single replacement character.
    QTest::newRow("double-byte") << QStringList() << QByteArray("\xb0\xa1x\xff\xff\r\nok\r\n")
                                 << QString::fromUtf8("\u554ax\ufffd\nok\n");
    // Bytes below 10 hex are printed without a leading zero, so the carriage return and line feed
    // that end a read appear as "D A" with a space after each.
    QTest::newRow("hex") << QStringList{"--hex"} << QByteArray("0\r\n\x1b\r\n")
                         << "30 D A \n1B D A \n";
    // A tab ends a read just as a line ending does, so these bytes make two reads. The expected
    // text is empty because the times vary, and monitor() matches a pattern for this row.
    QTest::newRow("timestamps") << QStringList{"--timestamps"} << QByteArray("7\t8\t") << "";
}

void tst_CliReaders::monitor()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, sent);
    QFETCH(QString, out);
    VirtualReader reader(4800);
    QProcess process;
    startCli(process,
             QStringList{"monitor", "--count", "2", "--port", "com1", "--baud", "4800"} + args,
             {{1, reader.devicePath()}});
    QByteArray err;
    // Bytes sent before the program has opened the port could be lost, so sending waits for its
    // announcement. What was read from standard error meanwhile is kept in err and joined with the
    // rest at the end.
    QVERIFY(waitForErr(process, QStringLiteral("monitoring"), err));
    reader.send(sent);
    // The program ends by itself after two reads because of "--count 2", so a read that was split
    // or merged would also show in how the run ends.
    CliRun run = finishCli(process, 10000);
    QCOMPARE(run.status, 0);
    if (args.contains(QStringLiteral("--timestamps"))) {
        const QRegularExpression line(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d 7\n"
                                                     "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d 8\n$"));
        QVERIFY2(line.match(run.outText()).hasMatch(), run.out);
    } else {
        QCOMPARE(run.outText(), out);
    }
    QVERIFY2((err + run.err).contains("2 reads, 0 mismatches"), err + run.err);
    QVERIFY(!lockFileLeft(reader.devicePath()));
}

void tst_CliReaders::monitorExpect()
{
    // Configure the reader with the file, then check what it sends against the same file.
    VirtualReader reader(9600);
    const QString file = setFile(Settings);
    // Besides configuring the reader, this moves it from 9600 to the file's 19200, and the monitor
    // started next gets no rate and has to find it there.
    QCOMPARE(runCli({"write", file, "--port", reader.devicePath()}).status, 0);

    QProcess process;
    startCli(process, {"monitor", "--json", "--expect", file, "--count", "3"},
             {{2, reader.devicePath()}});
    QByteArray err;
    QVERIFY(waitForErr(process, QStringLiteral("monitoring"), err));
    reader.sendToken();
    // Keeps the token and the removal apart in time, as they would be with a real reader, so that
    // they are counted as two of the three reads.
    QTest::qWait(50);
    reader.sendRemoval();
    QTest::qWait(300); // the removal ends when the line is quiet
    // A read with the wrong prefix and no postfix, so that one line has to name both faults.
    reader.send("XY0123\r\n");
    const CliRun run = finishCli(process, 10000);
    // One mismatch in three reads is enough for status 4, while the removal is recognised and does
    // not count as a mismatch.
    QCOMPARE(run.status, 4);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    const QByteArray token = reader.tokenBytes();
    QVERIFY(token.startsWith("AB") && token.endsWith("/\r\n"));
    // The reader decides which token it sends, so the expected hex text is made from its bytes
    // with the decoder instead of being written out here.
    ReceiveDecoder hex;
    QString tokenHex;
    hex.decode(token, true, tokenHex);
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(first.keys(), (QStringList{"check", "device", "hex", "port", "text", "time"}));
    QCOMPARE(first.value("port").toString(), QStringLiteral("COM2"));
    QCOMPARE(first.value("text").toString(), QString::fromLatin1(token));
    QCOMPARE(first.value("hex").toString(), tokenHex);
    QCOMPARE(first.value("check").toString(), QStringLiteral("ok"));
    QCOMPARE(QJsonDocument::fromJson(lines[1]).object().value("check").toString(),
             QStringLiteral("removal"));
    QVERIFY(QJsonDocument::fromJson(lines[2]).object().value("check").toString().startsWith(
        QLatin1String("mismatch: prefix is not \"AB\", postfix is not \"/\"")));
    QVERIFY2((err + run.err).contains("3 reads, 1 mismatch\n"), err + run.err);
}

void tst_CliReaders::monitorVanished()
{
    VirtualReader reader;
    QProcess process;
    startCli(process, {"monitor", "--port", reader.devicePath(), "--baud", "9600"});
    QByteArray err;
    QVERIFY(waitForErr(process, QStringLiteral("monitoring"), err));
    // No count was given, so the monitor would go on waiting. The loss of the device has to end
    // it, with the status for a port error.
    reader.vanish();
    const CliRun run = finishCli(process, 10000);
    QCOMPARE(run.status, 5);
    QVERIFY2((err + run.err).contains("the reader is gone"), err + run.err);
}

// Stopping a monitor by signal is its normal end and gives 0. A find or write that is cut short
// gives 128 plus the signal number, so SIGINT, which is 2, gives 130. The -v option makes these
// two show the request bytes, which proves that the port is open.
void tst_CliReaders::interrupted_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("running"); // on standard error once the port is open
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("status");
    QTest::newRow("monitor, Ctrl+C") << QStringList{"monitor", "--port", "com1", "--baud", "9600"}
                                     << "monitoring" << SIGINT << 0;
    QTest::newRow("monitor, SIGTERM") << QStringList{"monitor", "--port", "com1", "--baud", "9600"}
                                      << "monitoring" << SIGTERM << 0;
    QTest::newRow("find, Ctrl+C") << QStringList{"find", "-v", "--port", "com1"} << "1B 00 0D"
                                  << SIGINT << 130;
    QTest::newRow("write, SIGTERM")
        << QStringList{"write", "FILE", "-v"} << "1B 00 0D" << SIGTERM << 128 + SIGTERM;
    QTest::newRow("find, SIGHUP") << QStringList{"find", "-v", "--port", "com1"} << "1B 00 0D"
                                  << SIGHUP << 128 + SIGHUP;
}

void tst_CliReaders::interrupted()
{
    QFETCH(QStringList, args);
    QFETCH(QString, running);
    QFETCH(int, signal);
    QFETCH(int, status);
    VirtualReader reader;
    // A silent reader keeps find and write searching, so the signal arrives while they are still
    // at work.
    reader.setBehaviour(Behaviour::Silent);
    args.replaceInStrings(QStringLiteral("FILE"), setFile(Settings));
    QProcess process;
    startCli(process, args, {{1, reader.devicePath()}});
    QByteArray err;
    QVERIFY(waitForErr(process, running, err));
    // Seeing the lock here gives the check after the run its meaning: the same question must be
    // answered yes before the signal and no after it.
    QVERIFY(lockFileLeft(reader.devicePath())); // it holds the port now
    QVERIFY(signalCli(process, signal));
    const CliRun run = finishCli(process, 5000);
    QCOMPARE(run.status, status);
    QVERIFY(!lockFileLeft(reader.devicePath()));
    QCOMPARE(reader.lineSpeed(), 0); // closed
}

QTEST_GUILESS_MAIN(tst_CliReaders)
#include "tst_clireaders.moc"
