#include "CliProcess.h"
#include "VirtualReader.h"
#include "support/ComPorts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <memory>
#include <thread>
#include <vector>

using Behaviour = VirtualReader::Behaviour;

// Many readers at once and the station mode, run as a process against virtual readers.
class tst_CliStation : public QObject
{
    Q_OBJECT
private slots:
    void writeSixteen();
    void findAll();
    void allSkipsUnpluggedCom();
    void retries();
    void watch();
    void watchInterrupted();
    void watchOneDeviceTwoPaths_data();
    void watchOneDeviceTwoPaths();
    void writeOneDeviceTwoPaths_data();
    void writeOneDeviceTwoPaths();
    void watchIgnoresFlapping();
    void watchSummaryPerDevice();
    void interrupted();
    void onATerminal_data();
    void onATerminal();
    void descriptorLimit_data();
    void descriptorLimit();

private:
    QString setFile();

    MappedPorts m_ports;
    QTemporaryDir m_dir;
};

namespace {

// 19200 baud, prefix "Q".
const QByteArray Settings = "1b 1d 00 10 1d 06 00 00 00 10 01 51 ff ff ff ff ff ff 00 ff ff ff "
                            "ff ff ff ff 00 ff ff ff ff ff ff ff\r\n";
// The order in which write tries the rates: 9600, the file's, then the rest as the utility.
const QList<qint32> WriteRates = {9600, 19200, 1200, 57600, 115200, 38400, 4800, 2400, 600, 300};

QByteArray command()
{
    return commandOf(Settings);
}

// What one write puts on the wire of a reader at baud: a request at every rate tried up to its
// own, the command, the request at the new rate.
QByteArray oneWrite(qint32 baud)
{
    // The rate answered is asked twice.
    return Request.repeated(WriteRates.indexOf(baud) + 2) + command() + Request;
}

int searchAttempts(const QJsonObject &o)
{
    int sum = 0;
    for (const QJsonValue &v : o.value("results").toArray())
        sum += v.toObject().value("search_attempts").toInt();
    return sum;
}

// The session's summary among what watch wrote on standard error.
QString sessionLine(const QByteArray &err)
{
    for (const QString &line : QString::fromUtf8(err).split(u'\n'))
        if (line.startsWith(QLatin1String("session: ")))
            return line;
    return {};
}

// A second path to a reader: a link to it, or a device node of its own with the same number.
// Empty when this machine does not let us make one.
QString secondPath(const QString &kind, const QString &device, const QString &path)
{
    if (kind == QLatin1String("link"))
        return QFile::link(device, path) ? path : QString();
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(device).constData(), &st) != 0 ||
        ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, st.st_rdev) != 0)
        return {};
    return path;
}

} // namespace

QString tst_CliStation::setFile()
{
    const QString path = m_dir.filePath(QStringLiteral("station.set"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Settings) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void tst_CliStation::writeSixteen()
{
    // Sixteen readers at mixed rates: two silent, one that vanishes during the write, one held
    // by another program; every other one is configured.
    constexpr int Silent1 = 3, Silent2 = 7, Vanishing = 10, Held = 13;
    const qint32 rates[] = {9600, 1200, 19200, 57600};
    std::vector<std::unique_ptr<VirtualReader>> readers;
    QStringList args{"write", setFile(), "--json"};
    for (int i = 0; i < 16; ++i) {
        readers.push_back(std::make_unique<VirtualReader>(rates[i % 4]));
        if (i == Silent1 || i == Silent2)
            readers.back()->setBehaviour(Behaviour::Silent);
        if (i == Vanishing)
            readers.back()->setBehaviour(Behaviour::NoAck);
        args << "--port" << readers.back()->devicePath();
    }
    args << "--port" << readers[0]->devicePath(); // named twice, counts once
    QSerialPort holder;
    holder.setPortName(readers[Held]->devicePath());
    QVERIFY(holder.open(QIODevice::ReadWrite));
    VirtualReader &vanishing = *readers[Vanishing];
    std::thread unplug([&vanishing] {
        if (vanishing.waitForReceived(2 * 3 + 34, 20000))
            vanishing.vanish();
    });

    const CliRun run = runCli(args, {}, {}, 60000);
    unplug.join();
    QCOMPARE(run.status, 6); // some succeeded, some failed
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    const QJsonArray results = o.value("results").toArray();
    QCOMPARE(results.size(), 16);
    QVERIFY(o.value("elapsed_ms").toInt() > 0);
    for (int i = 0; i < 16; ++i) {
        const VirtualReader &reader = *readers[i];
        QJsonObject r;
        for (const QJsonValue &v : results)
            if (v.toObject().value("device").toString() == reader.devicePath())
                r = v.toObject();
        QVERIFY2(!r.isEmpty(), qPrintable(reader.devicePath()));
        const QString status = r.value("status").toString();
        if (i == Silent1 || i == Silent2) {
            QCOMPARE(status, QStringLiteral("not-found"));
            QCOMPARE(reader.receivedBytes(), Request.repeated(10));
        } else if (i == Vanishing) {
            QCOMPARE(status, QStringLiteral("serial-error"));
            QVERIFY(r.value("message").toString().contains(QLatin1String("went away")));
        } else if (i == Held) {
            QCOMPARE(status, QStringLiteral("serial-error"));
            QVERIFY(r.value("message").toString().contains(QLatin1String("in use")));
            QCOMPARE(reader.receivedBytes(), QByteArray());
        } else {
            QCOMPARE(status, QStringLiteral("ok"));
            QCOMPARE(r.value("from_baud").toInt(), rates[i % 4]);
            QCOMPARE(r.value("to_baud").toInt(), 19200);
            QCOMPARE(reader.receivedBytes(), oneWrite(rates[i % 4])); // exactly one write's
            QCOMPARE(reader.configurationCount(), 1);
            QCOMPARE(reader.baud(), 19200);
        }
    }
}

void tst_CliStation::findAll()
{
    // --all: COM1..COM4 as mapped (this machine's own ports are never among them).
    if (const QString adapter = adapterOfThisMachine(); !adapter.isEmpty())
        QSKIP(qPrintable(QStringLiteral("--all would reach %1 of this machine").arg(adapter)));
    VirtualReader a(9600), b(300), c(115200), silent(9600);
    silent.setBehaviour(Behaviour::Silent);
    const QMap<int, QString> com = {
        {1, a.devicePath()}, {2, b.devicePath()}, {3, c.devicePath()}, {4, silent.devicePath()}};
    const CliRun run = runCli({"find", "--all", "--json"}, com, {}, 60000);
    QCOMPARE(run.status, 0); // every port with a reader answered
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    QStringList devices;
    for (const QJsonValue &v : o.value("results").toArray())
        devices << v.toObject().value("device").toString();
    devices.sort();
    QStringList mapped = com.values();
    mapped.sort();
    QCOMPARE(devices, mapped);
    QMap<QString, int> found;
    for (const QJsonValue &v : o.value("found").toArray())
        found[v.toObject().value("port").toString()] = v.toObject().value("baud").toInt();
    QCOMPARE(found, (QMap<QString, int>{{"COM1", 9600}, {"COM2", 300}, {"COM3", 115200}}));
    // Each port ran its own search over the ten rates: 1 + 10 + 5 attempts, the silent one 10.
    QCOMPARE(b.identifyCount(), 2); // asked twice, the same answer
    QCOMPARE(searchAttempts(o), 1 + 10 + 5 + 10);
}

void tst_CliStation::allSkipsUnpluggedCom()
{
    // COM1, COM2 and COM4 lead to paths that do not exist: no reader there, nothing failed.
    if (const QString adapter = adapterOfThisMachine(); !adapter.isEmpty())
        QSKIP(qPrintable(QStringLiteral("--all would reach %1 of this machine").arg(adapter)));
    VirtualReader reader(1200);
    const CliRun run = runCli({"find", "--all", "--json"}, {{3, reader.devicePath()}}, {}, 20000);
    QCOMPARE(run.status, 0);
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    const QJsonArray found = o.value("found").toArray();
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().toObject().value("device").toString(), reader.devicePath());
    QCOMPARE(searchAttempts(o), 2);
}

void tst_CliStation::retries()
{
    VirtualReader reader(1200);
    reader.setBehaviour(Behaviour::NoAck);
    std::thread mend([&reader] { // takes the first command without AA, the next one well
        if (!waitForConfiguration(reader, 2 * 3 + 34, 20000))
            return;
        reader.setBehaviour(Behaviour::Normal);
    });
    const CliRun run =
        runCli({"write", setFile(), "--port", reader.devicePath(), "--retries", "1", "--json"});
    mend.join();
    QCOMPARE(run.status, 0);
    const QJsonObject r =
        QJsonDocument::fromJson(run.out).object().value("results").toArray().first().toObject();
    QCOMPARE(r.value("status").toString(), QStringLiteral("ok"));
    QCOMPARE(r.value("attempts").toInt(), 2);
    QCOMPARE(reader.configurationCount(), 2);
    // Found again before the second command: nothing is written before an answer (the first
    // command's confirmation at 19200 heard nothing, asked there again while a late AA could
    // come).
    const QByteArray search = Request.repeated(4); // 9600, 19200, 1200 asked twice
    const QByteArray wire = reader.receivedBytes();
    const QByteArray first = search + command();
    const QByteArray second = search + command() + Request;
    QVERIFY2(wire.startsWith(first) && wire.endsWith(second), wire.toHex(' '));
    const QByteArray between = wire.mid(first.size(), wire.size() - first.size() - second.size());
    QVERIFY2(between.size() >= 2 * Request.size() &&
                 between == Request.repeated(between.size() / Request.size()),
             wire.toHex(' '));
}

void tst_CliStation::watch()
{
    VirtualReader one(9600), two(1200), three(19200), other(2400);
    const QString links[] = {m_dir.filePath("reader1"), m_dir.filePath("reader2"),
                             m_dir.filePath("reader3")};
    QProcess process;
    startCli(process, {"watch", setFile(), "--json", "--port", links[0], "--port", links[1],
                       "--port", links[2]});
    QByteArray err;
    QVERIFY(waitForErr(process, QStringLiteral("watching"), err));
    QByteArray pending;
    const auto resultFor = [&](const QString &link) {
        const QJsonObject r = QJsonDocument::fromJson(nextLine(process, pending, 15000)).object();
        return r.value("device").toString() == link ? r.value("status").toString()
                                                    : QStringLiteral("no result for ") + link;
    };

    // Plugged in one after another: each configured once.
    VirtualReader *readers[] = {&one, &two, &three};
    for (int i = 0; i < 3; ++i) {
        QVERIFY(QFile::link(readers[i]->devicePath(), links[i]));
        QCOMPARE(resultFor(links[i]), QStringLiteral("ok"));
        QCOMPARE(readers[i]->configurationCount(), 1);
    }
    QCOMPARE(nextLine(process, pending, 1000), QByteArray()); // staying plugged: not again
    QCOMPARE(one.configurationCount(), 1);

    // Unplugged and plugged in again: configured again (now found at its new rate).
    QVERIFY(QFile::remove(links[0]));
    QTest::qWait(600);
    QVERIFY(QFile::link(one.devicePath(), links[0]));
    QCOMPARE(resultFor(links[0]), QStringLiteral("ok"));
    QCOMPARE(one.configurationCount(), 2);

    // Another reader in its place between two looks.
    const QString swap = m_dir.filePath("swap");
    QVERIFY(QFile::link(other.devicePath(), swap));
    QVERIFY(::rename(QFile::encodeName(swap).constData(),
                     QFile::encodeName(links[1]).constData()) == 0);
    QCOMPARE(resultFor(links[1]), QStringLiteral("ok"));
    QCOMPARE(other.configurationCount(), 1);
    QCOMPARE(two.configurationCount(), 1);

    QVERIFY(signalCli(process, SIGINT));
    const CliRun run = finishCli(process, 5000);
    QCOMPARE(run.status, 0);
    QVERIFY2((err + run.err).contains("session: 5 configured, 0 failed"), err + run.err);
}

void tst_CliStation::watchInterrupted()
{
    // Ctrl+C while one reader has the settings but has not acknowledged them yet, and another
    // is still being searched for.
    VirtualReader late(9600), silent(9600);
    late.setBehaviour(Behaviour::LateAck);
    late.setAckDelayMs(10000);
    silent.setBehaviour(Behaviour::Silent);
    const QString sent = m_dir.filePath("sent"), searching = m_dir.filePath("searching");
    QProcess process;
    startCli(process, {"watch", setFile(), "--json", "--port", sent, "--port", searching});
    QByteArray err;
    QVERIFY(waitForErr(process, QStringLiteral("watching"), err));
    QVERIFY(QFile::link(silent.devicePath(), searching));
    QVERIFY(silent.waitForReceived(3, 5000));
    QVERIFY(QFile::link(late.devicePath(), sent));
    QVERIFY(late.waitForReceived(3 + 34, 5000)); // the settings are out: no AA for 10 s
    QVERIFY(signalCli(process, SIGINT));
    const CliRun run = finishCli(process, 5000);
    QCOMPARE(run.status, 130);
    QCOMPARE(late.configurationCount(), 1);
    err += run.err;
    const QString summary = sessionLine(err);
    QVERIFY2(summary.contains(sent + QStringLiteral(" (interrupted after the settings were sent: "
                                                    "they may have been taken)")),
             err);
    QVERIFY2(!summary.contains(searching), err); // a search is simply cancelled
    // The cut job's result on standard output too, for a script that reads the lines.
    const QJsonObject r = QJsonDocument::fromJson(run.out.trimmed()).object();
    QCOMPARE(r.value("device").toString(), sent);
    QCOMPARE(r.value("status").toString(), QStringLiteral("interrupted"));
}

void tst_CliStation::watchOneDeviceTwoPaths_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("two links") << "link";
    QTest::newRow("a second device node") << "node";
}

void tst_CliStation::watchOneDeviceTwoPaths()
{
    // One reader coming under two watched names at once, then one name made again while the
    // reader stays: one plugging in, one write.
    QFETCH(QString, kind);
    VirtualReader reader(1200);
    const QString first = m_dir.filePath("first-" + kind);
    const QString second = m_dir.filePath("second-" + kind);
    QProcess process;
    startCli(process, {"watch", setFile(), "--json", "--port", first, "--port", second});
    QByteArray err;
    QVERIFY(waitForErr(process, QStringLiteral("watching"), err));
    QVERIFY(QFile::link(reader.devicePath(), first));
    if (secondPath(kind, reader.devicePath(), second).isEmpty()) {
        process.kill();
        process.waitForFinished();
        QSKIP("cannot make a second device node here");
    }
    QByteArray pending;
    const QJsonObject r = QJsonDocument::fromJson(nextLine(process, pending, 15000)).object();
    QCOMPARE(r.value("status").toString(), QStringLiteral("ok"));
    QCOMPARE(r.value("device").toString(), first);
    QVERIFY(QFile::remove(second));
    QTest::qWait(600);
    QCOMPARE(secondPath(kind, reader.devicePath(), second), second);
    QCOMPARE(nextLine(process, pending, 2000), QByteArray());
    QVERIFY(signalCli(process, SIGINT));
    const CliRun run = finishCli(process, 5000);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out + pending, QByteArray());
    QCOMPARE(reader.configurationCount(), 1);
    QCOMPARE(reader.receivedBytes(), oneWrite(1200)); // never two jobs at once on it
    QCOMPARE(sessionLine(err + run.err), QStringLiteral("session: 1 configured, 0 failed"));
}

void tst_CliStation::writeOneDeviceTwoPaths_data()
{
    watchOneDeviceTwoPaths_data();
}

void tst_CliStation::writeOneDeviceTwoPaths()
{
    QFETCH(QString, kind);
    VirtualReader reader(1200);
    const QString second = secondPath(kind, reader.devicePath(), m_dir.filePath("write-" + kind));
    if (second.isEmpty())
        QSKIP("cannot make a second device node here");
    const CliRun run =
        runCli({"write", setFile(), "--json", "--port", reader.devicePath(), "--port", second});
    QFile::remove(second);
    QCOMPARE(run.status, 0);
    const QJsonArray results = QJsonDocument::fromJson(run.out).object().value("results").toArray();
    QCOMPARE(results.size(), 1); // one port
    const QJsonObject o = results.first().toObject();
    QCOMPARE(o.value("status").toString(), QStringLiteral("ok"));
    QCOMPARE(o.value("device").toString(), reader.devicePath());
    QCOMPARE(reader.configurationCount(), 1);
    QCOMPARE(reader.receivedBytes(), oneWrite(1200));
}

void tst_CliStation::watchIgnoresFlapping()
{
    // A link that comes and goes faster than a plug can: no job, nothing to tell.
    VirtualReader reader(9600);
    const QString link = m_dir.filePath("flapping");
    QProcess process;
    startCli(process, {"watch", setFile(), "--port", link});
    QByteArray err;
    QVERIFY(waitForErr(process, QStringLiteral("watching"), err));
    for (int i = 0; i < 40; ++i) {
        QVERIFY(QFile::link(reader.devicePath(), link));
        QTest::qWait(50);
        QVERIFY(QFile::remove(link));
        QTest::qWait(50);
    }
    QTest::qWait(500);
    QVERIFY(signalCli(process, SIGINT));
    const CliRun run = finishCli(process, 5000);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(reader.receivedBytes(), QByteArray());
    QCOMPARE(sessionLine(err + run.err), QStringLiteral("session: 0 configured, 0 failed"));
}

void tst_CliStation::watchSummaryPerDevice()
{
    // A reader that never acknowledges, plugged in three times: three results, and one entry in
    // the summary with its count.
    VirtualReader reader(9600);
    reader.setBehaviour(Behaviour::NoAck);
    const QString link = m_dir.filePath("noack");
    QProcess process;
    startCli(process, {"watch", setFile(), "--port", link});
    QByteArray err;
    QVERIFY(waitForErr(process, QStringLiteral("watching"), err));
    QByteArray pending;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(QFile::link(reader.devicePath(), link));
        const QByteArray line = nextLine(process, pending, 15000);
        QVERIFY2(line.contains("no-ack"), line);
        QVERIFY(QFile::remove(link));
        QTest::qWait(400);
    }
    QVERIFY(signalCli(process, SIGINT));
    const CliRun run = finishCli(process, 5000);
    QCOMPARE(run.status, 4);
    const QString summary = sessionLine(err + run.err);
    QCOMPARE(summary, QStringLiteral("session: 0 configured, 3 failed: %1 (no-ack: the reader did "
                                     "not acknowledge the settings (no AA within 300 ms), and does "
                                     "not answer at 19200 baud) 3 times")
                          .arg(link));
}

void tst_CliStation::interrupted()
{
    // SIGTERM while four ports search at once: every port closed, no lock file left.
    std::vector<std::unique_ptr<VirtualReader>> readers;
    QStringList args{"write", setFile(), "-v"};
    for (int i = 0; i < 4; ++i) {
        readers.push_back(std::make_unique<VirtualReader>());
        readers.back()->setBehaviour(Behaviour::Silent);
        args << "--port" << readers.back()->devicePath();
    }
    QProcess process;
    startCli(process, args);
    QByteArray err;
    QVERIFY(waitForErr(process, QStringLiteral("1B 00 0D"), err));
    for (const auto &reader : readers)
        QVERIFY(reader->waitForReceived(3, 5000)); // every port open at once
    QVERIFY(signalCli(process, SIGTERM));
    const CliRun run = finishCli(process, 5000);
    QCOMPARE(run.status, 128 + SIGTERM);
    for (const auto &reader : readers) {
        QString name = reader->devicePath().mid(5).replace(u'/', u'_');
        QVERIFY(!QFile::exists(QStringLiteral("/var/lock/LCK..") + name));
        QCOMPARE(reader->lineSpeed(), 0);
    }
}

void tst_CliStation::onATerminal_data()
{
    QTest::addColumn<int>("ports");
    QTest::addColumn<int>("rows");      // of the terminal; 0: as script(1) makes it
    QTest::addColumn<QString>("shown"); // on standard error, a terminal
    QTest::newRow("one port: a progress line") << 1 << 0 << "at 1200 baud, attempt 2 of 10";
    QTest::newRow("many ports: the live table") << 3 << 0 << "found at 1200 baud";
    QTest::newRow("more ports than rows") << 5 << 4 << "... and 3 more ports";
}

void tst_CliStation::onATerminal()
{
    QFETCH(int, ports);
    QFETCH(int, rows);
    QFETCH(QString, shown);
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("needs script(1) to give the program a terminal");
    std::vector<std::unique_ptr<VirtualReader>> readers;
    QString command = rows ? QStringLiteral("stty rows %1; ").arg(rows) : QString();
    command += QStringLiteral("'%1' find").arg(QStringLiteral(QK4710_CLI));
    for (int i = 0; i < ports; ++i) {
        readers.push_back(std::make_unique<VirtualReader>(1200));
        command += QStringLiteral(" --port ") + readers.back()->devicePath();
    }
    // script(1) runs it on a pseudo-terminal and copies what it shows.
    QProcess process;
    process.setProcessEnvironment(cliEnvironment());
    process.start(script, {"-qec", command, "/dev/null"});
    const CliRun run = finishCli(process, 20000);
    QVERIFY2(run.status == 0,
             qPrintable(
                 QStringLiteral("status %1, the screen:\n%2").arg(run.status).arg(run.outText())));
    const QString screen = run.outText();
    QVERIFY2(screen.contains(shown), run.out);
    QVERIFY2(screen.contains(QLatin1String("\x1b[")), run.out);      // drawn in place
    QVERIFY2(!screen.contains(QLatin1String(" at  baud")), run.out); // a rate in every row
    // The cursor never goes up further than the terminal is high.
    const QRegularExpression up(QStringLiteral("\x1b\\[(\\d+)F"));
    for (const QRegularExpressionMatch &m : up.globalMatch(screen))
        QVERIFY2(rows == 0 || m.captured(1).toInt() < rows, run.out);
    if (ports > 1) {
        for (const auto &reader : readers) { // one result line each
            const QString path = reader->devicePath();
            QCOMPARE(screen.count(path + QStringLiteral("  COM-  1200  found")), 1);
        }
    }
    if (ports > 1 && rows == 0) {
        for (const auto &reader : readers) { // and a row in the table
            const QString path = reader->devicePath();
            QVERIFY(QRegularExpression(QRegularExpression::escape(path) +
                                       QStringLiteral(" +COM- +searching at 9600 baud"))
                        .match(screen)
                        .hasMatch());
        }
    }
}

void tst_CliStation::descriptorLimit_data()
{
    QTest::addColumn<int>("ports");
    QTest::addColumn<int>("soft"); // the limit of open files the program starts with
    QTest::addColumn<int>("hard"); // -1: this process's own hard limit
    QTest::newRow("soft limit too low, hard limit enough") << 8 << 16 << -1;
    QTest::newRow("hard limit too low") << 8 << 14 << 14;
    QTest::newRow("one port, hardly any descriptor") << 1 << 6 << 6;
}

// The program takes the descriptors the hard limit allows; when they are still too few for the
// ports at once, it says so, instead of "not a serial device" or "in use by another program".
void tst_CliStation::descriptorLimit()
{
    QFETCH(int, ports);
    QFETCH(int, soft);
    QFETCH(int, hard);
    rlimit own{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &own), 0);
    const rlim_t hardLimit = hard < 0 ? own.rlim_max : rlim_t(hard);
    if (hardLimit < 64)
        QSKIP("this process's own hard limit is too low to test raising it");
    std::vector<std::unique_ptr<VirtualReader>> readers;
    QStringList args = {"find", "--baud", "9600", "--json"};
    for (int i = 0; i < ports; ++i) {
        readers.push_back(std::make_unique<VirtualReader>());
        args << "--port" << readers.back()->devicePath();
    }
    QProcess process;
    const rlimit limit{rlim_t(soft), hardLimit};
    process.setChildProcessModifier([limit] { ::setrlimit(RLIMIT_NOFILE, &limit); });
    startCli(process, args);
    QVERIFY(process.waitForStarted());
    const CliRun run = finishCli(process);
    const QJsonArray results = QJsonDocument::fromJson(run.out).object().value("results").toArray();
    QCOMPARE(results.size(), ports);
    const QString words =
        QStringLiteral("too many ports at once for this process's limit of %1 open files")
            .arg(soft);
    int found = 0;
    for (const QJsonValue &v : results) {
        const QJsonObject r = v.toObject();
        const QString message = r.value("message").toString();
        if (r.value("status").toString() == u"found") {
            ++found;
            continue;
        }
        QCOMPARE(r.value("status").toString(), QStringLiteral("serial-error"));
        QVERIFY2(message.contains(words), qPrintable(message));
        QVERIFY2(!message.contains(QLatin1String("Too many open files")) &&
                     !message.contains(QLatin1String("in use by another program")) &&
                     !message.contains(QLatin1String("not a serial device")),
                 qPrintable(message));
    }
    if (hard < 0) {
        QCOMPARE(found, ports);
        QCOMPARE(run.status, 0);
    } else {
        QVERIFY(found < ports); // the limit was too low for them all
        QCOMPARE(run.status, found > 0 ? 6 : 5);
    }
    for (const auto &reader : readers)
        QVERIFY(!lockFileLeft(reader->devicePath()));
}

QTEST_GUILESS_MAIN(tst_CliStation)
#include "tst_clistation.moc"
