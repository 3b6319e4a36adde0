/*
 * Runs the command line program as a child process against simulated readers and checks the exit
 * status, the printed report and, for write, the bytes that reached the reader. A data function
 * supplies rows; its test prepares the readers and a setting file in the temporary directory,
 * calls runCli and compares the CliRun that comes back. Where a reader must change or vanish in
 * mid-run, a second thread does it, since runCli returns after the program has ended. The last two
 * tests hold the program's help against the README and the manual pages.
 */
#include "CliProcess.h"
#include "VirtualReader.h"
#include "support/ComPorts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

using Behaviour = VirtualReader::Behaviour;

// What find and write say happened, and the exit status they give for it, run as a process
// against virtual readers.
class tst_CliOutcomes : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row added there.
    void writeOutcome_data();
    void writeOutcome();
    void retriesAfterTheReaderWentAway();
    void exitStatus_data();
    void exitStatus();
    void exitRuleWrittenOnce();
    void chineseLocalesNamedAlike();

private:
    QString setFile();

    MappedPorts m_ports;
    // Holds the setting files and the links to readers; a name in it that is never created serves
    // as the absent port. The directory is removed along with the test object.
    QTemporaryDir m_dir;
};

namespace {

// 19200, no lock, <CR>+<LF>, form 0, 16 characters, prefix "AB".
const QByteArray Settings = "1b 1d 00 10 1d 06 00 00 00 10 02 41 42 ff ff ff ff ff 00 ff ff ff "
                            "ff ff ff ff 00 ff ff ff ff ff ff ff\r\n";

// The settings as they should appear among the bytes a reader received, for finding the write in
// that record.
QByteArray command()
{
    return commandOf(Settings);
}

// An empty object comes back when the output is not JSON or does not hold exactly one result, so a
// caller's comparison with an expected status then fails instead of reading the wrong entry.
QJsonObject onlyResult(const CliRun &run)
{
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    const QJsonArray results = o.value("results").toArray();
    return results.size() == 1 ? results.first().toObject() : QJsonObject();
}

// A paragraph of text as its words, without the marks of roff or Markdown.
QString words(QString text)
{
    // The manual page writes a hyphen as \- and the README puts code in backticks. With both
    // undone and each run of white space made one space, texts wrapped at different widths compare
    // equal.
    text.replace(QLatin1String("\\-"), QLatin1String("-"));
    text.remove(u'`');
    return text.simplified();
}

// A file that cannot be opened gives an empty string, which the callers' comparisons with a
// non-empty text from --help turn into a failure.
QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The paragraph of text that begins with "Exit status:", from that word on.
QString exitParagraph(const QString &text)
{
    // The label "Exit status:" has 12 characters, hence the 12 below: the result starts after it.
    // Without the label the result is null.
    const qsizetype from = text.indexOf(QLatin1String("Exit status:"));
    if (from < 0)
        return {};
    // A blank line ends the paragraph. If none follows, end is -1 and the length passed to mid is
    // -1 too, which takes everything to the end of the text.
    const qsizetype end = text.indexOf(QLatin1String("\n\n"), from);
    return words(text.mid(from + 12, end < 0 ? -1 : end - from - 12));
}

} // namespace

// Writes Settings afresh on each call and returns the path. Failure ends the whole run through
// qFatal, so callers need no check, even while a helper thread is running. The file is closed, and
// so flushed, on return, before the program reads it.
QString tst_CliOutcomes::setFile()
{
    const QString path = m_dir.filePath(QStringLiteral("outcome.set"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Settings) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void tst_CliOutcomes::writeOutcome_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<qint32>("baud");          // the reader's rate; the file gives 19200
    // Empty leaves the reader's answer alone. Rows must spell out QByteArray here, because Qt Test
    // stores a bare string literal as a QString.
    QTest::addColumn<QByteArray>("newAnswer"); // its identification once it took the settings
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("statusName");
    QTest::addColumn<QString>("message");
    // Identifications after the command: at 19200 (and at the old rate once when it answered
    // there without an AA); -2 for two or more, asked again while a late AA could come.
    QTest::addColumn<int>("asks");

    QTest::newRow("a reader") << Behaviour::Normal << qint32(1200) << QByteArray() << 0 << "ok"
                              << "written and confirmed" << 1;
    QTest::newRow("random bytes at the file's rate")
        << Behaviour::Noise << qint32(19200) << QByteArray() << 4 << "no-ack"
        << "did not acknowledge" << 0;
    QTest::newRow("random bytes at another rate")
        << Behaviour::Noise << qint32(1200) << QByteArray() << 4 << "no-ack"
        << "does not answer at 19200 baud" << -2;
    // The AA arrives, but the identification read afterwards differs from the one found before the
    // write. This has its own status name, yet shares exit status 4 with no-ack.
    QTest::newRow("acknowledged, another answer at the new rate")
        << Behaviour::Normal << qint32(1200) << QByteArray("QK4711 V2.0\r\n") << 4
        << "not-confirmed"
        << "answers \"QK4711 V2.0\" at 19200 baud, not \"QK4710 V1.3\"" << 1;
    QTest::newRow("no AA, but at its new rate")
        << Behaviour::Unacked << qint32(1200) << QByteArray() << 0 << "ok"
        << "no acknowledgement, but it answers at its new rate" << 2;
    // With the old and new rate both 19200, an answer at that rate would not tell whether the
    // settings were taken, so no identification is expected after the command.
    QTest::newRow("no AA, the same rate")
        << Behaviour::NoAck << qint32(19200) << QByteArray() << 4 << "no-ack"
        << "did not acknowledge" << 0;
    QTest::newRow("no AA, nor at the new rate")
        << Behaviour::NoAck << qint32(1200) << QByteArray() << 4 << "no-ack"
        << "does not answer at 19200 baud" << -2;
}

void tst_CliOutcomes::writeOutcome()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(qint32, baud);
    QFETCH(QByteArray, newAnswer);
    QFETCH(int, status);
    QFETCH(QString, statusName);
    QFETCH(QString, message);
    QFETCH(int, asks);

    VirtualReader reader(baud);
    reader.setBehaviour(behaviour);
    // Stays without a thread of execution in rows that do not change the answer; joining it then
    // would throw, hence the joinable test further down.
    std::thread change;
    if (!newAnswer.isEmpty()) {
        change = std::thread([&reader, newAnswer] {
            // The answer may change only once the settings have arrived. Changed earlier, the
            // search would already find QK4711, and the message could not name both
            // identifications.
            if (!waitForConfiguration(reader, 3 + 34, 10000))
                return;
            reader.setIdAnswer(newAnswer);
        });
    }
    const QStringList args = {
        "write",  setFile(), "--port", reader.devicePath(), "--baud", QString::number(baud),
        "--baud", "19200",   "--json"};
    const CliRun run = runCli(args);
    // Joined ahead of the first check: a failing QCOMPARE returns from the function, and
    // destroying a thread that is still joinable terminates the process. The thread also refers to
    // reader, which must outlive it.
    if (change.joinable())
        change.join();
    QCOMPARE(run.status, status);
    const QJsonObject r = onlyResult(run);
    QCOMPARE(r.value("status").toString(), statusName);
    QVERIFY2(r.value("message").toString().contains(message), run.out);
    QCOMPARE(r.value("from_baud").toInt(), baud);
    QCOMPARE(r.value("to_baud").toInt(), 19200);
    // Found, the command, and the identification at the new rate when that can tell.
    const QByteArray wire = reader.receivedBytes();
    // The last occurrence separates the search from what follows the write; identification
    // requests before it are not counted.
    const qsizetype at = wire.lastIndexOf(command());
    QVERIFY2(at >= 0, wire.toHex(' '));
    const QByteArray after = wire.mid(at + command().size());
    // The division drops a remainder, so the next check catches stray bytes: with two requests and
    // one extra byte, count is 2 and the repeated request is one byte shorter than after.
    const qsizetype count = after.size() / Request.size();
    QVERIFY2(after == Request.repeated(count), wire.toHex(' '));
    // A negative asks is a minimum: -2 passes with 2, 3 or more requests, whereas 2 passes with
    // exactly two.
    QVERIFY2(asks < 0 ? count >= -asks : count == asks, wire.toHex(' '));
}

void tst_CliOutcomes::retriesAfterTheReaderWentAway()
{
    // The reader takes the settings and is unplugged before it answers: whatever the retries
    // find after that, the port failed.
    for (const bool json : {true, false}) {
        VirtualReader reader(19200);
        reader.setBehaviour(Behaviour::NoAck);
        const QString link = m_dir.filePath(QStringLiteral("reader-%1").arg(json));
        // Checked before the thread starts, since a failure here returns at once. The program is
        // given the link as its port, with a name of its own in each round.
        QVERIFY(reader.linkAt(link));
        std::thread unplug([&reader] {
            if (!waitForConfiguration(reader, 3, 10000))
                return;
            reader.vanish();
        });
        QStringList args = {"write", setFile(), "--port", link, "--retries", "2"};
        if (json)
            args << "--json";
        const CliRun run = runCli(args);
        unplug.join();
        // The serial failure outranks what the attempts would give alone: a missing
        // acknowledgement is 4 and no reader found is 1 in the exitStatus rows.
        QCOMPARE(run.status, 5);
        if (json) {
            const QJsonObject r = onlyResult(run);
            QCOMPARE(r.value("status").toString(), QStringLiteral("serial-error"));
            QVERIFY2(r.value("message").toString().contains(
                         QLatin1String("went away after the settings were sent")),
                     run.out);
            QCOMPARE(r.value("attempts").toInt(), 2); // the second found nothing
        } else {
            QVERIFY2(run.outText().contains(QLatin1String("  serial-error  ")) &&
                         run.outText().contains(QLatin1String(" s  after 2 attempts  ")),
                     run.out);
            QVERIFY2(run.errText().contains(QLatin1String("went away after the settings")),
                     run.err);
        }
    }
}

void tst_CliOutcomes::exitStatus_data()
{
    // Each port: a reader ("ok"), one that does not acknowledge ("noack"), one that answers
    // nothing ("silent"), a path with no device ("absent"), a reader another program holds
    // ("busy").
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<bool>("all"); // COM1.. mapped to the ports and --all instead of --port
    QTest::addColumn<int>("status");
    // Left empty in the rows with one port, where the summary is not checked.
    QTest::addColumn<QString>("summary"); // on standard error, many ports

    QTest::newRow("find, one reader") << "find" << QStringList{"ok"} << false << 0 << "";
    QTest::newRow("find, no answer") << "find" << QStringList{"silent"} << false << 1 << "";
    QTest::newRow("find, the named port absent")
        << "find" << QStringList{"absent"} << false << 5 << "";
    QTest::newRow("find, busy") << "find" << QStringList{"busy"} << false << 5 << "";
    // Status 6 stands for a mixed result: at least one port succeeded and another that counts did
    // not, whether it was silent or absent.
    QTest::newRow("find, a reader and a named port without one")
        << "find" << QStringList{"ok", "silent"} << false << 6 << "1 of 2 ports answered";
    QTest::newRow("find, a reader and an absent port")
        << "find" << QStringList{"ok", "absent"} << false << 6 << "1 of 2 ports answered";
    QTest::newRow("find, nothing, one absent")
        << "find" << QStringList{"silent", "absent"} << false << 5 << "0 of 2 ports answered";
    QTest::newRow("write, one reader") << "write" << QStringList{"ok"} << false << 0 << "";
    QTest::newRow("write, no reader") << "write" << QStringList{"silent"} << false << 1 << "";
    QTest::newRow("write, absent") << "write" << QStringList{"absent"} << false << 5 << "";
    QTest::newRow("write, not acknowledged") << "write" << QStringList{"noack"} << false << 4 << "";
    QTest::newRow("write, a reader and a named port without one")
        << "write" << QStringList{"ok", "silent"} << false << 6 << "1 of 2 readers configured";
    // With no success the weightier failure decides: a missing acknowledgement (4) goes before no
    // reader (1), and in the next row a port that cannot be opened (5) goes before both.
    QTest::newRow("write, not acknowledged and no reader")
        << "write" << QStringList{"noack", "silent"} << false << 4 << "0 of 2 readers configured";
    QTest::newRow("write, not acknowledged and busy")
        << "write" << QStringList{"noack", "busy"} << false << 5 << "0 of 2 readers configured";
    // The same two ports named with --port give 6 and "1 of 2". Under --all the silent one drops
    // out of the total as well as out of the status.
    QTest::newRow("write --all, an empty port does not count")
        << "write" << QStringList{"ok", "silent"} << true << 0 << "1 of 1 readers configured";
}

void tst_CliOutcomes::exitStatus()
{
    QFETCH(QString, command);
    QFETCH(QStringList, ports);
    QFETCH(bool, all);
    QFETCH(int, status);
    QFETCH(QString, summary);
    if (all && !adapterOfThisMachine().isEmpty())
        QSKIP("--all would reach an adapter of this machine");

    // Declared before holders, so that the ports held open are closed before the readers behind
    // them are destroyed. The pointers keep each object in place while the vectors grow.
    std::vector<std::unique_ptr<VirtualReader>> readers;
    std::vector<std::unique_ptr<QSerialPort>> holders;
    QStringList args{command};
    if (command == u"write") {
        // At 9600, as the readers are: found at the first attempt, the same rate after it.
        const QString file = m_dir.filePath(QStringLiteral("9600.set"));
        QFile f(file);
        // Each byte takes three characters, two digits and a space, so offset 15 is the sixth
        // byte, the rate: 06 for 19200 becomes 00 for 9600. The replacement works on a copy, as
        // Settings is const.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(QByteArray(Settings).replace(15, 2, "00")));
        args << file;
    }
    QMap<int, QString> com;
    for (const QString &kind : std::as_const(ports)) {
        QString device = m_dir.filePath(QStringLiteral("absent%1").arg(com.size()));
        if (kind != u"absent") {
            readers.push_back(std::make_unique<VirtualReader>(9600));
            VirtualReader &reader = *readers.back();
            if (kind == u"noack")
                reader.setBehaviour(Behaviour::NoAck);
            if (kind == u"silent")
                reader.setBehaviour(Behaviour::Silent);
            device = reader.devicePath();
            if (kind == u"busy") {
                // QSerialPort opens a port for exclusive use, and this one stays open until the
                // test returns, so the program meets a port in use.
                holders.push_back(std::make_unique<QSerialPort>());
                holders.back()->setPortName(device);
                QVERIFY(holders.back()->open(QIODevice::ReadWrite));
            }
        }
        // Size plus one numbers the ports from 1 in row order: the first becomes COM1, the second
        // COM2.
        com.insert(int(com.size()) + 1, device);
        if (!all)
            args << "--port" << device;
    }
    args << (all ? QStringList{"--all"} : QStringList()) << "--baud"
         << "9600";
    const CliRun run = runCli(args, all ? com : QMap<int, QString>());
    QCOMPARE(run.status, status);
    if (!summary.isEmpty())
        QVERIFY2(run.errText().contains(summary), run.err);
}

void tst_CliOutcomes::exitRuleWrittenOnce()
{
    const CliRun help = runCli({"--help"});
    QCOMPARE(help.status, 0);
    const QString helpRule = exitParagraph(help.outText());
    QVERIFY2(helpRule.startsWith(QLatin1String("0 every counted port done;")), help.out);
    // A setting file that cannot be written is 3 as one that cannot be read (make -o).
    QVERIFY2(helpRule.contains(QLatin1String("; 3 a setting file could not be read or written;")),
             help.out);
    // /dev/full can be opened but refuses the data as a full disk would, so this reaches the
    // failure of writing, not of opening.
    const CliRun full = runCli({"make", "-o", "/dev/full"});
    QCOMPARE(full.status, 3);
    QVERIFY2(full.errText().contains(QLatin1String("\"/dev/full\" could not be written")),
             full.err);

    QString readme = fileText(QStringLiteral(QK4710_SOURCE_DIR "/README.md"));
    // Starts at the section's heading, so that the same label earlier in the README is not picked
    // up.
    readme = readme.mid(readme.indexOf(QLatin1String("## Command line")));
    QCOMPARE(exitParagraph(readme), helpRule);

    const QString man = fileText(QStringLiteral(QK4710_SOURCE_DIR "/src/cli/qk4710.1.in"));
    const qsizetype from = man.indexOf(QLatin1String(".SH EXIT STATUS\n"));
    QVERIFY(from >= 0);
    // The heading with its line end has 16 characters. Here the whole section up to the next .SH
    // is the rule, without the "Exit status:" label.
    const qsizetype body = from + 16;
    const QString section = man.mid(body, man.indexOf(QLatin1String("\n.SH "), body) - body);
    QCOMPARE(words(section), helpRule);
}

// The locales under which the windows are in Chinese, as --help, the README and the utility's
// manual page name them.
void tst_CliOutcomes::chineseLocalesNamedAlike()
{
    // Gives each locale once and sorted, so neither order nor repetition in a text matters. A
    // suffix does no harm: zh_CN.UTF-8 counts as zh_CN, while zh_Hant does not match.
    const auto locales = [](const QString &text) {
        QStringList found;
        static const QRegularExpression locale(QStringLiteral("\\bzh_[A-Z]{2}\\b"));
        for (const QRegularExpressionMatch &m : locale.globalMatch(text))
            if (!found.contains(m.captured()))
                found << m.captured();
        found.sort();
        return found;
    };
    const CliRun help = runCli({"--help"});
    QCOMPARE(help.status, 0);
    const QStringList named = locales(help.outText());
    // The extra parentheses keep the preprocessor from taking the commas in the braces as
    // separators of macro arguments.
    QCOMPARE(named, (QStringList{"zh_CN", "zh_HK", "zh_MO", "zh_SG", "zh_TW"}));

    QString readme = fileText(QStringLiteral(QK4710_SOURCE_DIR "/README.md"));
    readme = readme.mid(readme.indexOf(QLatin1String("## Languages")));
    // Cuts at the next heading of the same level; a ### heading does not match and stays inside.
    // If this is the last section, indexOf gives -1 and left returns all of it.
    readme = readme.left(readme.indexOf(QLatin1String("\n## "), 1));
    QCOMPARE(locales(readme), named);

    QString man = fileText(QStringLiteral(QK4710_SOURCE_DIR "/packaging/qk4710-utility.1.in"));
    man = man.mid(man.indexOf(QLatin1String(".SH ENVIRONMENT")));
    man = man.left(man.indexOf(QLatin1String("\n.SH "), 1));
    QCOMPARE(locales(man), named);
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(tst_CliOutcomes)
#include "tst_clioutcomes.moc"
