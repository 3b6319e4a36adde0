/*
 * Tests the setting file from its text up to the disk: tables of good and bad texts go through
 * SetFile::decode, and real files, folders, pipes and devices go through SetFile::read and
 * SetFile::write. Failures that are hard to bring about are made with GuardedFile::Faults, with a
 * small disk that is filled up, or by running this program again as a child with an environment
 * variable set. The write tests share one rule: a save leaves either the complete new line or the
 * old file byte for byte, with nothing beside it. The faults are global to the process, so a test
 * clears them right after the save and before its checks.
 */
#include "reader/GuardedFile.h"
#include "reader/SetFile.h"
#include "support/ComPorts.h"
#include "support/ReachableCopy.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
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
    void writeIntoLockedFolder_data();
    void writeIntoLockedFolder();
    void writeFullDisk_data();
    void writeFullDisk();
    void writeFaults_data();
    void writeFaults();
    void writeInPlace();
    void writeLongName_data();
    void writeLongName();
    void writeHardLinked_data();
    void writeHardLinked();
    void killedAtEveryStep_data();
    void killedAtEveryStep();

private:
    // Not a slot, so QTest does not run it by itself; writeIntoLockedFolder calls it, directly or
    // in the child process.
    void checkWriteIntoLockedFolder(const QString &path, bool fullDisk);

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

// After the five opening groups, 06 is the baud rate index, FF the ticked lock, 02 the delimiter
// index, 03 the form character index and 08 the number of characters, whose index is one less, 7.
// Three blocks of a count and seven slots follow: 02 41 42 is the prefix AB, 00 an empty postfix
// and 01 58 the on-remove text X.
const char *const Example = "1b 1d 00 10 1d 06 FF 02 03 08 02 41 42 ff ff ff ff ff 00 ff ff ff "
                            "ff ff ff ff 01 58 ff ff ff ff ff ff";
// All three counts are 00 and their slots hold fillers. The number of characters is written in
// hex, so 10 is 16 and gives index 15.
const char *const Default = "1b 1d 00 10 1d 00 00 00 00 10 00 ff ff ff ff ff ff ff 00 ff ff ff "
                            "ff ff ff ff 00 ff ff ff ff ff ff ff";

// Root passes the permission checks of the file system, so tests that rely on a refusal are
// skipped or run again as another user.
bool runsAsRoot()
{
    return ::geteuid() == 0;
}

// The tail that several refusals share when only the case of the letters is wrong. The expected
// reasons are built with it, so a change of the wording is made in one place here.
const QString CaseRule = QStringLiteral("the codes are written in uppercase, the opening and "
                                        "fillers in lowercase");
// The environment variable that tells a child process it is the child, and hands it the path of
// the file to write.
const char *const ChildPath = "QK4710_TEST_LOCKED_FOLDER_FILE";
// The old file in the locked folder on a full disk: a whole page, no slack for the new line.
const QByteArray LockedOld(4096, 'o');

// Should a read or write wait on a named pipe, the other side that comes and goes after a
// while (flags O_WRONLY or O_RDONLY) releases it, so the check fails instead of hanging.
class PipeRelease
{
public:
    // The file name is encoded and copied into the thread's function, so the thread does not
    // depend on the caller's string.
    PipeRelease(const QString &path, int flags)
        : m_thread([this, flags, name = QFile::encodeName(path)] {
              // Waits up to 100 times 20 ms, about two seconds, in short sleeps, so that the
              // destructor need not wait long when nothing got stuck.
              for (int i = 0; i < 100 && !m_done; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              if (m_done)
                  return;
              // O_NONBLOCK keeps this thread from getting stuck itself: opening a pipe for writing
              // with no reader then fails at once. If the other side does wait in its open, this
              // open lets it go on, and the close ends the connection.
              const int fd = ::open(name.constData(), flags | O_NONBLOCK);
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    // The flag comes before the join, so the thread leaves its loop at the next look. Without the
    // join, destroying a thread that was started would end the program.
    ~PipeRelease()
    {
        m_done = true;
        m_thread.join();
    }

private:
    // Must stay declared before m_thread: members are initialised in this order, and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace

void TestSetFile::joinLines_data()
{
    // QFETCH and QTEST find a column by this name and type. Both must match in the test function,
    // and a mismatch shows only when the test runs.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::newRow("one line") << QByteArray("abc") << QStringLiteral("abc");
    QTest::newRow("CR LF") << QByteArray("ab\r\ncd\r\n") << QStringLiteral("abcd");
    QTest::newRow("lone CR") << QByteArray("ab\rcd") << QStringLiteral("abcd");
    QTest::newRow("lone LF") << QByteArray("ab\ncd\n") << QStringLiteral("abcd");
    QTest::newRow("mixed and empty lines")
        << QByteArray("a\r\r\nb\n\rc\n\n") << QStringLiteral("abc");
    // Only the line ends go. The blank before the CR LF and the one after it both stay, which
    // gives two in a row.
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
    // The highest values side by side: form character 0F is index 15, as it counts from 0, but 0F
    // characters is index 14, as that counts from 1. With all seven slots in use no filler ends a
    // text.
    QTest::newRow("seven characters each")
        << groups("1b 1d 00 10 1d 09 00 03 0F 0F 07 31 32 33 34 35 36 37 07 41 42 43 44 45 46 47 "
                  "07 61 62 63 64 65 66 67")
        << 9 << 3 << false << 15 << 14 << QStringLiteral("1234567") << QStringLiteral("ABCDEFG")
        << QStringLiteral("abcdefg");
    QTest::newRow("E9 and 4A") << groups("1b 1d 00 10 1d 01 00 01 0A 0A 02 E9 4A ff ff ff ff ff 00 "
                                         "ff ff ff ff ff ff ff 00 ff ff ff ff ff ff ff")
                               << 1 << 1 << false << 10 << 9 << QStringLiteral("\u00e9J")
                               << QString() << QString();
    // In the prefix, F1 and uppercase FF are characters and the lowercase ff after them ends the
    // text, so the 42 behind it is ignored and the count 02 fits. In the same way 41 ff 42 43
    // gives A, and ff 41 42 gives an empty text.
    QTest::newRow("ff ends, F does not")
        << groups("1b 1d 00 10 1d 07 00 00 01 01 02 F1 FF ff 42 ff ff ff 01 41 ff 42 43 ff ff ff "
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
    // Character 255 is written "FF" like any code; its count tells it from a filler.
    QTest::newRow("character 255")
        << groups("1b 1d 00 10 1d 00 00 00 0F 10 01 FF ff ff ff ff ff ff 00 ff ff ff ff ff ff ff "
                  "07 FF FF FF FF FF FF FF")
        << 0 << 0 << false << 15 << 15 << QStringLiteral("\u00ff") << QString()
        << QStringLiteral("\u00ff").repeated(7);
}

void TestSetFile::decode()
{
    QFETCH(QString, text);
    QString why;
    const std::optional<SetFile::Decoded> d = SetFile::decode(text, &why);
    // On a refusal the test stops here with the reason as its message, before the empty optional
    // is read.
    QVERIFY2(d, qPrintable(why));
    // QTEST compares with the column of that name in the current row.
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
    // Overwrites characters of a copy of the good text. Positions count from 1 as in the messages,
    // so group n begins at 3n - 2: the second prefix character is group 13, at position 37. A
    // replacement as long as what it covers keeps the length at 102, so the refusal comes from the
    // content.
    const auto with = [&good](int position, const char *chars) {
        QString t = good;
        t.replace(position - 1, int(qstrlen(chars)), QLatin1String(chars));
        return t;
    };
    // Only 101 and 102 characters pass, so these rows lie outside on both sides. The comma in the
    // next row's reason makes sure that one character is not called "characters".
    QTest::newRow("empty") << QString() << QStringLiteral("0 characters");
    QTest::newRow("1 character") << QStringLiteral("1") << QStringLiteral("holds 1 character,");
    QTest::newRow("100 characters") << good.left(100) << QStringLiteral("100 characters");
    QTest::newRow("103 characters") << good + u'x' << QStringLiteral("103 characters");
    QTest::newRow("uppercase opening")
        << with(1, "1B 1D 00 10 1D")
        << QStringLiteral("it begins with \"1B 1D 00 10 1D\": ") + CaseRule;
    QTest::newRow("other opening") << with(13, "1e") << QStringLiteral("does not begin");
    QTest::newRow("baud not a digit") << with(16, "0A") << QStringLiteral("baud rate code \"0A\"");
    QTest::newRow("delimiter 04") << with(22, "04") << QStringLiteral("delimiter code \"04\"");
    // The form character is one hex digit after a 0, so 16, 0G and x3 each break a different part
    // of that rule.
    QTest::newRow("form character 16") << with(25, "16") << QStringLiteral("form character");
    QTest::newRow("form character 0G") << with(25, "0G") << QStringLiteral("form character");
    QTest::newRow("form character x3") << with(25, "x3") << QStringLiteral("form character");
    // The accepted codes run from 01 to hex 10, for 1 to 16 characters; zero characters is not a
    // choice.
    QTest::newRow("characters 00") << with(28, "00") << QStringLiteral("number of characters");
    QTest::newRow("characters 17") << with(28, "17") << QStringLiteral("number of characters");
    QTest::newRow("characters 0g") << with(28, "0g") << QStringLiteral("number of characters");
    QTest::newRow("lowercase list code")
        << with(25, "0d")
        << QStringLiteral("the form character code \"0d\" is lowercase: ") + CaseRule;
    QTest::newRow("lowercase code")
        << with(37, "4a")
        << QStringLiteral("the prefix character 2 at position 37, \"4a\", is not a character "
                          "code: ") +
               CaseRule;
    // The example's postfix count is 00, yet a slot that is no code is still refused, and by its
    // own name instead of as a wrong count.
    QTest::newRow("not hex") << with(58, "G1") << QStringLiteral("postfix character 1");
    QTest::newRow("blank slot") << with(85, "  ") << QStringLiteral("on-remove character 2");
    // A tab and a digit fill the two places of the slot, so the length and the later positions
    // stay as they were.
    QTest::newRow("control character")
        << with(82, "\t8") << QStringLiteral("on-remove character 1");
    // The counts against what the slots give.
    QTest::newRow("count 08") << with(31, "08")
                              << QStringLiteral("the prefix count \"08\" is above 07");
    QTest::newRow("count 0A") << with(55, "0A")
                              << QStringLiteral("the postfix count \"0A\" is above 07");
    QTest::newRow("count not a code")
        << with(79, "x1") << QStringLiteral("the on-remove count \"x1\" is not one of 00 to 07");
    // Position 40 is the third prefix slot. Five uppercase FF are five characters 255, which with
    // 41 and 42 make seven against a count of 02.
    QTest::newRow("uppercase fillers")
        << with(40, "FF FF FF FF FF")
        << QStringLiteral("the prefix count is 02, but the prefix slots hold 7 characters (\"FF\" "
                          "fillers: ") +
               CaseRule + u')';
    QTest::newRow("count says more")
        << with(31, "03")
        << QStringLiteral("the prefix count is 03, but the prefix slots hold 2 characters");
    // Position 79 holds the on-remove count. The slot after it still holds 58, so one character
    // stands against a count of 00.
    QTest::newRow("count says fewer")
        << with(79, "00")
        << QStringLiteral("the on-remove count is 00, but the on-remove slots hold 1 character");
}

void TestSetFile::refuse()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    QString why;
    QVERIFY(!SetFile::decode(text, &why));
    // The column holds a part of the reason, so this looks for it inside the whole message, which
    // is shown if it is not there.
    QVERIFY2(why.contains(reason), qPrintable(why));
}

void TestSetFile::readLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("accepted");
    // The largest size that is read, 32 KiB, and the first one above it.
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
    // For 32768 bytes this adds 32666 line feeds to the 102 characters. Joining the lines drops
    // them again, so only the size of the file is put to the test.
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
        QVERIFY(r.reason.english().contains(QLatin1String("32768")));
        // A refused file gives no text, so a caller cannot take a part of it for settings.
        QVERIFY(r.text.isEmpty());
    }
}

void TestSetFile::readUnreadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // empty: any
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("it is a folder");
    QTest::newRow("missing") << QStringLiteral("missing") << QString();
    QTest::newRow("no permission") << QStringLiteral("no permission") << QString();
    QTest::newRow("named pipe") << QStringLiteral("pipe")
                                << QStringLiteral("it is a named pipe, not a file");
    QTest::newRow("device") << QStringLiteral("device")
                            << QStringLiteral("it is a device, not a file");
}

void TestSetFile::readUnreadable()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The kind "missing" has no branch below: the path simply stays without a file.
    QString path = dir.filePath(QStringLiteral("x.set"));
    // Declared after dir, so it is destroyed first and its thread has ended before the folder with
    // the pipe is deleted.
    std::unique_ptr<PipeRelease> release;
    if (kind == u"folder") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("x.set")));
    } else if (kind == u"pipe") {
        // No writer comes: a read that waited on it would not return.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        release = std::make_unique<PipeRelease>(path, O_WRONLY);
    } else if (kind == u"device") {
        // Reading this device works and gives no bytes, so the refusal has to come from the kind
        // of file and not from a failed read.
        path = QStringLiteral("/dev/null");
    } else if (kind == u"no permission") {
        if (runsAsRoot())
            QSKIP("root reads every file");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(groups(Example).toLatin1());
        file.close();
        // Leaves the owner the right to write but not to read. The file has to be written before
        // this, as root is the only user the rights would not stop.
        QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
    }
    const SetFile::ReadResult r = SetFile::read(path);
    QCOMPARE(r.status, SetFile::ReadResult::Unreadable);
    QVERIFY(!r.reason.isEmpty());
    if (!reason.isEmpty())
        QCOMPARE(r.reason.english(), reason);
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
    // Read with plain QFile first, so that the bytes on disk are checked apart from SetFile::read,
    // which drops line ends.
    QCOMPARE(file.readAll(), text.toLatin1() + "\r\n"); // one line ending in CR LF

    const SetFile::ReadResult r = SetFile::read(path);
    QCOMPARE(r.status, SetFile::ReadResult::Ok);
    // The text comes back exactly, the last blank included: 102 characters stay 102, and the form
    // without it stays 101.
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
        // Much longer than the new line of 104 bytes, so a rest of the old content would show
        // after the save. The inner block closes the file and so puts the bytes on disk before it.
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
    QTest::newRow("named pipe, no reader") << QStringLiteral("pipe");
}

void TestSetFile::writeUnwritable()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path;
    std::unique_ptr<PipeRelease> release;
    if (kind == u"pipe") {
        path = dir.filePath(QStringLiteral("pipe.set"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Here the other side is a reader: a write that waited for one would be let go by this and
        // then fail the check on the reason.
        release = std::make_unique<PipeRelease>(path, O_RDONLY);
    } else if (kind == u"read-only") {
        if (runsAsRoot())
            QSKIP("root writes into read-only folders");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ro")));
        // The folder can be entered and listed, but no file can be made in it.
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("ro")),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        path = dir.filePath(QStringLiteral("ro/a.set"));
    } else if (kind == u"missing") {
        path = dir.filePath(QStringLiteral("no/such/folder/a.set"));
    } else if (kind == u"folder") {
        // The target is itself an existing folder.
        path = dir.path();
    } else {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        // This device can be opened, but each write to it fails for lack of space, so the error
        // comes from the write and not from the open.
        path = QStringLiteral("/dev/full");
    }
    QString why;
    QVERIFY(!SetFile::write(path, groups(Example), &why));
    QVERIFY(!why.isEmpty());
    if (kind == u"full")
        QVERIFY(QFileInfo(path).isFile() == false); // the device is still there, not replaced
    if (kind == u"pipe")
        QCOMPARE(why, QStringLiteral("it is a named pipe that no program reads from"));
}

void TestSetFile::writeIntoLockedFolder_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("room") << false;
    // The new line must not cost the old file: refused, the file byte for byte.
    QTest::newRow("full disk") << true;
}

// The parent prepares the file and the folder, and checkWriteIntoLockedFolder does the save and
// the checks. As an ordinary user that happens in this process; as root the program starts itself
// again through setpriv for the same row, and the child's exit code decides.
void TestSetFile::writeIntoLockedFolder()
{
    // A writable file in a folder the user may not write: replaced in place. Run as root, the
    // check runs again as the user nobody, since root writes anywhere.
    QFETCH(bool, fullDisk);
    // The child enters this same function, so it has to turn off here, before it makes folders of
    // its own. The row's tag was passed to it, so fullDisk has the parent's value.
    if (qEnvironmentVariableIsSet(ChildPath)) {
        checkWriteIntoLockedFolder(qEnvironmentVariable(ChildPath), fullDisk);
        return;
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::unique_ptr<SmallDisk> disk;
    QString base = dir.path();
    if (fullDisk) {
        disk = std::make_unique<SmallDisk>();
        if (!disk->isMounted())
            QSKIP(qPrintable(disk->why()));
        base = disk->path();
    }
    const QString folder = base + QStringLiteral("/locked");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/a.set");
    // The old file has to be written before the disk is filled, as there is no room for it
    // afterwards.
    if (fullDisk) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(LockedOld), LockedOld.size());
        file.close();
        QVERIFY(disk->fill());
    } else {
        // Holds the default settings, so that the example settings written later can be told from
        // them.
        QVERIFY(SetFile::write(path, groups(Default, false)));
    }
    // The user nobody is neither the owner nor in the group, so the rights for others are the ones
    // that count in the child.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                            QFile::WriteOther));
    // Closed only now, after the file was made in it. Without the right to write here no temporary
    // file can be made, which leaves writing into the file itself.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                              QFile::ExeOther));
    if (!runsAsRoot()) {
        checkWriteIntoLockedFolder(path, fullDisk);
        // Given back also when a check in the helper failed, as a failed check returns only from
        // the helper. Otherwise the temporary folder could not be emptied at the end.
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return;
    }
    // The temporary folder is open to its owner alone. The right to enter it lets nobody reach the
    // file by its path.
    QVERIFY(QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ExeOther));
    const QStringList asNobody = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups")};
    const ReachableCopy program(QCoreApplication::applicationFilePath());
    const QString self = program.path();
    // A trial run as nobody. A setpriv that cannot be started and a program that nobody may not
    // execute both give a result other than 0, so both lead to the skip.
    if (self.isEmpty() || QProcess::execute(QStringLiteral("setpriv"),
                                            asNobody + QStringList{"test", "-x", self}) != 0)
        QSKIP("setpriv is missing, or the user nobody cannot reach this test program");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(ChildPath), path);
    // The home folder taken over from root may be closed to nobody.
    env.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The argument "function:tag" makes QTest run this one row and nothing else.
    child.start(QStringLiteral("setpriv"),
                asNobody + QStringList{self, QStringLiteral("writeIntoLockedFolder:") +
                                                 QString::fromLatin1(QTest::currentDataTag())});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    // QTest's exit code is the number of failed tests, so 0 means the child passed. Its messages,
    // error channel included, become the text of this failure.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
}

void TestSetFile::checkWriteIntoLockedFolder(const QString &path, bool fullDisk)
{
    const QString folder = QFileInfo(path).absolutePath();
    // Checks the premise first: if the folder could be written, the save could go the usual way
    // and the test would pass without testing anything.
    QVERIFY2(::access(QFile::encodeName(folder).constData(), W_OK) != 0,
             "the folder should be closed to this user");
    QString why;
    const bool written = SetFile::write(path, groups(Example), &why);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (fullDisk) {
        QVERIFY(!written);
        QCOMPARE(why, QStringLiteral("the disk is full"));
        QCOMPARE(file.readAll(), LockedOld);
    } else {
        QVERIFY2(written, qPrintable(why));
        QCOMPARE(file.readAll(), groups(Example).toLatin1() + "\r\n");
    }
    // Hidden files are listed too, so a temporary file whose name begins with a dot would be
    // found.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("a.set")});
}

void TestSetFile::writeFullDisk_data()
{
    QTest::addColumn<QByteArray>("old"); // empty: no file yet
    QTest::addColumn<bool>("inPlace");   // as in a folder closed to the user
    QTest::newRow("replacing a file") << QByteArray("old settings\r\n") << false;
    QTest::newRow("replacing a longer file") << QByteArray(300, 'o') << false;
    QTest::newRow("a new file") << QByteArray() << false;
    // In place, the new line would fit in the slack of the old file's last page: old files of
    // whole pages leave it none.
    QTest::newRow("in place") << QByteArray(4096, 'o') << true;
    QTest::newRow("in place, two pages") << QByteArray(8192, 'o') << true;
}

void TestSetFile::writeFullDisk()
{
    // A disk with no room left: the write fails with the reason, and the old file stays byte
    // for byte, with nothing left beside it.
    QFETCH(QByteArray, old);
    QFETCH(bool, inPlace);
    SmallDisk disk;
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.why()));
    const QString path = disk.filePath(QStringLiteral("a.set"));
    if (!old.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    // Filled only after the old file is in place; the save then has nothing left to grow into.
    QVERIFY(disk.fill());
    // Listed after the fill, so whatever the fill left on the disk belongs to the expected list.
    const QStringList before = disk.files();

    // Makes the creation of the temporary file fail as in a closed folder, which sends the save
    // the in-place way without a change of rights.
    if (inPlace)
        GuardedFile::Faults::failAt(GuardedFile::Faults::Step::Create, 1, EACCES);
    QString why;
    const bool written = SetFile::write(path, groups(Example), &why);
    // Cleared before the first check, because a failed check returns from the function and would
    // leave the fault set for the next row.
    GuardedFile::Faults::clear();
    QVERIFY(!written);
    QCOMPARE(why, QStringLiteral("the disk is full"));
    QCOMPARE(disk.files(), before);
    if (old.isEmpty()) {
        QVERIFY(!QFile::exists(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
    }
}

void TestSetFile::writeFaults_data()
{
    // A step of the write fails: the nth call of it, with that error. bytes 0: the setting
    // line through SetFile::write; else that many bytes through GuardedFile::write, in several
    // writes.
    using Step = GuardedFile::Faults::Step;
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("reason");
    const QString full = QStringLiteral("the disk is full");
    const QString denied = QStringLiteral("you may not write there");
    const QString io = QStringLiteral("the disk reported an error");
    // The first five rows follow a save through a temporary file in its order: write, sync, close,
    // rename. The target is not touched before the rename, so the old file survives each of them.
    QTest::newRow("write") << false << Step::Write << 1 << ENOSPC << 0 << full;
    QTest::newRow("third write of several")
        << false << Step::Write << 3 << ENOSPC << 200000 << full;
    QTest::newRow("sync") << false << Step::Sync << 1 << EIO << 0 << io;
    // A used-up quota is reported with the same words as a full disk.
    QTest::newRow("close") << false << Step::Close << 1 << EDQUOT << 0 << full;
    QTest::newRow("rename") << false << Step::Rename << 1 << EACCES << 0 << denied;
    // The in-place rows follow one save in its order: new content past the old end, sync, rewrite
    // at the start, sync, cut, last sync. That is why the second write of a short line is the
    // rewrite, while with 200000 bytes the second write still belongs to the part past the end.
    QTest::newRow("in place: the write past the end")
        << true << Step::Write << 1 << ENOSPC << 0 << full;
    QTest::newRow("in place: its sync") << true << Step::Sync << 1 << EIO << 0 << io;
    QTest::newRow("in place: a later write past the end")
        << true << Step::Write << 2 << ENOSPC << 200000 << full;
    QTest::newRow("in place: the rewrite at the start")
        << true << Step::Write << 2 << EIO << 0 << io;
    QTest::newRow("in place: the sync of the rewrite") << true << Step::Sync << 2 << EIO << 0 << io;
    QTest::newRow("in place: the cut") << true << Step::Truncate << 1 << EIO << 0 << io;
    QTest::newRow("in place: the last sync") << true << Step::Sync << 3 << EIO << 0 << io;
}

void TestSetFile::writeFaults()
{
    using GuardedFile::Faults::Step;
    QFETCH(bool, inPlace);
    QFETCH(Step, step);
    QFETCH(int, nth);
    QFETCH(int, error);
    QFETCH(int, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.set"));
    const QByteArray old = "old settings\r\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }

    // Two faults are set at once: the failed Create leads to the in-place way, and the one below
    // strikes further along it.
    if (inPlace)
        GuardedFile::Faults::failAt(Step::Create, 1, EACCES);
    GuardedFile::Faults::failAt(step, nth, error);
    QString why;
    // The setting line of 104 bytes goes out in a single write, so the rows that need a later one
    // pass their own block of bytes straight to GuardedFile.
    const bool written = bytes == 0 ? SetFile::write(path, groups(Example), &why)
                                    : GuardedFile::write(path, QByteArray(bytes, 'n'), &why);
    GuardedFile::Faults::clear();
    QVERIFY(!written);
    QCOMPARE(why, reason);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Holds also for the rows that fail after the start was rewritten: by then the old bytes are
    // overwritten, so the save has to put them back.
    QCOMPARE(file.readAll(), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("a.set")});
}

void TestSetFile::writeInPlace()
{
    // With no temporary file allowed beside it, the file itself is rewritten: the same file,
    // the new content, nothing left over.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.set"));
    // One old file shorter than the new line of 104 bytes and one longer, so the file has to grow
    // in the first round and to be cut in the second.
    for (const QByteArray &old : {QByteArray("old\r\n"), QByteArray(3000, 'o')}) {
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), old.size());
        }
        struct stat before
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        GuardedFile::Faults::failAt(GuardedFile::Faults::Step::Create, 1, EACCES);
        QString why;
        const bool written = SetFile::write(path, groups(Example), &why);
        GuardedFile::Faults::clear();
        QVERIFY2(written, qPrintable(why));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), groups(Example).toLatin1() + "\r\n");
        struct stat after
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        // The same inode number shows that the file was rewritten; a renamed temporary file would
        // have brought its own.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("a.set")});
    }
}

void TestSetFile::writeLongName_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("exists");
    QTest::newRow("244 bytes, new") << 244 << false;
    QTest::newRow("255 bytes, new") << 255 << false;
    QTest::newRow("255 bytes, replaced") << 255 << true;
}

void TestSetFile::writeLongName()
{
    // The disk takes names of 255 bytes; the temporary file's name must not be longer.
    QFETCH(int, length);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The name is plain ASCII, so characters and bytes agree: 251 times n and the four of ".set"
    // make 255.
    const QString name = QString(length - 4, u'n') + QStringLiteral(".set");
    const QString path = dir.filePath(name);
    // Written with other settings, so the content check below can tell the second save from this
    // one.
    if (exists)
        QVERIFY(SetFile::write(path, groups(Default, false)));
    QString why;
    QVERIFY2(SetFile::write(path, groups(Example), &why), qPrintable(why));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), groups(Example).toLatin1() + "\r\n");
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TestSetFile::writeHardLinked_data()
{
    QTest::addColumn<bool>("fails"); // the rewrite's cut fails: the old text comes back
    QTest::newRow("written") << false;
    QTest::newRow("a step fails") << true;
}

void TestSetFile::writeHardLinked()
{
    // A file with other names: rewritten in place, so that every name shows the new settings
    // (a rename would leave the others on the old file); on failure every name the old ones.
    QFETCH(bool, fails);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.set"));
    const QString other = dir.filePath(QStringLiteral("other.set"));
    const QByteArray old = groups(Default, false).toLatin1() + "\r\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    // A second name for the same file, not a copy: a change made through one name shows through
    // both.
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    struct stat before
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    // The cut comes after the rewrite at the start, so when it fails the new text is already in
    // the file and has to be undone. No Create fault is set here, as the second name alone must
    // lead to the in-place way.
    if (fails)
        GuardedFile::Faults::failAt(GuardedFile::Faults::Step::Truncate, 1, EIO);
    QString why;
    const bool written = SetFile::write(path, groups(Example), &why);
    GuardedFile::Faults::clear();
    QCOMPARE(written, !fails);
    const QByteArray expected = fails ? old : groups(Example).toLatin1() + "\r\n";
    for (const QString &name : {path, other}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
        struct stat after
        {
        };
        QCOMPARE(::stat(QFile::encodeName(name).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        // Both names still belong to the one file, so the save has not split them.
        QCOMPARE(after.st_nlink, nlink_t(2));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("a.set"), QStringLiteral("other.set")}));
}

namespace {
// Set together for the child: the first names the file to save and marks the process as the child,
// the second gives the number of the step at which it ends.
const char *const KillFile = "QK4710_TEST_KILL_FILE";
const char *const KillPoint = "QK4710_TEST_KILL_POINT";
} // namespace

void TestSetFile::killedAtEveryStep_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    const QString shorter = groups(Default, false);
    const QString longer = groups(Example);
    // The two texts are 101 and 102 characters, so an in-place save makes the file one byte longer
    // in one row and one byte shorter in another. Both are valid settings, which leaves a mix of
    // them as the thing to find.
    QTest::newRow("beside, then renamed") << QStringLiteral("beside") << shorter << longer;
    QTest::newRow("in place, longer") << QStringLiteral("in place") << shorter << longer;
    QTest::newRow("in place, shorter") << QStringLiteral("in place") << longer << shorter;
    QTest::newRow("hard-linked") << QStringLiteral("linked") << longer << shorter;
}

// For point 1, 2, 3 and so on the parent restores the old file, starts a child that saves the new
// text and is killed at that point, and reads what is left. The first child that ends by itself
// had no step left to be killed at, which ends the loop.
void TestSetFile::killedAtEveryStep()
{
    // The program is killed at each step of a save in turn (before and after every call that
    // touches the disk): Open then reads the old settings or the new ones, never a mix.
    QFETCH(QString, way);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    if (qEnvironmentVariableIsSet(KillFile)) { // the child that is killed
        // The linked row needs no such fault, since a file with two names is rewritten in place
        // anyway.
        if (way == u"in place")
            GuardedFile::Faults::failAt(GuardedFile::Faults::Step::Create, 1, EACCES);
        GuardedFile::Faults::endAt(qEnvironmentVariableIntValue(KillPoint));
        QString why;
        // Reached in full only when the kill point lies past the last step; the child then ends
        // normally with the save done.
        QVERIFY2(SetFile::write(qEnvironmentVariable(KillFile), newText, &why), qPrintable(why));
        return;
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.set"));
    const QString linked = dir.filePath(QStringLiteral("linked.set"));
    int killed = 0;
    QSet<QString> seen;
    for (int point = 1;; ++point) {
        // Stops the test if the kill point is never passed, as the loop has no other bound.
        QVERIFY2(point < 200, "the save never ends");
        // Both names are removed, so the next save makes a new file with a single name and the
        // link can be made again.
        QFile::remove(path);
        QFile::remove(linked);
        // No faults are set in the parent, so this is an ordinary save that gives each round the
        // same start.
        QVERIFY(SetFile::write(path, oldText));
        if (way == u"linked")
            QCOMPARE(
                ::link(QFile::encodeName(path).constData(), QFile::encodeName(linked).constData()),
                0);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(KillFile), path);
        env.insert(QLatin1String(KillPoint), QString::number(point));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("killedAtEveryStep:") + QString::fromLatin1(QTest::currentDataTag())});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        // A process ended by a signal counts as crashed, so a normal exit means that this child
        // was not killed.
        const bool ended = child.exitStatus() == QProcess::NormalExit;
        if (ended)
            QVERIFY2(child.exitCode() == 0, output.constData());
        else
            ++killed;
        for (const QString &name :
             way == u"linked" ? QStringList{path, linked} : QStringList{path}) {
            // Read straight after the kill, as a user would open it, with no repair between. A
            // hard-linked file has to read well under both names.
            const SetFile::ReadResult r = SetFile::read(name);
            QString why;
            QVERIFY2(r.status == SetFile::ReadResult::Ok && SetFile::decode(r.text, &why),
                     qPrintable(QStringLiteral("killed at step %1: %2").arg(point).arg(why)));
            QVERIFY2(r.text == oldText || r.text == newText,
                     qPrintable(QStringLiteral("killed at step %1: %2").arg(point).arg(r.text)));
            seen.insert(r.text);
        }
        // A save that ran to its end must show the new text; the old one would pass the check
        // above but not this one.
        if (ended) {
            QCOMPARE(SetFile::read(path).text, newText);
            break;
        }
    }
    // Makes sure that children were really killed, and at six steps or more. Had the kill not
    // worked, the first child would have ended by itself and the loop would have stopped with
    // nothing tested.
    QVERIFY2(killed >= 6, qPrintable(QString::number(killed)));
    QCOMPARE(seen.size(), 2); // killed both before and after the switch
}

// A QCoreApplication is enough here, so the program needs no display, and neither do the children
// it starts as another user.
QTEST_GUILESS_MAIN(TestSetFile)
#include "tst_setfile.moc"
