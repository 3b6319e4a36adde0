/*
 * Checks the order in which SearchPlan tries ports and rates, and how a failure code of 8002
 * shortens the search. run() drives a plan to its end, handing each attempt's failure to the
 * following next() call, and records the port and rate of each attempt. The tests compare that
 * record with lists built by ports().
 */
#include "reader/SearchOrder.h"
#include "support/ComPorts.h"

#include <QTest>

using Attempts = QList<QPair<int, QString>>;
Q_DECLARE_METATYPE(Attempts)

namespace {

// Runs a plan; the previous attempt leaves 8002 at the given attempt numbers (1-based), the
// code of a failed read otherwise.
Attempts run(const QList<int> &invalidAt)
{
    Attempts made;
    SearchPlan plan;
    int failure = 0;
    while (plan.next(failure)) {
        made.append({plan.port(), SearchOrder::baudText(plan.slot())});
        // The attempt is already in the list, so its size is the attempt's 1-based number. The
        // code set here reaches the plan at the next call of next().
        failure = invalidAt.contains(int(made.size())) ? 8002 : 8018;
        // Stops a plan that would not end. The full order has 40 attempts, so a correct plan stays
        // well below this.
        if (made.size() > 100)
            break;
    }
    return made;
}

Attempts ports(const QString &baud, int from, int to)
{
    Attempts out;
    for (int p = from; p <= to; ++p)
        out.append({p, baud});
    return out;
}

} // namespace

class TestSearchOrder : public QObject
{
    Q_OBJECT

private slots:
    void fullOrder();
    void listPositions();
    void portCountRule_data();
    void portCountRule();

private:
    MappedPorts m_ports;
};

void TestSearchOrder::fullOrder()
{
    Attempts expected;
    for (const char *baud :
         {"9600", "1200", "19200", "57600", "115200", "38400", "4800", "2400", "600", "300"})
        expected += ports(QString::fromLatin1(baud), 1, 4);
    QCOMPARE(run({}), expected);
    // Ten rates on four ports each.
    QCOMPARE(run({}).size(), 40);
}

void TestSearchOrder::listPositions()
{
    // The settings window's list: 9600, 300, 600, 1200, 2400, 4800, 19200, 38400, 57600, 115200.
    const QStringList list = {"9600", "300",   "600",   "1200",  "2400",
                              "4800", "19200", "38400", "57600", "115200"};
    // Slots follow the search order and the list follows its own, so the position of each slot
    // must lead back to the same rate.
    for (int slot = 0; slot < Protocol::RateCount; ++slot)
        QCOMPARE(list.at(SearchOrder::listPosition(slot)), SearchOrder::baudText(slot));
    QCOMPARE(SearchOrder::listPosition(1), 3); // 1200
}

void TestSearchOrder::portCountRule_data()
{
    QTest::addColumn<QList<int>>("invalidAt");
    QTest::addColumn<Attempts>("expected");
    QTest::addColumn<int>("portCount");
    // The running inner loop keeps its bound; the next rate tries no port.
    QTest::newRow("after the first attempt") << QList<int>{1} << ports("9600", 1, 4) << 0;
    // The code of attempt 4 is handed over in the call that gives attempt 5. The second rate has
    // then begun with its bound of four, so it still runs to the end.
    QTest::newRow("after the last port of a rate")
        << QList<int>{4} << ports("9600", 1, 4) + ports("1200", 1, 4) << 0;
    QTest::newRow("in the middle of the second rate")
        << QList<int>{6} << ports("9600", 1, 4) + ports("1200", 1, 4) << 0;
    // Lowered by four each time, below zero.
    QTest::newRow("twice") << QList<int>{1, 2} << ports("9600", 1, 4) << -4;
}

void TestSearchOrder::portCountRule()
{
    QFETCH(QList<int>, invalidAt);
    QFETCH(Attempts, expected);
    QFETCH(int, portCount);
    QCOMPARE(run(invalidAt), expected);

    // A second plan is run because run() does not hand back its own. The comparison above must
    // come first: it leaves the test when a plan runs on, while this loop has no limit.
    SearchPlan plan;
    int failure = 0;
    int made = 0;
    while (plan.next(failure))
        failure = invalidAt.contains(++made) ? 8002 : 0;
    QCOMPARE(int(plan.portCount()), portCount);
}

QTEST_APPLESS_MAIN(TestSearchOrder)
#include "tst_searchorder.moc"
