#include "reader/SetFile.h"
#include "support/ComPorts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// The setting file on its own: joining lines, the decoding rules and their refusals, reading
// and writing real files.
class TestSetFile : public QObject
{
    Q_OBJECT
private slots:
    void joinLines_data();
    void joinLines();
    void decode_data();
    void decode();
    void refuse_data();
    void refuse();
    void readLimit_data();
    void readLimit();
    void readUnreadable_data();
    void readUnreadable();
    void writeThenRead_data();
    void writeThenRead();
    void writeReplaces();
    void writeUnwritable_data();
    void writeUnwritable();

private:
    MappedPorts m_ports;
};

namespace {

// The 34 groups, each followed by a blank; a 33-group tail without its last blank makes the
// 101-character form.
QString groups(const char *spaced, bool lastBlank = true)
{
    QString text = QString::fromLatin1(spaced).simplified() + u' ';
    if (!lastBlank)
        text.chop(1);
    return text;
}

const char *const Example = "1b 1d 00 10 1d 06 FF 02 03 08 02 41 42 ff ff ff ff ff 00 ff ff ff "
                            "ff ff ff ff 01 58 ff ff ff ff ff ff";
const char *const Default = "1b 1d 00 10 1d 00 00 00 00 10 00 ff ff ff ff ff ff ff 00 ff ff ff "
                            "ff ff ff ff 00 ff ff ff ff ff ff ff";

bool runsAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace

void TestSetFile::joinLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::newRow("one line") << QByteArray("abc") << QStringLiteral("abc");
    QTest::newRow("CR LF") << QByteArray("ab\r\ncd\r\n") << QStringLiteral("abcd");
    QTest::newRow("lone CR") << QByteArray("ab\rcd") << QStringLiteral("abcd");
    QTest::newRow("lone LF") << QByteArray("ab\ncd\n") << QStringLiteral("abcd");
    QTest::newRow("mixed and empty lines")
        << QByteArray("a\r\r\nb\n\rc\n\n") << QStringLiteral("abc");
    QTest::newRow("blanks kept") << QByteArray(" a \r\n b ") << QStringLiteral(" a  b ");
    QTest::newRow("high bytes are Latin-1")
        << QByteArray("\xe9\xff") << QStringLiteral("\u00e9\u00ff");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestSetFile::joinLines()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QCOMPARE(SetFile::joinLines(content), text);
}

void TestSetFile::decode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("delimiter");
    QTest::addColumn<bool>("lock");
    QTest::addColumn<int>("formChar");
    QTest::addColumn<int>("charCount");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("postfix");
    QTest::addColumn<QString>("onRemove");

    QTest::newRow("example file") << groups(Example) << 6 << 2 << true << 3 << 7
                                  << QStringLiteral("AB") << QString() << QStringLiteral("X");
    QTest::newRow("default, 101 characters") << groups(Default, false) << 0 << 0 << false << 0 << 15
                                             << QString() << QString() << QString();
    QTest::newRow("seven characters each")
        << groups("1b 1d 00 10 1d 09 00 03 0F 0F 07 31 32 33 34 35 36 37 07 41 42 43 44 45 46 47 "
                  "07 61 62 63 64 65 66 67")
        << 9 << 3 << false << 15 << 14 << QStringLiteral("1234567") << QStringLiteral("ABCDEFG")
        << QStringLiteral("abcdefg");
    QTest::newRow("E9 and 4A") << groups("1b 1d 00 10 1d 01 00 01 0A 0A 02 E9 4A ff ff ff ff ff 00 "
                                         "ff ff ff ff ff ff ff 00 ff ff ff ff ff ff ff")
                               << 1 << 1 << false << 10 << 9 << QStringLiteral("\u00e9J")
                               << QString() << QString();
    QTest::newRow("ff ends, F does not")
        << groups("1b 1d 00 10 1d 07 00 00 01 01 02 F1 FF ff 42 ff ff ff 03 41 ff 42 43 ff ff ff "
                  "00 ff 41 42 ff ff ff ff")
        << 7 << 0 << false << 1 << 0 << QStringLiteral("\u00f1\u00ff") << QStringLiteral("A")
        << QString();
    QTest::newRow("lock 00") << groups(
                                    "1b 1d 00 10 1d 00 00 00 00 01 00 ff ff ff ff ff ff ff 00 ff "
                                    "ff ff ff ff ff ff 00 ff ff ff ff ff ff ff")
                             << 0 << 0 << false << 0 << 0 << QString() << QString() << QString();
    QTest::newRow("lock FF") << groups(
                                    "1b 1d 00 10 1d 00 FF 00 00 09 00 ff ff ff ff ff ff ff 00 ff "
                                    "ff ff ff ff ff ff 00 ff ff ff ff ff ff ff")
                             << 0 << 0 << true << 0 << 8 << QString() << QString() << QString();
    // The counts are not read: a field ends at its first "ff" slot, whatever its count says.
    QTest::newRow("counts not read")
        << groups("1b 1d 00 10 1d 00 00 00 0F 10 05 41 ff ff ff ff ff ff 00 42 ff ff ff ff ff ff "
                  "07 ff ff ff ff ff ff ff")
        << 0 << 0 << false << 15 << 15 << QStringLiteral("A") << QStringLiteral("B") << QString();
}

void TestSetFile::decode()
{
    QFETCH(QString, text);
    QString why;
    const std::optional<SetFile::Decoded> d = SetFile::decode(text, &why);
    QVERIFY2(d, qPrintable(why));
    QTEST(d->baudIndex, "baud");
    QTEST(d->delimiterIndex, "delimiter");
    QTEST(d->lockTicked, "lock");
    QTEST(d->formCharIndex, "formChar");
    QTEST(d->charCountIndex, "charCount");
    QTEST(d->prefix, "prefix");
    QTEST(d->postfix, "postfix");
    QTEST(d->onRemove, "onRemove");
}

void TestSetFile::refuse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason"); // a part of the reason given

    const QString good = groups(Example);
    const auto with = [&good](int position, const char *chars) {
        QString t = good;
        t.replace(position - 1, int(qstrlen(chars)), QLatin1String(chars));
        return t;
    };
    QTest::newRow("empty") << QString() << QStringLiteral("0 characters");
    QTest::newRow("100 characters") << good.left(100) << QStringLiteral("100 characters");
    QTest::newRow("103 characters") << good + u'x' << QStringLiteral("103 characters");
    QTest::newRow("uppercase opening") << with(1, "1B") << QStringLiteral("does not begin");
    QTest::newRow("other opening") << with(13, "1e") << QStringLiteral("does not begin");
    QTest::newRow("baud not a digit") << with(16, "0A") << QStringLiteral("baud rate code \"0A\"");
    QTest::newRow("delimiter 04") << with(22, "04") << QStringLiteral("delimiter code \"04\"");
    QTest::newRow("form character 16") << with(25, "16") << QStringLiteral("form character");
    QTest::newRow("form character 0G") << with(25, "0G") << QStringLiteral("form character");
    QTest::newRow("form character x3") << with(25, "x3") << QStringLiteral("form character");
    QTest::newRow("characters 00") << with(28, "00") << QStringLiteral("number of characters");
    QTest::newRow("characters 17") << with(28, "17") << QStringLiteral("number of characters");
    QTest::newRow("characters 0g") << with(28, "0g") << QStringLiteral("number of characters");
    QTest::newRow("lowercase code") << with(37, "4a") << QStringLiteral("prefix character 2");
    QTest::newRow("not hex") << with(58, "G1") << QStringLiteral("postfix character 1");
    QTest::newRow("blank slot") << with(85, "  ") << QStringLiteral("on-remove character 2");
    QTest::newRow("control character")
        << with(82, "\t8") << QStringLiteral("on-remove character 1");
}

void TestSetFile::refuse()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    QString why;
    QVERIFY(!SetFile::decode(text, &why));
    QVERIFY2(why.contains(reason), qPrintable(why));
}

void TestSetFile::readLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("32768 bytes") << qint64(32768) << true;
    QTest::newRow("32769 bytes") << qint64(32769) << false;
}

void TestSetFile::readLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The text, then line ends up to the size: the joined text stays the text.
    const QByteArray text = groups(Example).toLatin1();
    QByteArray content = text + QByteArray(size - text.size(), '\n');
    QFile file(dir.filePath(QStringLiteral("big.set")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), size);
    file.close();

    const SetFile::ReadResult r = SetFile::read(file.fileName());
    if (accepted) {
        QCOMPARE(r.status, SetFile::ReadResult::Ok);
        QCOMPARE(r.text, QString::fromLatin1(text));
    } else {
        QCOMPARE(r.status, SetFile::ReadResult::TooLarge);
        QVERIFY(r.reason.contains(QLatin1String("32768")));
        QVERIFY(r.text.isEmpty());
    }
}

void TestSetFile::readUnreadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("no permission") << QStringLiteral("no permission");
}

void TestSetFile::readUnreadable()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("x.set"));
    if (kind == u"folder") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("x.set")));
    } else if (kind == u"no permission") {
        if (runsAsRoot())
            QSKIP("root reads every file");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(groups(Example).toLatin1());
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
    }
    const SetFile::ReadResult r = SetFile::read(path);
    QCOMPARE(r.status, SetFile::ReadResult::Unreadable);
    QVERIFY(!r.reason.isEmpty());
    if (kind == u"folder")
        QCOMPARE(r.reason, QStringLiteral("it is a folder"));
}

void TestSetFile::writeThenRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("102 characters") << groups(Example);
    QTest::newRow("101 characters") << groups(Default, false);
}

void TestSetFile::writeThenRead()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.set"));
    QString why;
    QVERIFY2(SetFile::write(path, text, &why), qPrintable(why));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), text.toLatin1() + "\r\n"); // one line ending in CR LF

    const SetFile::ReadResult r = SetFile::read(path);
    QCOMPARE(r.status, SetFile::ReadResult::Ok);
    QCOMPARE(r.text, text);
    QVERIFY(SetFile::decode(r.text));
}

void TestSetFile::writeReplaces()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.set"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'z'));
    }
    QVERIFY(SetFile::write(path, groups(Example)));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), groups(Example).toLatin1() + "\r\n");
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.set")});
}

void TestSetFile::writeUnwritable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only folder") << QStringLiteral("read-only");
    QTest::newRow("missing folder") << QStringLiteral("missing");
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("/dev/full") << QStringLiteral("full");
}

void TestSetFile::writeUnwritable()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path;
    if (kind == u"read-only") {
        if (runsAsRoot())
            QSKIP("root writes into read-only folders");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ro")));
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("ro")),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        path = dir.filePath(QStringLiteral("ro/a.set"));
    } else if (kind == u"missing") {
        path = dir.filePath(QStringLiteral("no/such/folder/a.set"));
    } else if (kind == u"folder") {
        path = dir.path();
    } else {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        path = QStringLiteral("/dev/full");
    }
    QString why;
    QVERIFY(!SetFile::write(path, groups(Example), &why));
    QVERIFY(!why.isEmpty());
    if (kind == u"full")
        QVERIFY(QFileInfo(path).isFile() == false); // the device is still there, not replaced
}

QTEST_GUILESS_MAIN(TestSetFile)
#include "tst_setfile.moc"
