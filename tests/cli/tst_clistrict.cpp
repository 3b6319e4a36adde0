#include "CliProcess.h"
#include "VirtualReader.h"
#include "support/ComPorts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using Behaviour = VirtualReader::Behaviour;

// Who the reader is, by the command line's stricter rule: another device that sends without
// being asked is never taken for it nor sent the command, bytes that waited in the line are
// neither its answer nor its acknowledgement, a device that answers at every rate is not shown
// to be configured, and a slow reader is.
class tst_CliStrict : public QObject
{
    Q_OBJECT
private slots:
    void streamingDeviceIsNotTheReader_data();
    void streamingDeviceIsNotTheReader();
    void watchSaysWhyItIsNotTheReader();
    void writeOutcome_data();
    void writeOutcome();

private:
    QString setFile();

    MappedPorts m_ports;
    QTemporaryDir m_dir;
};

namespace {

// 19200, the rest as a new settings window has it.
const QByteArray Settings = "1b 1d 00 10 1d 06 00 00 00 10 00 ff ff ff ff ff ff ff 00 ff ff ff ff "
                            "ff ff ff 00 ff ff ff ff ff ff ff\r\n";
const QByteArray Opening("\x1b\x1d\x00\x10\x1d", 5);

QJsonObject onlyResult(const CliRun &run)
{
    const QJsonArray results = QJsonDocument::fromJson(run.out).object().value("results").toArray();
    return results.size() == 1 ? results.first().toObject() : QJsonObject();
}

} // namespace

QString tst_CliStrict::setFile()
{
    const QString path = m_dir.filePath(QStringLiteral("strict.set"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Settings) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void tst_CliStrict::streamingDeviceIsNotTheReader_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<qint32>("streamBaud"); // the stream's own rate; at others it is noise
    QTest::newRow("find, a stream at 9600") << "find" << qint32(9600);
    QTest::newRow("write, a stream at 9600") << "write" << qint32(9600);
    QTest::newRow("write, a stream at 1200") << "write" << qint32(1200);
}

void tst_CliStrict::streamingDeviceIsNotTheReader()
{
    QFETCH(QString, command);
    QFETCH(qint32, streamBaud);
    // A GPS on COM1, the reader on COM2, both at the first rate searched.
    VirtualReader gps(streamBaud);
    gps.setBehaviour(Behaviour::Stream);
    VirtualReader reader(9600);
    QStringList args{command};
    if (command == u"write")
        args << setFile();
    args << "-v";
    const CliRun run = runCli(args, {{1, gps.devicePath()}, {2, reader.devicePath()}});
    QCOMPARE(run.status, 0);
    QVERIFY2(namesDevice(run.outText(), reader.devicePath()), run.out);
    QVERIFY2(!namesDevice(run.outText(), gps.devicePath()), run.out);
    if (streamBaud == 9600) {
        const QRegularExpression why(
            QStringLiteral("COM1 %1 at 9600: sends unasked \\(\".+\\): not a reader")
                .arg(QRegularExpression::escape(gps.devicePath())));
        QVERIFY2(why.match(run.errText()).hasMatch(), run.err);
    }
    QVERIFY2(!gps.receivedBytes().contains(Opening), gps.receivedBytes().toHex(' '));
    if (command == u"write") {
        QCOMPARE(reader.configurationCount(), 1);
        QCOMPARE(reader.baud(), 19200);
    }
}

// The station mode tells with -v as find and write do, and never sends it the command.
void tst_CliStrict::watchSaysWhyItIsNotTheReader()
{
    VirtualReader gps(9600);
    gps.setBehaviour(Behaviour::Stream);
    const QString plugged = m_dir.filePath(QStringLiteral("gps"));
    QProcess process;
    startCli(process, {"watch", setFile(), "-v", "--port", plugged});
    QByteArray err;
    QVERIFY(waitForErr(process, QStringLiteral("watching"), err));
    QVERIFY(gps.linkAt(plugged)); // plugged in
    QVERIFY2(waitForErr(process, QStringLiteral("sends unasked"), err, 15000),
             (err + process.readAllStandardOutput()).constData());
    QVERIFY2(err.contains(": not a reader"), err.constData());
    QVERIFY(signalCli(process, SIGINT));
    const CliRun run = finishCli(process, 10000);
    QCOMPARE(run.status, 130);
    QVERIFY2(!gps.receivedBytes().contains(Opening), gps.receivedBytes().toHex(' '));
}

void tst_CliStrict::writeOutcome_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("statusName");
    QTest::addColumn<QString>("message"); // a pattern
    QTest::addColumn<qint32>("baudAfter");

    // The token read is thrown away with what waited; the answer and the AA come after.
    QTest::newRow("a token read waiting in the line") << Behaviour::TokenWaiting << 0 << "ok"
                                                      << "^written and confirmed$" << qint32(19200);
    QTest::newRow("answers at every rate, no AA")
        << Behaviour::AnyRate << 4 << "not-confirmed"
        << "^answers at both 9600 and 19200 baud: whether it took the settings cannot be told$"
        << qint32(9600);
    QTest::newRow("the AA after 500 ms") << Behaviour::LateAck << 0 << "ok"
                                         << "^acknowledged late, after (\\d+) ms$" << qint32(19200);
    QTest::newRow("a wrong first byte after the command")
        << Behaviour::Noise << 4 << "no-ack"
        << "^the reader did not acknowledge the settings \\([0-9A-F]{2} came first, not AA\\), and "
           "does not answer at 19200 baud$"
        << qint32(9600);
    QTest::newRow("no AA, moved to its new rate")
        << Behaviour::Unacked << 0 << "ok"
        << "^no acknowledgement, but it answers at its new rate and no longer at the old$"
        << qint32(19200);
}

void tst_CliStrict::writeOutcome()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(int, status);
    QFETCH(QString, statusName);
    QFETCH(QString, message);
    QFETCH(qint32, baudAfter);

    VirtualReader reader(9600);
    reader.setBehaviour(behaviour);
    reader.setAckDelayMs(500);
    const CliRun run = runCli({"write", setFile(), "--port", reader.devicePath(), "--json"});
    QCOMPARE(run.status, status);
    const QJsonObject r = onlyResult(run);
    QCOMPARE(r.value("status").toString(), statusName);
    const QRegularExpressionMatch said =
        QRegularExpression(message).match(r.value("message").toString());
    QVERIFY2(said.hasMatch(), run.out);
    if (behaviour == Behaviour::LateAck) {
        const int ms = said.captured(1).toInt();
        QVERIFY2(ms >= 500 && ms < 1500, run.out);
    }
    QCOMPARE(r.value("from_baud").toInt(), 9600);
    QCOMPARE(r.value("to_baud").toInt(), 19200);
    QCOMPARE(reader.configurationCount(), behaviour == Behaviour::Noise ? 0 : 1);
    QCOMPARE(reader.baud(), baudAfter);
}

QTEST_GUILESS_MAIN(tst_CliStrict)
#include "tst_clistrict.moc"
