#include "VirtualReader.h"
#include "engine/ReaderJob.h"
#include "reader/Protocol.h"
#include "reader/SearchOrder.h"
#include "support/ComPorts.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <thread>

using Behaviour = VirtualReader::Behaviour;
using Status = JobResult::Status;

namespace {

// The length is given because the second byte is zero: taken as a plain C string, the array would
// end after its first byte.
const QByteArray Request("\x1b\x00\x0d", 3);

// A whole command (prefix "Q") giving the reader the rate of code.
QByteArray command(int code)
{
    QByteArray bytes =
        QByteArray::fromHex("1b 1d 00 10 1d 06 00 00 00 10 01 51 ff ff ff ff ff ff 00 "
                            "ff ff ff ff ff ff ff 00 ff ff ff ff ff ff ff");
    // Overwrites the rate in the fixed bytes, so commands made here differ in this one byte and
    // tests can compare them whole with what the reader heard.
    bytes[Protocol::BaudCodeByte] = char(code);
    return bytes;
}

// Sets just targets and rates; the other options keep their defaults until a test changes them.
// Without a command the job only searches.
ReaderJob::Options options(const QList<Target> &targets, const QList<int> &rates)
{
    ReaderJob::Options o;
    o.targets = targets;
    o.rates = rates;
    return o;
}

// Runs the job to its end; false when it has not ended in time.
bool runToEnd(ReaderJob &job, int timeoutMs = 15000)
{
    // The spy must exist before start(). A job that ends within start() has already sent its
    // signal, and wait() would then wait for another one until the timeout, so isFinished() is
    // asked first.
    QSignalSpy finished(&job, &ReaderJob::finished);
    job.start();
    return job.isFinished() || finished.wait(timeoutMs);
}

// Built from the constant, so the expected messages follow a change of the timeout.
const QString NoAckHere = QStringLiteral("no AA within %1 ms").arg(Protocol::AckTimeoutMs);

} // namespace

// The engine's state machine in-process, against virtual readers on pseudo-terminals: what
// the command line builds on, without its processes.
class TestReaderJob : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void findsAtItsRate_data();
    void findsAtItsRate();
    void nothingAnswers_data();
    void nothingAnswers();
    void write_data();
    void write();
    void retries_data();
    void retries();
    void cancelWhileAwaitingAck();
    void lossWhileConfirming();
    void unavailablePortGivenUp_data();
    void unavailablePortGivenUp();
    void twoPathsOfOneDevice();
    void lateLookAtAnAnswerInTime_data();
    void lateLookAtAnAnswerInTime();
    void writeOrder_data();
    void writeOrder();

private:
    MappedPorts m_ports; // the jobs here open only the readers' own devices
};

void TestReaderJob::cleanup()
{
    unmapPorts();
}

void TestReaderJob::findsAtItsRate_data()
{
    // The attempts are the rate's place in the search order 0, 3, 6, 8, 9 and so on: 9600 has code
    // 0 and comes first, 1200 has code 3 and comes second, and 115200 is reached fifth.
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<int>("attempts");
    QTest::newRow("9600") << 9600 << 1;
    QTest::newRow("1200") << 1200 << 2;
    QTest::newRow("115200") << 115200 << 5;
}

void TestReaderJob::findsAtItsRate()
{
    QFETCH(qint32, baud);
    QFETCH(int, attempts);
    VirtualReader reader(baud);
    ReaderJob job(options({{QString(), reader.devicePath()}}, SearchOrder::searchRates()));
    QSignalSpy started(&job, &ReaderJob::attemptStarted);
    QVERIFY(runToEnd(job));
    const JobResult &r = job.result();
    QCOMPARE(r.status, Status::Found);
    QCOMPARE(job.phase(), ReaderJob::Phase::Done);
    QCOMPARE(r.fromCode, Protocol::rateCode(baud));
    QCOMPARE(r.answer, QStringLiteral("QK4710 V1.3"));
    QCOMPARE(r.searchAttempts, attempts);
    QCOMPARE(r.attempts, 1);
    QCOMPARE(started.count(), attempts);
    QCOMPARE(started.last().at(2).toInt(), attempts);
    QCOMPARE(started.last().at(3).toInt(), Protocol::RateCount);
    QCOMPARE(job.phaseText(),
             QStringLiteral("found at %1 baud").arg(Protocol::rateText(r.fromCode)));
    // The found reader's link stays open at its rate for whoever goes on with it.
    QVERIFY(job.foundLink());
    QCOMPARE(job.foundLink()->baud(), baud);
    // The attempt answered is asked twice: a reader answers the same again.
    QCOMPARE(reader.receivedBytes(), Request.repeated(attempts + 1));
}

void TestReaderJob::nothingAnswers_data()
{
    // Being named changes only the status of an absent port, from NotFound to SerialError; the
    // message and the attempts stay the same. The absent port still counts one attempt for each of
    // the two rates.
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("named");
    QTest::addColumn<Status>("status");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<QString>("message");
    QTest::newRow("silent") << true << false << Status::NotFound << 2
                            << "no answer at 9600, 1200 baud";
    QTest::newRow("absent") << false << false << Status::NotFound << 2
                            << "/nonexistent/ttyQK3 does not exist";
    QTest::newRow("absent, named")
        << false << true << Status::SerialError << 2 << "/nonexistent/ttyQK3 does not exist";
}

void TestReaderJob::nothingAnswers()
{
    QFETCH(bool, present);
    QFETCH(bool, named);
    QFETCH(Status, status);
    QFETCH(int, attempts);
    QFETCH(QString, message);
    VirtualReader reader(9600);
    reader.setBehaviour(Behaviour::Silent);
    const QString device = present ? reader.devicePath() : QStringLiteral("/nonexistent/ttyQK3");
    ReaderJob::Options o = options({{QString(), device}}, {0, 3});
    o.named = named;
    ReaderJob job(o);
    QVERIFY(runToEnd(job));
    QCOMPARE(job.result().status, status);
    QCOMPARE(job.phase(), ReaderJob::Phase::Failed);
    QCOMPARE(job.result().searchAttempts, attempts);
    QCOMPARE(job.result().message, message);
    QVERIFY(!job.foundLink());
}

void TestReaderJob::write_data()
{
    QTest::addColumn<Behaviour>("behaviour");
    QTest::addColumn<int>("code");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("heard");
    QTest::addColumn<bool>("again"); // then asked at the new rate again, twice or more
    const int to19200 = Protocol::rateCode(19200);
    const int to1200 = Protocol::rateCode(1200);
    // The search: 9600 unanswered, 1200 asked twice.
    const QByteArray found = Request.repeated(3);
    QTest::newRow("acknowledged, new rate")
        << Behaviour::Normal << to19200 << Status::Ok << QString()
        << found + command(to19200) + Request << false;
    QTest::newRow("acknowledged, same rate")
        << Behaviour::Normal << to1200 << Status::Ok << QString()
        << found + command(to1200) + Request << false;
    QTest::newRow("no AA, but at the new rate and no longer at the old")
        << Behaviour::Unacked << to19200 << Status::Ok
        << "no acknowledgement, but it answers at its new rate and no longer at the old"
        << found + command(to19200) + Request.repeated(2) << false;
    QTest::newRow("no AA, not at the new rate")
        << Behaviour::NoAck << to19200 << Status::NoAck
        << "the reader did not acknowledge the settings (" + NoAckHere +
               "), and does not answer at 19200 baud"
        << found + command(to19200) << true;
    QTest::newRow("no AA, same rate")
        << Behaviour::NoAck << to1200 << Status::NoAck
        << QStringLiteral("the reader did not acknowledge the settings (no AA within %1 ms)")
               .arg(ReaderJob::LateAckMs)
        << found + command(to1200) << false;
}

void TestReaderJob::write()
{
    QFETCH(Behaviour, behaviour);
    QFETCH(int, code);
    QFETCH(Status, status);
    QFETCH(QString, message);
    QFETCH(QByteArray, heard);
    QFETCH(bool, again);
    VirtualReader reader(1200);
    reader.setBehaviour(behaviour);
    ReaderJob::Options o = options({{QString(), reader.devicePath()}}, {0, 3});
    o.command = command(code);
    ReaderJob job(o);
    QStringList texts; // the progress display's account at each change
    connect(&job, &ReaderJob::phaseChanged, this, [&] {
        if (texts.isEmpty() || texts.last() != job.phaseText())
            texts << job.phaseText();
    });
    QVERIFY(runToEnd(job));
    const JobResult &r = job.result();
    QCOMPARE(r.status, status);
    QCOMPARE(r.message, message);
    QCOMPARE(r.fromCode, 3);
    QCOMPARE(r.toCode, code);
    QCOMPARE(r.attempts, 1);
    QCOMPARE(r.searchAttempts, 2);
    const QByteArray wire = reader.receivedBytes();
    if (again) {
        // Asked again at the new rate while a late AA could come, and nothing else.
        const QByteArray asks = wire.mid(heard.size());
        QVERIFY2(wire.startsWith(heard) && asks.size() >= 2 * Request.size() &&
                     asks == Request.repeated(asks.size() / Request.size()),
                 wire.toHex(' '));
    } else {
        QCOMPARE(wire, heard);
    }
    QVERIFY(!job.foundLink());
    QVERIFY(texts.contains(QStringLiteral("waiting for the acknowledgement")));
    QCOMPARE(texts.contains(QStringLiteral("confirming at %1 baud").arg(Protocol::rateText(code))),
             again || heard.endsWith(Request));
    QCOMPARE(texts.last(), job.phaseText());
}

void TestReaderJob::retries_data()
{
    // The tries are one more than the retries when none succeeds: 2 retries give 3. In the last
    // row mended is true but has no effect, because a second try never begins.
    QTest::addColumn<int>("retries");
    QTest::addColumn<bool>("mended");
    QTest::addColumn<Status>("status");
    QTest::addColumn<int>("attempts");
    QTest::newRow("mended on the retry") << 1 << true << Status::Ok << 2;
    QTest::newRow("retries used up") << 2 << false << Status::NoAck << 3;
    QTest::newRow("no retry") << 0 << true << Status::NoAck << 1;
}

void TestReaderJob::retries()
{
    QFETCH(int, retries);
    QFETCH(bool, mended);
    QFETCH(Status, status);
    QFETCH(int, attempts);
    VirtualReader reader(1200);
    reader.setBehaviour(Behaviour::NoAck);
    ReaderJob::Options o = options({{QString(), reader.devicePath()}}, {0, 3});
    const int to19200 = Protocol::rateCode(19200);
    o.command = command(to19200);
    o.retries = retries;
    ReaderJob job(o);
    // The second search: the reader takes the next command well.
    connect(&job, &ReaderJob::attemptStarted, this, [&] {
        if (mended && job.result().attempts == 2)
            reader.setBehaviour(Behaviour::Normal);
    });
    QVERIFY(runToEnd(job));
    QCOMPARE(job.result().status, status);
    QCOMPARE(job.result().attempts, attempts);
    QCOMPARE(reader.configurationCount(), attempts);
    // Each try searches again before anything is written; a failed try is told even when a
    // later search found nothing at the new rate's confirmation.
    // A failed try asks again at the new rate while a late AA could come; one that succeeds
    // asks there once.
    const QByteArray search = Request.repeated(3); // 9600 unanswered, 1200 asked twice
    QByteArray wire = reader.receivedBytes();
    for (int i = 0; i < attempts; ++i) {
        QVERIFY2(wire.startsWith(search + command(to19200)), wire.toHex(' '));
        wire.remove(0, search.size() + command(to19200).size());
        // Up to the next try's search, which ends right before its command.
        const qsizetype next = wire.indexOf(command(to19200));
        const QByteArray asks = next < 0 ? wire : wire.left(next - search.size());
        wire.remove(0, asks.size());
        QVERIFY2(!asks.isEmpty() && asks == Request.repeated(asks.size() / Request.size()),
                 asks.toHex(' '));
        if (i == attempts - 1 && status == Status::Ok)
            QCOMPARE(asks, Request);
        else
            QVERIFY2(asks.size() >= 2 * Request.size(), asks.toHex(' '));
    }
    QVERIFY2(wire.isEmpty(), wire.toHex(' '));
}

void TestReaderJob::cancelWhileAwaitingAck()
{
    VirtualReader reader(9600);
    reader.setBehaviour(Behaviour::LateAck);
    reader.setAckDelayMs(200); // after the cut, within the 300 ms the job would have waited
    ReaderJob::Options o = options({{QString(), reader.devicePath()}}, {0});
    o.command = command(Protocol::rateCode(19200));
    ReaderJob job(o);
    QString cutDuring;
    connect(&job, &ReaderJob::phaseChanged, this, [&] {
        if (job.phaseText() == QLatin1String("waiting for the acknowledgement"))
            QTimer::singleShot(50, &job, [&] {
                cutDuring = job.phaseText();
                job.cancel();
            });
    });
    QVERIFY(runToEnd(job));
    QCOMPARE(cutDuring, QStringLiteral("waiting for the acknowledgement"));
    QCOMPARE(job.result().status, Status::Cancelled);
    QCOMPARE(job.result().message, QStringLiteral("interrupted"));
    QCOMPARE(job.phase(), ReaderJob::Phase::Failed);
    QCOMPARE(reader.configurationCount(), 1);
    // The port is closed at once, and a late AA changes nothing.
    QTRY_COMPARE_WITH_TIMEOUT(reader.lineSpeed(), 0, 2000);
    QTest::qWait(300); // the AA is due by now
    QCOMPARE(job.result().status, Status::Cancelled);
    QCOMPARE(reader.receivedBytes(), Request.repeated(2) + command(Protocol::rateCode(19200)));
}

void TestReaderJob::lossWhileConfirming()
{
    VirtualReader reader(9600);
    const QString device = reader.devicePath();
    ReaderJob::Options o = options({{QString(), device}}, {0});
    o.command = command(Protocol::rateCode(19200));
    o.retries = 1; // a reader gone is not searched for again in vain: the try ends the job
    ReaderJob job(o);
    // Unplugged as the request at the new rate goes out.
    connect(&job, &ReaderJob::traffic, this,
            [&](const Target &, qint32 baud, bool sent, const QByteArray &bytes) {
                // The search here runs only at 9600, so a Request at 19200 can only be the
                // confirmation, sent after the settings.
                if (sent && bytes == Request && baud == 19200)
                    reader.vanish();
            });
    QVERIFY(runToEnd(job));
    QCOMPARE(job.result().status, Status::SerialError);
    QCOMPARE(job.result().message,
             QStringLiteral("%1 went away after the settings were sent").arg(device));
    QCOMPARE(job.result().fromCode, 0);
    // The new rate is reported although it was never confirmed, because the settings had gone out.
    QCOMPARE(job.result().toCode, Protocol::rateCode(19200));
    // One command despite the retry allowed: losing the port ends the job, unlike a missing AA.
    QCOMPARE(reader.configurationCount(), 1);
}

void TestReaderJob::unavailablePortGivenUp_data()
{
    QTest::addColumn<bool>("giveUp");
    QTest::addColumn<int>("attempts");
    // The order: each rate on every target. A target given up makes no attempts after its
    // first, so the reader on the other is taken after fewer of them; one kept is tried at
    // every rate (its attempts fail at once), though only those before the reader's count.
    QTest::newRow("given up") << true << 3;
    QTest::newRow("tried at each rate") << false << 4;
}

void TestReaderJob::unavailablePortGivenUp()
{
    QFETCH(bool, giveUp);
    QFETCH(int, attempts);
    VirtualReader reader(1200);
    const Target absent{QStringLiteral("COM1"), QStringLiteral("/nonexistent/ttyQK1")};
    const Target there{QStringLiteral("COM2"), reader.devicePath()};
    ReaderJob::Options o = options({absent, there}, {0, 3, 6});
    o.giveUpUnavailable = giveUp;
    ReaderJob job(o);
    QList<Target> tried;
    connect(&job, &ReaderJob::attemptStarted, this, [&](const Target &target) { tried << target; });
    QVERIFY(runToEnd(job));
    QCOMPARE(job.result().status, Status::Found);
    QCOMPARE(job.result().target, there);
    QCOMPARE(job.result().fromCode, 3);
    // In search order the attempts are absent at code 0, reader at 0, absent at 3, reader at 3,
    // which makes 4. With the absent port given up after its first, the third drops out and 3
    // remain.
    QCOMPARE(job.result().searchAttempts, attempts);
    // These count signals, not places in the order. The absent port fails through all three rates
    // while the reader's answers are still awaited, so 3 + 2 signals come although only 4 attempts
    // are counted.
    QCOMPARE(tried.count(absent), giveUp ? 1 : 3);
    QCOMPARE(tried.count(there), 2);
}

void TestReaderJob::lateLookAtAnAnswerInTime_data()
{
    QTest::addColumn<int>("stalledAfter"); // which of the job's sends (from 1)
    QTest::addColumn<bool>("write");
    QTest::newRow("the first request") << 1 << false;
    QTest::newRow("the second request") << 2 << false;
    QTest::newRow("the command") << 3 << true;
}

// A busy machine runs the program late: what the reader sent in time counts, though the
// program looks only after the time for it has passed.
void TestReaderJob::lateLookAtAnAnswerInTime()
{
    QFETCH(int, stalledAfter);
    QFETCH(bool, write);
    VirtualReader reader(1200);
    ReaderJob::Options o = options({{QString(), reader.devicePath()}}, {3});
    if (write)
        o.command = command(6);
    ReaderJob job(o);
    // Once the reader has the bytes (it answers at once), this thread stops for longer than
    // any limit of the job.
    const qsizetype heard = stalledAfter == 3 ? 6 + 34 : 3 * stalledAfter;
    std::thread stall([&] {
        if (reader.waitForReceived(heard, 10000))
            QMetaObject::invokeMethod(
                this, [] { QThread::msleep(Protocol::SearchIdentification.timeoutMs + 300); },
                Qt::QueuedConnection);
    });
    const bool ended = runToEnd(job);
    stall.join();
    QVERIFY(ended);
    QCOMPARE(job.result().status, write ? Status::Ok : Status::Found);
    QCOMPARE(job.result().answer, QStringLiteral("QK4710 V1.3"));
    if (write)
        QCOMPARE(reader.baud(), 19200);
}

void TestReaderJob::twoPathsOfOneDevice()
{
    VirtualReader reader(1200);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("ttyQK"));
    QVERIFY(reader.linkAt(link));
    ReaderJob job(options({{QString(), link}, {QString(), reader.devicePath()}}, {0, 3}));
    QList<Target> tried;
    connect(&job, &ReaderJob::attemptStarted, this, [&](const Target &target) { tried << target; });
    QVERIFY(runToEnd(job));
    QCOMPARE(job.result().status, Status::Found);
    QCOMPARE(job.result().target.device, link);
    // The second name is never opened: only the first name's requests reached the reader (the
    // rate answered asked twice).
    QCOMPARE(tried.count(Target{QString(), reader.devicePath()}), 0);
    QCOMPARE(reader.receivedBytes(), Request.repeated(3));
}

void TestReaderJob::writeOrder_data()
{
    // The command's own rate moves to second place behind code 0, and the others keep their order.
    // For 300, code 1 goes from last to second; for 9600, already first, nothing changes.
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("19200") << 6 << QList<int>{0, 6, 3, 8, 9, 7, 5, 4, 2, 1};
    QTest::newRow("9600") << 0 << QList<int>{0, 3, 6, 8, 9, 7, 5, 4, 2, 1};
    QTest::newRow("300") << 1 << QList<int>{0, 1, 3, 6, 8, 9, 7, 5, 4, 2};
}

void TestReaderJob::writeOrder()
{
    QFETCH(int, code);
    QFETCH(QList<int>, order);
    QCOMPARE(SearchOrder::searchRates(), (QList<int>{0, 3, 6, 8, 9, 7, 5, 4, 2, 1}));
    QCOMPARE(ReaderJob::writeOrder(SearchOrder::searchRates(), command(code)), order);
    // A job with a command tries the rates in that order.
    ReaderJob::Options o = options({}, SearchOrder::searchRates());
    o.command = command(code);
    // The constructor has already reordered the rates. The job is never started, so it needs no
    // target.
    QCOMPARE(ReaderJob(o).options().rates, order);
}

// The jobs need an event loop for signals and timers but no widgets, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestReaderJob)
#include "tst_readerjob.moc"
