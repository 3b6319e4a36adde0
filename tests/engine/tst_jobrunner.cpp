#include "VirtualReader.h"
#include "engine/JobRunner.h"
#include "reader/Protocol.h"
#include "support/ComPorts.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

using Behaviour = VirtualReader::Behaviour;
using Status = JobResult::Status;

namespace {

// A whole command (prefix "Q") giving the reader 19200 baud.
QByteArray command()
{
    return QByteArray::fromHex("1b 1d 00 10 1d 06 00 00 00 10 01 51 ff ff ff ff ff ff 00 "
                               "ff ff ff ff ff ff ff 00 ff ff ff ff ff ff ff");
}

ReaderJob::Options one(const QString &device, const QList<int> &rates = {0, 3})
{
    ReaderJob::Options o;
    o.targets = {{QString(), device}};
    o.rates = rates;
    o.giveUpUnavailable = true;
    o.named = true;
    return o;
}

} // namespace

// Many jobs at once, as the command line runs them, without its process.
class TestJobRunner : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void portGivenUpWhileOthersGoOn();
    void interrupted();
    void interruptedBeforeItRuns();
    void searchesStoppedWritesGoOn();

private:
    MappedPorts m_ports;
};

void TestJobRunner::cleanup()
{
    unmapPorts();
}

void TestJobRunner::portGivenUpWhileOthersGoOn()
{
    VirtualReader at9600(9600);
    VirtualReader at1200(1200);
    const QString absent = QStringLiteral("/nonexistent/ttyQK2");
    JobRunner runner({one(at1200.devicePath()), one(absent), one(at9600.devicePath())});
    QList<ReaderJob *> order;
    connect(&runner, &JobRunner::jobFinished, this, [&](ReaderJob *job) { order << job; });
    QVERIFY(runner.run());
    QVERIFY(!runner.isInterrupted());
    const QList<ReaderJob *> &jobs = runner.jobs();
    QCOMPARE(jobs.size(), 3);
    // The absent port ends at once, the readers as they answer: the one at the first rate first.
    QCOMPARE(order, (QList<ReaderJob *>{jobs[1], jobs[2], jobs[0]}));
    QCOMPARE(jobs[1]->result().status, Status::SerialError);
    QCOMPARE(jobs[1]->result().searchAttempts, 1);
    QCOMPARE(jobs[0]->result().status, Status::Found);
    QCOMPARE(jobs[0]->result().fromCode, 3);
    QCOMPARE(jobs[2]->result().status, Status::Found);
    QCOMPARE(jobs[2]->result().fromCode, 0);
    QVERIFY(runner.elapsedMs() >= jobs[0]->result().elapsedMs);
}

void TestJobRunner::interrupted()
{
    VirtualReader silent(9600);
    silent.setBehaviour(Behaviour::Silent);
    VirtualReader reader(1200);
    JobRunner runner({one(silent.devicePath()), one(reader.devicePath())});
    QSignalSpy finished(&runner, &JobRunner::jobFinished);
    QTimer::singleShot(200, &runner, [&] { runner.interrupt(15); });
    QVERIFY(!runner.run());
    QVERIFY(runner.isInterrupted());
    QCOMPARE(runner.interruptSignal(), 15);
    // Cut while both still searched: both cancelled, neither told as finished.
    QCOMPARE(finished.count(), 0);
    for (ReaderJob *job : runner.jobs())
        QCOMPARE(job->result().status, Status::Cancelled);
    QTRY_COMPARE_WITH_TIMEOUT(silent.lineSpeed(), 0, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(reader.lineSpeed(), 0, 2000);
}

void TestJobRunner::interruptedBeforeItRuns()
{
    VirtualReader reader(9600);
    JobRunner runner({one(reader.devicePath())});
    runner.interrupt(2);
    QVERIFY(!runner.run());
    QCOMPARE(runner.interruptSignal(), 2);
    QTest::qWait(100);
    QCOMPARE(reader.receivedBytes(), QByteArray());
}

void TestJobRunner::searchesStoppedWritesGoOn()
{
    // As when the output is lost: the search still on stops, the write whose settings went out
    // runs to its confirmation, and a retry's search is never begun.
    VirtualReader writing(9600);
    writing.setBehaviour(Behaviour::LateAck);
    writing.setAckDelayMs(150);
    VirtualReader silent(9600);
    silent.setBehaviour(Behaviour::Silent);
    VirtualReader failing(9600);
    failing.setBehaviour(Behaviour::NoAck);
    ReaderJob::Options write = one(writing.devicePath(), {0});
    write.command = command();
    ReaderJob::Options retried = one(failing.devicePath(), {0});
    retried.command = command();
    retried.retries = 3;
    JobRunner runner({write, one(silent.devicePath(), {0, 3, 6}), retried});
    ReaderJob *writer = runner.jobs()[0];
    ReaderJob *failer = runner.jobs()[2];
    // Once both writes have sent their settings.
    const auto stopOnceSent = [&] {
        if (writer->settingsSent() && failer->settingsSent())
            runner.stopSearches();
    };
    connect(writer, &ReaderJob::phaseChanged, this, stopOnceSent);
    connect(failer, &ReaderJob::phaseChanged, this, stopOnceSent);
    QVERIFY(runner.run());
    QCOMPARE(writer->result().status, Status::Ok);
    QCOMPARE(runner.jobs()[1]->result().status, Status::Cancelled);
    QVERIFY(runner.jobs()[1]->result().elapsedMs < 800 * 3);
    QCOMPARE(failer->result().status, Status::Cancelled);
    QCOMPARE(failing.configurationCount(), 1);
}

QTEST_GUILESS_MAIN(TestJobRunner)
#include "tst_jobrunner.moc"
