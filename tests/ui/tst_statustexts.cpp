// The status panels' texts in English, as the program's windows show them without a
// translation. The other tests compare panels through ui/StatusTexts.h; this one holds those
// texts to the words the reader's users know, blanks and dots counted.
#include "ui/StatusTexts.h"

#include <QTest>

#include <functional>

class TestStatusTexts : public QObject
{
    Q_OBJECT
private slots:
    void english_data();
    void english();
};

void TestStatusTexts::english_data()
{
    QTest::addColumn<std::function<QString()>>("text");
    QTest::addColumn<QString>("english");
    QTest::newRow("wait") << std::function(StatusTexts::wait) << "QK-4710 ON:Wait";
    QTest::newRow("auto searching")
        << std::function(StatusTexts::autoSearching) << "QK-4710 ON:Auto searching......";
    QTest::newRow("opening") << std::function(StatusTexts::opening) << "QK-4710 ON:Opening.......";
    QTest::newRow("no open") << std::function(StatusTexts::noOpen) << "QK-4710 ON:No Open";
    QTest::newRow("cancelled") << std::function(StatusTexts::noOpenCancelled)
                               << "QK-4710 ON:No open";
    QTest::newRow("device lost") << std::function(StatusTexts::deviceLost)
                                 << "QK-4710 ON:Device lost";
    QTest::newRow("on") << std::function(StatusTexts::on) << "QK-4710 ON:";
    QTest::newRow("firmware") << std::function(StatusTexts::firmware) << "QK-4710 FW:v1.3";
    QTest::newRow("not found") << std::function(StatusTexts::notFound) << "QK-4710 Not Found!";
    QTest::newRow("does not find")
        << std::function(StatusTexts::doesNotFind) << "Doesn't find QK-4710(Device)";
}

void TestStatusTexts::english()
{
    QFETCH(std::function<QString()>, text);
    QFETCH(QString, english);
    QCOMPARE(text(), english);
}

QTEST_GUILESS_MAIN(TestStatusTexts)
#include "tst_statustexts.moc"
