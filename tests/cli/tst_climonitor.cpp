/*
 * Runs the monitor command as a child process against virtual readers and checks its standard
 * output, standard error and exit status. Apart from the link loop, each test starts the command
 * with startCli, follows standard error until the ports that can be monitored are reported, lets
 * the readers send or vanish, and then collects the rest with finishCli. That order matters,
 * because a read sent before monitoring starts could be lost. What was read from standard error on
 * the way is kept in err, so checks on messages join it with run.err.
 */
#include "CliProcess.h"
#include "VirtualReader.h"
#include "support/ComPorts.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

using Behaviour = VirtualReader::Behaviour;

// qk4710 monitor as a user runs it: many ports, floods, vanishing readers, its exit status.
class tst_CliMonitor : public QObject
{
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void severalPorts_data();
    void severalPorts();
    void status_data();
    void status();
    void reconnect_data();
    void reconnect();
    void portIsALinkLoop();

private:
    // Each call writes the same path in m_dir again, and the file is closed on return, before a
    // child process is given its name.
    QString setFile();

    MappedPorts m_ports;
    QTemporaryDir m_dir;
};

namespace {

// 9600, <CR>+<LF>, prefix "AB", no postfix, no on-remove.
const QByteArray Settings = "1b 1d 00 10 1d 00 00 00 00 10 02 41 42 ff ff ff ff ff 00 ff ff "
                            "ff ff ff ff ff 00 ff ff ff ff ff ff ff ";

// The longest read: a stream that neither delimits nor pauses is cut there.
constexpr int ReadFramerMax = 4096;

// The cast gives QCOMPARE an int on both sides when the result is compared with a literal count.
int count(const QByteArray &text, const char *what)
{
    return int(text.count(what));
}

// Until standard error holds text n times.
bool waitForErrCount(QProcess &process, const char *text, int n, QByteArray &seen)
{
    // waitForReadyRead and bytesAvailable look at the current read channel, so it has to be
    // standard error here.
    process.setReadChannel(QProcess::StandardError);
    // Counting starts with what the caller has already gathered and covers the whole text again
    // each time, so a message split between two chunks is still found. With n at 0 this returns at
    // once. The 10 s apply to each wait for more output, not to the whole loop.
    while (count(seen, text) < n) {
        if (!process.waitForReadyRead(10000))
            return false;
        seen += process.readAllStandardError();
    }
    return true;
}

} // namespace

QString tst_CliMonitor::setFile()
{
    const QString path = m_dir.filePath(QStringLiteral("expect.set"));
    QFile f(path);
    // QVERIFY leaves a function by a plain return, which one that returns a QString cannot do, so
    // a failure here ends the whole test program.
    if (!f.open(QIODevice::WriteOnly) || f.write(Settings + "\r\n") < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void tst_CliMonitor::reads_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("flood"); // sent again and again, without a pause, until the end
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("out");
    const QByteArray block(ReadFramerMax, 'A');
    // Three reads of 4096 bytes are 12288 bytes, so the 1000 byte block has to arrive at least 13
    // times; the cuts fall inside blocks, not at their ends.
    QTest::newRow("flood without delimiter")
        << QByteArray(1000, 'A') << true << 3 << block + '\n' + block + '\n' + block + '\n';
    QTest::newRow("count cuts within one chunk")
        << QByteArray("1\r\n2\r\n3\r\n4\r\n") << false << 2 << QByteArray("1\n2\n");
    // 4106 bytes come out as two reads: the first 4096, cut at the limit, then the other 10, ended
    // by CR LF.
    QTest::newRow("a read longer than the limit")
        << QByteArray(ReadFramerMax + 10, 'B') + "\r\n"
        << false << 2 << QByteArray(ReadFramerMax, 'B') + '\n' + QByteArray(10, 'B') + '\n';
    QTest::newRow("control characters escaped") << QByteArray("\x1b[2J\x07x\\y\x7f\r\n") << false
                                                << 1 << QByteArray("\\e[2J\\x07x\\\\y\\x7F\n");
}

void tst_CliMonitor::reads()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, flood);
    QFETCH(int, count);
    QFETCH(QByteArray, out);
    VirtualReader reader(9600);
    QProcess process;
    startCli(process,
             {"monitor", "--port", "com1", "--baud", "9600", "--count", QString::number(count)},
             {{1, reader.devicePath()}});
    QByteArray err;
    QVERIFY(waitForErr(process, QStringLiteral("monitoring"), err));
    std::atomic<bool> done = false;
    // finishCli blocks this thread, so a flood has to come from another. The do loop sends once
    // even without a flood.
    std::thread again([&] {
        do {
            reader.send(sent);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (flood && !done);
    });
    const CliRun run = finishCli(process, 15000);
    // This must come before the join, as a flooding thread ends only when it sees the flag.
    done = true;
    again.join();
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, out);
    // The local count, the row's number of reads, hides the helper function of that name here.
    QVERIFY2((err + run.err).contains(QByteArray::number(count) + " read"), err + run.err);
}

void tst_CliMonitor::severalPorts_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("at one rate, opened as they are") << QStringList{"--baud", "9600"};
    QTest::newRow("searched, each on its own") << QStringList{"--baud", "9600", "--baud", "4800"};
    QTest::newRow("json") << QStringList{"--baud", "9600", "--json"};
}

void tst_CliMonitor::severalPorts()
{
    QFETCH(QStringList, args);
    VirtualReader first(9600);
    VirtualReader second(9600);
    QProcess process;
    // The first port is named by its COM number, the second by its device path, so both ways of
    // labelling a read are covered. One read from each reader satisfies the count of 2, which
    // therefore covers all ports together.
    startCli(
        process,
        QStringList{"monitor", "--port", "com1", "--port", second.devicePath(), "--count", "2"} +
            args,
        {{1, first.devicePath()}});
    QByteArray err;
    // The space after the path keeps /dev/pts/1 from matching /dev/pts/10.
    QVERIFY(waitForErr(process, QStringLiteral("monitoring ") + second.devicePath() + u' ', err));
    QVERIFY(waitForErr(process, QStringLiteral("monitoring ") + first.devicePath() + u' ', err));
    first.send("one\r\n");
    second.send("two\r\n");
    const CliRun run = finishCli(process, 10000);
    QCOMPARE(run.status, 0);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    // The size is checked first because the sets below would hide a line printed twice.
    QCOMPARE(lines.size(), 2);
    if (args.contains(QStringLiteral("--json"))) {
        QSet<QString> seen;
        for (const QByteArray &line : lines) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            seen << QStringLiteral("%1 %2 %3")
                        .arg(o.value("port").toString(), o.value("device").toString(),
                             o.value("text").toString());
        }
        // The ports may print in either order, hence a set. The second port has no COM number, so
        // its "port" is empty and its entry starts with a space. JSON keeps the CR LF that the
        // plain output drops.
        QCOMPARE(seen, (QSet<QString>{"COM1 " + first.devicePath() + " one\r\n",
                                      " " + second.devicePath() + " two\r\n"}));
    } else {
        QCOMPARE(QSet<QByteArray>(lines.begin(), lines.end()),
                 (QSet<QByteArray>{"COM1: one", second.devicePath().toUtf8() + ": two"}));
    }
}

void tst_CliMonitor::status_data()
{
    // Each port: "reader" (monitored, sends nothing), "mismatch" (sends a read the file does
    // not expect), "silent" (answers no search), "absent" (named, nothing there).
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<int>("signal"); // sent once monitoring runs (or the search, without)
    QTest::addColumn<int>("status");
    // A port that finishes beside one that fails gives 6. When none finishes, one status wins: 5
    // for an absent port over 4 for a mismatch, and 4 over 1 for a silent reader.
    QTest::newRow("all done") << QStringList{"reader", "reader"} << 0 << 0;
    QTest::newRow("one done, one absent") << QStringList{"reader", "absent"} << 0 << 6;
    QTest::newRow("one done, one mismatch") << QStringList{"reader", "mismatch"} << 0 << 6;
    QTest::newRow("one done, one silent") << QStringList{"silent", "reader"} << 0 << 6;
    QTest::newRow("absent") << QStringList{"absent"} << 0 << 5;
    QTest::newRow("absent and mismatch") << QStringList{"mismatch", "absent"} << 0 << 5;
    QTest::newRow("mismatch and silent") << QStringList{"mismatch", "silent"} << 0 << 4;
    QTest::newRow("silent") << QStringList{"silent", "silent"} << 0 << 1;
    QTest::newRow("count cut short by SIGTERM")
        << QStringList{"reader"} << SIGTERM << 128 + SIGTERM;
    QTest::newRow("search cut short by Ctrl+C") << QStringList{"silent"} << SIGINT << 128 + SIGINT;
}

void tst_CliMonitor::status()
{
    QFETCH(QStringList, ports);
    QFETCH(int, signal);
    QFETCH(int, status);
    std::vector<std::unique_ptr<VirtualReader>> readers;
    // Two rates make the command search each port first, which is how a silent reader gets
    // noticed.
    QStringList args{"monitor", "--expect", setFile(), "--baud", "9600", "--baud", "4800"};
    // The readers send nothing in the signal rows, so the count of 5 is never reached and only the
    // signal can end the run. The other rows end by themselves after the duration.
    args << (signal ? QStringList{"--count", "5", "-v"} : QStringList{"--duration", "1"});
    QMap<int, QString> com;
    // These pointers do not own the readers. They stay valid while the vector grows, because it
    // moves the unique_ptrs and not the readers.
    QList<VirtualReader *> mismatching;
    int monitored = 0;
    for (int i = 0; i < ports.size(); ++i) {
        QString device = QStringLiteral("/nonexistent/ttyQK%1").arg(i + 1);
        if (ports[i] != u"absent") {
            readers.push_back(std::make_unique<VirtualReader>(9600));
            if (ports[i] == u"silent")
                readers.back()->setBehaviour(Behaviour::Silent);
            else
                ++monitored;
            if (ports[i] == u"mismatch")
                mismatching << readers.back().get();
            device = readers.back()->devicePath();
        }
        // An absent port is mapped too, so its COM name leads to a path where nothing exists.
        com[i + 1] = device;
        args << QStringLiteral("--port") << QStringLiteral("com%1").arg(i + 1);
    }
    QProcess process;
    startCli(process, args, com);
    QByteArray err;
    // A mismatching reader counts as monitored, since it answers the search and differs only in
    // what it sends afterwards. With only silent or absent ports the number is 0 and nothing is
    // waited for.
    QVERIFY(waitForErrCount(process, "monitoring ", monitored, err));
    // XY does not begin with the prefix AB that the settings file asks for.
    for (VirtualReader *reader : mismatching)
        reader->send("XY\r\n");
    if (signal) {
        // Without a monitored port there is no "monitoring" message to wait for; these bytes in
        // the output show that the search is under way, so the signal does not arrive too early.
        if (!monitored)
            QVERIFY(waitForErr(process, QStringLiteral("1B 00 0D"), err));
        QVERIFY(signalCli(process, signal));
    }
    const CliRun run = finishCli(process, 20000);
    QCOMPARE(run.status, status);
}

void tst_CliMonitor::reconnect_data()
{
    QTest::addColumn<bool>("reconnect");
    QTest::addColumn<bool>("back"); // a reader comes back at the same link
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("back") << true << true << 0 << QByteArray("one\ntwo\n");
    QTest::newRow("not back") << true << false << 5 << QByteArray("one\n");
    // A new reader does appear at the link here, but the command must end with 5 all the same.
    QTest::newRow("without --reconnect") << false << true << 5 << QByteArray("one\n");
}

void tst_CliMonitor::reconnect()
{
    QFETCH(bool, reconnect);
    QFETCH(bool, back);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    const QString link = m_dir.filePath(QStringLiteral("reader"));
    auto reader = std::make_unique<VirtualReader>(9600);
    QVERIFY(reader->linkAt(link));
    QStringList args{"monitor", "--port", "com2", "--baud", "9600", "--count", "2"};
    // The duration bounds the wait for a reader that stays away; otherwise the "not back" row
    // would have no end of its own.
    if (reconnect)
        args << QStringLiteral("--reconnect") << QStringLiteral("--duration")
             << QStringLiteral("4");
    QProcess process;
    startCli(process, args, {{2, link}});
    QByteArray err;
    QVERIFY(waitForErr(process, QStringLiteral("monitoring"), err));
    reader->send("one\r\n");
    // Shown before the reader goes (left in the buffer for finishCli).
    process.setReadChannel(QProcess::StandardOutput);
    // Four bytes are "one" and its newline.
    QVERIFY(QTest::qWaitFor([&] { return process.bytesAvailable() >= 4; }, 5000));
    reader->vanish();
    if (reconnect) {
        QVERIFY(waitForErr(process, QStringLiteral("lost"), err));
        QVERIFY2(err.contains("waiting for it to come back"), err);
    }
    if (back) {
        // The new reader is built before the old one is destroyed, and the link is set after both,
        // so it leads to the new one.
        reader = std::make_unique<VirtualReader>(9600);
        QVERIFY(reader->linkAt(link));
        if (reconnect) {
            // The second read is sent only once the port is reported as back, since the command
            // could miss it before that.
            QVERIFY(waitForErr(process, QStringLiteral("back at ") + link, err));
            reader->send("two\r\n");
        }
    }
    const CliRun run = finishCli(process, 15000);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, out);
    const QByteArray all = err + run.err;
    // The two messages exclude each other: the first belongs to a run that gives up at once, the
    // second to one that waited in vain.
    QCOMPARE(count(all, "the reader is gone"), reconnect ? 0 : 1);
    QCOMPARE(count(all, "did not come back"), reconnect && !back ? 1 : 0);
}

void tst_CliMonitor::portIsALinkLoop()
{
    const QString one = m_dir.filePath(QStringLiteral("one"));
    const QString two = m_dir.filePath(QStringLiteral("two"));
    // QFile::link takes the target first, so "one" points to "two" and "two" back to "one". The
    // first link is made while its target does not exist yet.
    QVERIFY(QFile::link(two, one) && QFile::link(one, two));
    const CliRun run = runCli({"monitor", "--port", "com3", "--baud", "9600"}, {{3, one}});
    QCOMPARE(run.status, 5);
    // The whole of standard error is compared, so the loop must be reported once, under the path
    // mapped to com3, with no other message.
    QCOMPARE(run.errText(), QStringLiteral("qk4710: %1 is a loop of symbolic links\n").arg(one));
}

// The class is declared in a source file and not in a header, so the moc output has to be included
// below for Q_OBJECT to link.
QTEST_GUILESS_MAIN(tst_CliMonitor)
#include "tst_climonitor.moc"
