/*
 * Runs the built qk4710 program as a separate process and judges it by exit status, output and the
 * files it leaves: 0 for success, 2 for a refused command line, 3 for a setting file that cannot
 * be used. Qt Test calls a _data slot first and then its partner once for each row, so a row holds
 * a command line or script and what is expected of it. Runs go through runCli, except where a
 * shell or an input that stays open is needed. Files live in one temporary folder that the tests
 * share, so a reused name is overwritten or removed first.
 */
#include "CliProcess.h"
#include "qk4710/Version.h"
#include "reader/SetFile.h"
#include "support/ComPorts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// The subcommands that need no reader: usage, help, show and make, as a user runs them.
class tst_CliFiles : public QObject
{
    Q_OBJECT
private slots:
    void usage_data();
    void usage();
    void help_data();
    void help();
    void refused_data();
    void refused();
    void makeAndShow_data();
    void makeAndShow();
    void makeFrom();
    void makeIntoHardLinked();
    void namesNotUtf8_data();
    void namesNotUtf8();
    void showReadsStandardInput();
    void interruptedWhileReadingStandardInput_data();
    void interruptedWhileReadingStandardInput();

private:
    QString file(const QString &name, const QByteArray &content);

    MappedPorts m_ports;
    // One folder for the whole run: what one row writes is still there for the next row and the
    // next test.
    QTemporaryDir m_dir;
};

namespace {

// The 34 bytes of a command as text, three characters to a byte. After five bytes that are the
// same in every command here come rate (06, 19200), lock (FF, on), delimiter (02, LF), form
// character (03) and character count (08). Then follow three groups of a length and seven places,
// unused ones holding ff: prefix 02 41 42 (AB), postfix 00 (none) and on-remove 01 58 (X). The
// blank before the line end counts too, see makeAndShow_data.
const QByteArray Example = "1b 1d 00 10 1d 06 FF 02 03 08 02 41 42 ff ff ff ff ff 00 ff ff ff ff "
                           "ff ff ff 01 58 ff ff ff ff ff ff \r\n";

} // namespace

// Overwrites a file of the same name. A failure aborts the whole run, because QVERIFY returns
// without a value and so cannot be used in a function that returns one. The file is closed, and
// its content flushed, when f goes out of scope, before a program started by the caller reads it.
QString tst_CliFiles::file(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void tst_CliFiles::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no subcommand") << QStringList() << "subcommand is required";
    QTest::newRow("unknown subcommand") << QStringList{"frob"} << "unknown subcommand \"frob\"";
    QTest::newRow("unknown option") << QStringList{"find", "--fast"} << "--fast";
    QTest::newRow("port") << QStringList{"find", "--port", "com5"} << "--port: \"com5\"";
    QTest::newRow("baud") << QStringList{"find", "--baud", "1234"} << "--baud: \"1234\"";
    QTest::newRow("baud text") << QStringList{"make", "--baud", "fast"} << "--baud: \"fast\"";
    QTest::newRow("write without file") << QStringList{"write"} << "FILE is required";
    QTest::newRow("delimiter") << QStringList{"make", "--delimiter", "nl"} << "--delimiter";
    // This row and the next lie one step outside the range: makeAndShow_data has 15 accepted as
    // form character and 1 as count.
    QTest::newRow("form") << QStringList{"make", "--form", "16"} << "--form: 16";
    QTest::newRow("count") << QStringList{"make", "--count", "0"} << "--count: 0";
    QTest::newRow("lock twice") << QStringList{"make", "--lock", "--no-lock"} << "--lock";
    // A text has seven places in the command, so eight characters are the first length that does
    // not fit; makeAndShow_data fills all seven with 1234567.
    QTest::newRow("eight characters")
        << QStringList{"make", "--prefix", "12345678"}
        << "--prefix: the prefix characters break the settings window's rule: it holds 8 "
           "characters, at most 7";
    // Each character has to fit in one byte of the command. U+00E9 and U+00FF do, as E9 and FF in
    // makeAndShow_data; U+20AC does not.
    QTest::newRow("wide character")
        << QStringList{"make", "--postfix", QString::fromUtf8("\u20ac")}
        << "--postfix: the postfix characters break the settings window's rule: the character "
           "U+20AC has no single-byte code";
    // No shell stands between the test and the program, so it receives a backslash and a q as
    // typed here and has to decode the escape itself.
    QTest::newRow("escape") << QStringList{"make", "--on-remove", "\\q"}
                            << "--on-remove: unknown escape \"\\q\"";
    QTest::newRow("short hex escape") << QStringList{"make", "--prefix", "\\x4"} << "\\x";
    QTest::newRow("monitor count")
        << QStringList{"monitor", "--count", "0"}
        << "--count: 0 is not a count of 1 or more (see qk4710 monitor --help)";
    // The message gives the number in floating-point form, 3e+06, so the row looks for that and
    // not for the digits passed in.
    QTest::newRow("monitor duration beyond a timer")
        << QStringList{"monitor", "--duration", "3000000"} << "--duration: 3e+06 is more than";
    // An option followed by an empty argument counts as one without a value; it must not pass for
    // 0 retries or for a file with an empty name.
    QTest::newRow("empty retries") << QStringList{"write", "x.set", "--retries", ""}
                                   << "--retries needs a value: a number of retries, 0 or more";
    QTest::newRow("negative retries")
        << QStringList{"write", "x.set", "--retries", "-1"} << "--retries: \"-1\" is not";
    QTest::newRow("empty expect") << QStringList{"monitor", "--expect", ""}
                                  << "--expect needs a value: a setting file";
    QTest::newRow("empty from") << QStringList{"make", "--from", ""}
                                << "--from needs a value: a setting file";
    QTest::newRow("empty output") << QStringList{"make", "-o", ""}
                                  << "needs a value: a file to write, or - for standard output";
    QTest::newRow("empty after =") << QStringList{"make", "--from="} << "--from needs a value";
    // Many number parsers accept a leading sign or blank and would read +1 as 1. This row and the
    // next make sure that only hexadecimal digits count after \x.
    QTest::newRow("hex escape with a sign") << QStringList{"make", "--prefix", "\\x+1"} << "\\x";
    QTest::newRow("hex escape with a blank") << QStringList{"make", "--prefix", "\\x 1"} << "\\x";
    QTest::newRow("missing value")
        << QStringList{"find", "--port"}
        << "--port needs a value: com1..com4 or a device path (see qk4710 find --help)";
    // The word after --expect is itself an option. It must not be taken as the name of the setting
    // file, which would leave a stray 1 to complain about instead.
    QTest::newRow("missing value before an option")
        << QStringList{"monitor", "--expect", "--count", "1"} << "--expect needs a value";
    QTest::newRow("missing value before a flag")
        << QStringList{"monitor", "--expect", "--json"} << "--expect needs a value";
    QTest::newRow("mistyped subcommand") << QStringList{"fnd"}
                                         << "unknown subcommand \"fnd\"; did you mean \"find\"? "
                                            "(see qk4710 --help)";
    QTest::newRow("mistyped option")
        << QStringList{"monitor", "--reconect"}
        << "unknown option --reconect; did you mean --reconnect? (see qk4710 monitor --help)";
    QTest::newRow("no exchange, no -v")
        << QStringList{"show", "-v", "x.set"} << "unknown option -v (see qk4710 show --help)";
    QTest::newRow("help on a mistyped subcommand")
        << QStringList{"help", "moniter"} << "did you mean \"monitor\"?";
    // The start of a name is a better guess than the name nearest in letters.
    QTest::newRow("the start of one option")
        << QStringList{"make", "--del", "cr"}
        << "unknown option --del; did you mean --delimiter? (see qk4710 make --help)";
    QTest::newRow("the start of one subcommand")
        << QStringList{"mon", "--port", "com1"}
        << "unknown subcommand \"mon\"; did you mean \"monitor\"? (see qk4710 --help)";
}

void tst_CliFiles::usage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const QString out = m_dir.filePath(QStringLiteral("never.set"));
    // Gives make a place to write, so that a command line wrongly accepted shows up as a file.
    // value(0) also copes with the row that has no arguments, where first() would not. The row
    // with its own -o is left as it is.
    if (args.value(0) == u"make" && !args.contains(QStringLiteral("-o")))
        args << QStringLiteral("-o") << out;
    const CliRun run = runCli(args);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.errText().startsWith(QLatin1String("qk4710: ")), run.err);
    QVERIFY2(run.errText().contains(message), run.err);
    QCOMPARE(run.errText().count(u'\n'), 1); // one line
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QFile::exists(out)); // nothing written
}

void tst_CliFiles::help_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("absent"); // what the text leaves out
    QTest::newRow("version") << QStringList{"--version"} << "qk4710 " QK4710_VERSION "\n"
                             << "Usage";
    for (const char *sub : {"ports", "find", "write", "show", "make", "monitor", "watch"}) {
        // -v where something is exchanged with a reader.
        const bool exchanges = QByteArray("ports show make").indexOf(sub) < 0;
        const QString usage = QStringLiteral("Usage: qk4710 %1").arg(QLatin1String(sub));
        // A subcommand that exchanges nothing must not offer --verbose. Its other row, through
        // help, looks for the word Excludes instead, so both words are covered between the two.
        QTest::addRow("%s --help", sub) << QStringList{QLatin1String(sub), QStringLiteral("--help")}
                                        << usage << (exchanges ? "Excludes" : "--verbose");
        QTest::addRow("help %s", sub)
            << QStringList{QStringLiteral("help"), QLatin1String(sub)} << usage << "Excludes";
    }
    QTest::newRow("help") << QStringList{"help"} << "Usage: qk4710 [OPTIONS] SUBCOMMAND"
                          << "Usage: qk4710 help";
    // The command line stays English; the windows program need not.
    QTest::newRow("--help, the utility's languages")
        << QStringList{"--help"}
        << "\nqk4710-utility shows its windows in Chinese under a Chinese locale: Simplified\n"
           "characters under zh_CN and zh_SG, Traditional under zh_TW, zh_HK and zh_MO.\n"
        << "Usage: qk4710 help";
    // The rates as the search tries them, under the words that say so.
    QTest::newRow("find --baud")
        << QStringList{"find", "--help"}
        << "(default all, in the utility's order): 9600, 1200, 19200, 57600, 115200, 38400, "
           "4800, 2400, 600, 300\n"
        << "9600, 300";
    QTest::newRow("write --baud")
        << QStringList{"write", "--help"}
        << "Rates to search the reader at (the new rate comes from the file)"
        << "One of the rates";
}

void tst_CliFiles::help()
{
    QFETCH(QStringList, args);
    QFETCH(QString, text);
    QFETCH(QString, absent);
    const CliRun run = runCli(args);
    QCOMPARE(run.status, 0);
    QVERIFY2(run.outText().contains(text), run.out);
    // Catches an answer that is right only in part. For find the absent text is "9600, 300", the
    // way a list ordered by the command's rate codes would begin (00 and 01 in this file's rows).
    // The expected list ends in "600, 300" after 2400, so it does not contain that text by
    // accident.
    QVERIFY2(!run.outText().contains(absent), run.out);
}

void tst_CliFiles::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("content"); // empty: the path names nothing
    // A valid command followed by MaxBytes blanks: over the limit by the length of Example,
    // although trimming it would leave a good file.
    const QByteArray tooLarge = Example + QByteArray(SetFile::MaxBytes, ' ');
    // Sixty characters are 20 of the 34 bytes.
    const QByteArray shortText = Example.left(60) + "\r\n";
    // Character 16 is the second digit of the sixth byte, the rate: 06 becomes 0X, which is not
    // hexadecimal.
    const QByteArray badCode = QByteArray(Example).replace(16, 1, "X");
    for (const char *sub : {"show", "write", "make --from", "monitor --expect"}) {
        // Splits "make --from" into two arguments, so that the path appended later becomes the
        // option's value.
        const QStringList args = QString::fromLatin1(sub).split(u' ');
        QTest::addRow("%s missing", sub) << args << QByteArray();
        QTest::addRow("%s too large", sub) << args << tooLarge;
        QTest::addRow("%s short", sub) << args << shortText;
        QTest::addRow("%s baud code", sub) << args << badCode;
    }
}

void tst_CliFiles::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, content);
    // No test creates none.set, so the path stays missing. The other rows overwrite bad.set in
    // turn.
    const QString path = content.isEmpty() ? m_dir.filePath(QStringLiteral("none.set"))
                                           : file(QStringLiteral("bad.set"), content);
    // The reason the utility's Open gives for the same file.
    QString reason;
    // A file can fail in two places: while being read (missing, too large) or while its text is
    // decoded (short, bad code). The reason comes from whichever refuses it, and a file that
    // passes both fails the test, as the row would then prove nothing.
    const SetFile::ReadResult read = SetFile::read(path);
    if (read.status != SetFile::ReadResult::Ok)
        reason = read.reason.english();
    else
        QVERIFY(!SetFile::decode(read.text, &reason));

    args << path;
    // These two work with a reader, so they get a port as well. COM1 leads to a path that does not
    // exist here, and the exact comparison below shows that the complaint is about the file and
    // not about the port.
    if (args.first() == u"write" || args.first() == u"monitor")
        args << QStringLiteral("--port") << QStringLiteral("com1");
    const CliRun run = runCli(args);
    QCOMPARE(run.status, 3);
    QCOMPARE(run.errText(),
             QStringLiteral("qk4710: \"%1\" cannot be opened as a setting file: %2.\n")
                 .arg(path, reason));
    QVERIFY(run.out.isEmpty());
}

void tst_CliFiles::makeAndShow_data()
{
    // Text and output are compared letter for letter, upper and lower case included. A value that
    // was set is written in capitals (FF for the lock, 5C for a backslash), while the filling of
    // unused places is a small ff.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("text"); // the file's line
    QTest::addColumn<QString>("json"); // show --json without its command

    // No options at all: 9600 is 00, CR+LF is 00, and the count of 16 is hexadecimal 10. The three
    // texts have length 00 and seven ff each.
    QTest::newRow("defaults") << QStringList()
                              << "1b 1d 00 10 1d 00 00 00 00 10 00 ff ff ff ff ff ff ff 00 ff ff "
                                 "ff ff ff ff ff 00 ff ff ff ff ff ff ff"
                              << R"({"baud":9600,"character_count":16,"delimiter":"CR+LF",)"
                                 R"("form_character":0,"keyboard_lock":false,"on_remove":"",)"
                                 R"("postfix":"","prefix":""})";
    QTest::newRow("worked example")
        << QStringList{"--baud", "19200",     "--lock", "--delimiter", "cr", "--prefix",
                       "A1",     "--postfix", ""}
        << "1b 1d 00 10 1d 06 FF 01 00 10 02 41 31 ff ff ff ff ff 00 ff ff ff ff ff ff ff 00 ff "
           "ff ff ff ff ff ff"
        << R"({"baud":19200,"character_count":16,"delimiter":"CR","form_character":0,)"
           R"("keyboard_lock":true,"on_remove":"","postfix":"","prefix":"A1"})";
    QTest::newRow("file example")
        << QStringList{"--baud", "19200",     "--lock",  "--delimiter", "lf",
                       "--form", "3",         "--count", "8",           "--prefix",
                       "AB",     "--postfix", "",        "--on-remove", "X"}
        << QString::fromLatin1(Example.trimmed() + ' ')
        << R"({"baud":19200,"character_count":8,"delimiter":"LF","form_character":3,)"
           R"("keyboard_lock":true,"on_remove":"X","postfix":"","prefix":"AB"})";
    // An on-remove text given as empty has the same bytes as one not given, 00 and seven ff. What
    // tells them apart is the blank at the end of the line: the rows that pass --on-remove have
    // it, the two above without the option do not.
    QTest::newRow("edited empty on-remove")
        << QStringList{"--on-remove", "", "--no-lock", "--baud", "115200", "--delimiter", "tab"}
        << "1b 1d 00 10 1d 09 00 03 00 10 00 ff ff ff ff ff ff ff 00 ff ff ff ff ff ff ff 00 ff "
           "ff ff ff ff ff ff "
        << R"({"baud":115200,"character_count":16,"delimiter":"TAB","form_character":0,)"
           R"("keyboard_lock":false,"on_remove":"","postfix":"","prefix":""})";
    // The prefix decodes to six bytes, 0D 0A 09 5C E9 0D, which leaves one place to fill. For
    // on-remove, the character U+00FF is a capital FF with length 01, followed by six small ff of
    // filling. In the JSON the byte E9 comes back as the character U+00E9.
    QTest::newRow("escapes and codes")
        << QStringList{"--prefix",    "\\r\\n\\t\\\\\\xE9\\x0d",
                       "--postfix",   "1234567",
                       "--form",      "15",
                       "--count",     "1",
                       "--on-remove", QString::fromUtf8("\u00ff")}
        << "1b 1d 00 10 1d 00 00 00 0F 01 06 0D 0A 09 5C E9 0D ff 07 31 32 33 34 35 36 37 01 FF "
           "ff ff ff ff ff ff "
        << R"({"baud":9600,"character_count":1,"delimiter":"CR+LF","form_character":15,)"
           R"("keyboard_lock":false,"on_remove":"ÿ","postfix":"1234567",)"
           R"("prefix":"\r\n\t\\é\r"})";
}

void tst_CliFiles::makeAndShow()
{
    QFETCH(QStringList, args);
    QFETCH(QString, text);
    QFETCH(QString, json);

    const CliRun toStdout = runCli(QStringList{"make"} + args);
    QCOMPARE(toStdout.status, 0);
    QCOMPARE(toStdout.out, text.toLatin1() + "\r\n");

    const QString path = m_dir.filePath(QStringLiteral("made.set"));
    // All rows use this path; without removing it, a make that wrote nothing could pass on the
    // file of the row before.
    QFile::remove(path);
    const CliRun made = runCli(QStringList{"make"} + args + QStringList{"-o", path});
    QCOMPARE(made.status, 0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // With -o the file holds the very bytes that go to standard output otherwise, line end
    // included.
    QCOMPARE(f.readAll(), toStdout.out);

    // The utility's reading of the file.
    const SetFile::ReadResult read = SetFile::read(path);
    QCOMPARE(read.status, SetFile::ReadResult::Ok);
    QVERIFY(SetFile::decode(read.text));

    const CliRun shown = runCli({"show", path, "--json"});
    QCOMPARE(shown.status, 0);
    QJsonObject o = QJsonDocument::fromJson(shown.out).object();
    // take() removes the command from the object, so the comparison after it covers exactly the
    // remaining settings: a missing or an additional key fails, their order does not matter. The
    // command itself is compared with its blank at the end, if it has one.
    QCOMPARE(o.take(QStringLiteral("command")).toString(), text);
    QCOMPARE(o, QJsonDocument::fromJson(json.toUtf8()).object());

    const CliRun words = runCli({"show", path});
    QCOMPARE(words.status, 0);
    QVERIFY(words.outText().contains(QStringLiteral("Command:               ") + text + u'\n'));
    QVERIFY(words.outText().contains(
        QStringLiteral("Baud rate:             %1\n").arg(o.value("baud").toInt())));
}

void tst_CliFiles::makeIntoHardLinked()
{
    // -o names a file with another name (a hard link): both names hold the new settings.
    const QString path = m_dir.filePath(QStringLiteral("linked.set"));
    const QString other = m_dir.filePath(QStringLiteral("other.set"));
    QFile::remove(path);
    QFile::remove(other);
    QCOMPARE(runCli({"make", "-o", path}).status, 0);
    // Both names now lead to one file that holds the default rate, 9600.
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    const CliRun made = runCli({"make", "--baud", "19200", "-o", path});
    QCOMPARE(made.status, 0);
    const CliRun shown = runCli({"show", other, "--json"});
    QCOMPARE(shown.status, 0);
    // Writing a new file and renaming it over path would leave the other name with the old
    // content, and 9600 would be read here. The new settings have to reach the file that both
    // names share.
    QCOMPARE(QJsonDocument::fromJson(shown.out).object().value("baud").toInt(), 19200);
    QFile a(path);
    QFile b(other);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), a.readAll());
}

void tst_CliFiles::makeFrom()
{
    // The file's settings as Open sets them, then the options on top; unedited stays unedited.
    const QString from = file(QStringLiteral("from.set"), Example);
    const CliRun run = runCli({"make", "--from", from, "--baud", "300", "--prefix", "Z"});
    QCOMPARE(run.status, 0);
    // Compared with Example, the rate goes from 06 to 01 and the prefix from 02 41 42 to 01 5A
    // with one more ff. Lock, delimiter, form character, count and the on-remove X are carried
    // over, and so is the blank at the end.
    QCOMPARE(run.out, QByteArray("1b 1d 00 10 1d 01 FF 02 03 08 01 5A ff ff ff ff ff ff 00 ff ff "
                                 "ff ff ff ff ff 01 58 ff ff ff ff ff ff \r\n"));
}

void tst_CliFiles::namesNotUtf8_data()
{
    // Shell commands with names in Latin-1 ($0 the program, $1 this test's folder).
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("out");
    // The script itself is plain ASCII; the shell's printf turns the octal 351 into the single
    // byte E9. That byte followed by a dot or a w is not valid UTF-8, and a QString argument could
    // not carry it, since Qt encodes arguments as UTF-8.
    const QString latin1 = QStringLiteral("\"$1/$(printf 'caf\\351.set')\"");
    const QString made = QStringLiteral("\"$1/$(printf 'n\\351w.set')\"");
    QTest::newRow("show") << "\"$0\" show " + latin1 << 0 << ""
                          << "Prefix:                \"AB\"";
    QTest::newRow("make --from") << "\"$0\" make --from " + latin1 << 0 << ""
                                 << QString::fromLatin1(Example.left(20));
    QTest::newRow("make -o, then show")
        << "\"$0\" make --prefix Z -o " + made + " && \"$0\" show " + made << 0 << "wrote "
        << "Prefix:                \"Z\"";
    // The other name of the file sees the new settings.
    QTest::newRow("make -o over a file with another name")
        << "ln " + latin1 + " \"$1/linked.set\" && \"$0\" make --prefix Z -o " + latin1 +
               " && \"$0\" show \"$1/linked.set\" && ls -a \"$1\""
        << 0 << "wrote "
        << "Prefix:                \"Z\"";
    // The message has to show the byte that is not text as the four characters \xE9, so that the
    // user can still tell which file is meant.
    QTest::newRow("missing") << "\"$0\" show \"$1/$(printf 'no\\351.set')\"" << 3
                             << "/no\\xE9.set\" cannot be opened"
                             << "";
    // A port name that cannot be read is a fault of the command line, hence status 2, where a
    // setting file that cannot be opened gives 3.
    QTest::newRow("port") << "\"$0\" find --port \"$(printf '/dev/ttyQK\\351')\"" << 2
                          << "is not a UTF-8 name"
                          << "";
}

void tst_CliFiles::namesNotUtf8()
{
    QFETCH(QString, script);
    QFETCH(int, status);
    QFETCH(QString, err);
    QFETCH(QString, out);
    // The same text as in the _data slot. It recognizes the row that creates this file, so the two
    // have to be changed together.
    const QString made = QStringLiteral("\"$1/$(printf 'n\\351w.set')\"");
    const QByteArray folder = QFile::encodeName(m_dir.path());
    // The name in raw bytes, matching what printf produces in the scripts. A hexadecimal escape in
    // C++ runs on for as long as hexadecimal digits follow; the dot ends it here and the w in the
    // other name.
    const QByteArray latin1 = folder + "/caf\xe9.set";
    // Qt cannot name these files, so neither can QTemporaryDir remove them.
    const auto removeThem = qScopeGuard([&] {
        ::unlink(latin1.constData());
        ::unlink((folder + "/n\xe9w.set").constData());
        // The script's ln refuses to replace an existing name, so a linked.set left behind would
        // make that row fail. The guard also runs when a check returns early.
        QFile::remove(QFile::decodeName(folder + "/linked.set"));
    });
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, Example.constData(), size_t(Example.size())), Example.size());
    ::close(fd);
    QProcess process;
    process.setProcessEnvironment(cliEnvironment());
    // The arguments after the script become $0, the program, and $1, the folder. The environment
    // set above is inherited by the program, so its COM numbers still lead nowhere.
    process.start(QStringLiteral("sh"), {"-c", script, QStringLiteral(QK4710_CLI), m_dir.path()});
    const CliRun run = finishCli(process);
    QCOMPARE(run.status, status);
    QVERIFY2(run.errText().contains(err), qPrintable(run.errText()));
    QVERIFY2(run.outText().contains(out), qPrintable(run.outText()));
    // Asks the system with the raw bytes, to be sure that the file has exactly this name and not
    // one converted to UTF-8.
    if (script.contains(QLatin1String(" -o ") + made))
        QVERIFY(::access((folder + "/n\xe9w.set").constData(), F_OK) == 0);
    // The row that ends in ls -a prints the folder, hidden names included; no name with .qk4710-
    // may remain next to the setting file after make has replaced its content.
    QVERIFY2(!run.outText().contains(QLatin1String(".qk4710-")), run.out.constData());
}

void tst_CliFiles::showReadsStandardInput()
{
    const CliRun run = runCli({"show", "-", "--json"}, {}, Example);
    QCOMPARE(run.status, 0);
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(o.value("prefix").toString(), QStringLiteral("AB"));
    // trimmed() drops the blank together with the line end, so the blank is added again: it
    // belongs to the command, CR and LF do not.
    QCOMPARE(o.value("command").toString(), QString::fromLatin1(Example.trimmed() + ' '));

    // Two bytes instead of 34; the message names standard input where it would otherwise quote a
    // path.
    const CliRun refused = runCli({"show", "-"}, {}, "1b 1d\n");
    QCOMPARE(refused.status, 3);
    QVERIFY2(refused.errText().startsWith(
                 QLatin1String("qk4710: standard input cannot be opened as a setting file: ")),
             refused.err);

    // Started with no standard input at all.
    QProcess process;
    process.setProcessEnvironment(cliEnvironment());
    // "<&-" closes descriptor 0 before the program starts, which differs from an input that is
    // merely empty. exec puts the program in the shell's place, so the status and messages read
    // below are its own.
    process.start(QStringLiteral("sh"),
                  {"-c", "exec \"$0\" show - <&-", QStringLiteral(QK4710_CLI)});
    const CliRun closed = finishCli(process);
    QCOMPARE(closed.status, 3);
    QCOMPARE(closed.errText(), QStringLiteral("qk4710: standard input cannot be opened as a "
                                              "setting file: standard input is closed.\n"));
}

void tst_CliFiles::interruptedWhileReadingStandardInput_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl+C") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

void tst_CliFiles::interruptedWhileReadingStandardInput()
{
    // Standard input stays open and empty: the program waits in a read, no port is open yet.
    QFETCH(int, signal);
    QProcess process;
    // Started directly and not through runCli, which closes the write channel: the program would
    // then see the end of its input and stop waiting by itself.
    startCli(process, {"write", "-", "--port", "com1"});
    QVERIFY(process.waitForStarted());
    // Time to start up and reach the read. A signal sent sooner would end the program before it
    // gets to what is tested here.
    QTest::qWait(300);
    QVERIFY(signalCli(process, signal));
    QVERIFY2(process.waitForFinished(5000), "still waiting for standard input");
    // QProcess reports an end by a signal as CrashExit. A program that caught the signal and
    // returned a status of its own would give NormalExit and fail here.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit); // ended by the signal, as without us
}

// Makes a QCoreApplication, so the test needs no display; qWait and QProcess are used without any
// window.
QTEST_GUILESS_MAIN(tst_CliFiles)
#include "tst_clifiles.moc"
