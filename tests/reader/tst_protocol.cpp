/*
 * Checks that the baud rates written in the manual page and the bash completion are those of
 * Protocol, in the same order. Each data row names a document, a pattern that finds the list in
 * it, and the rates expected, built from Protocol::Rates or, for the search sentence, from
 * Protocol::SearchSlots. The test reads the document from the source tree, takes the numbers out
 * of the found list and compares them as text.
 */
#include "reader/Protocol.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

// The rate lists written out by hand for people (the manual page, the bash completion) are the
// protocol's: a rate added to Protocol::Rates or moved in SearchSlots fails here until they
// say the same.
class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void rateListsInTheDocuments_data();
    void rateListsInTheDocuments();
};

namespace {

QStringList allRates()
{
    QStringList rates;
    for (const char *rate : Protocol::Rates)
        rates.append(QString::fromLatin1(rate));
    return rates;
}

QStringList searchRates()
{
    QStringList rates;
    for (const int code : Protocol::SearchSlots)
        rates.append(Protocol::rateText(code));
    return rates;
}

} // namespace

void TestProtocol::rateListsInTheDocuments_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pattern"); // its first group holds the list
    QTest::addColumn<QStringList>("rates");

    const QString manPage = QStringLiteral("src/cli/qk4710.1.in");
    // After both levels of escaping the pattern looks for the roff source .BI \-\-baud " N" and
    // takes the rest of the line after "One of".
    QTest::newRow("manual page, --baud")
        << manPage << QStringLiteral("\\.BI \\\\-\\\\-baud \" N\"\nOne of ([^\n]*)\n")
        << allRates();
    // The group may not cross a full stop, so the match stays within the one sentence.
    QTest::newRow("manual page, search order")
        << manPage << QStringLiteral("search COM1 to COM4 at the same time, each at ([^.]*?) baud")
        << searchRates();
    QTest::newRow("bash completion, --baud")
        << QStringLiteral("src/cli/qk4710.bash")
        << QStringLiteral("--baud\\)\\s*\n\\s*COMPREPLY=\\(\\$\\(compgen -W \"([^\"]*)\"")
        << allRates();
}

void TestProtocol::rateListsInTheDocuments()
{
    QFETCH(QString, file);
    QFETCH(QString, pattern);
    QFETCH(QStringList, rates);

    QFile source(QStringLiteral(QK4710_SOURCE_DIR "/") + file);
    QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(source.errorString()));
    const QString text = QString::fromUtf8(source.readAll());
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    // A reworded sentence fails here, before an empty list could be compared.
    QVERIFY2(match.hasMatch(), qPrintable(file + QStringLiteral(": no rate list")));

    QStringList listed;
    // Only runs of digits count, so commas, blanks or an "or" between the rates do not matter, but
    // order and repeats do.
    QRegularExpressionMatchIterator number =
        QRegularExpression(QStringLiteral("[0-9]+")).globalMatch(match.captured(1));
    while (number.hasNext())
        listed.append(number.next().captured());
    QCOMPARE(listed, rates);
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
