/*
 * Reaches the same result by two routes and compares the bytes: the utility's windows, driven in
 * this process through their click handlers, and the command-line program, run as a separate
 * process. For make, one Edit is both entered into the settings window and translated into
 * options, and the saved file must equal the program's output. For write, one settings file goes
 * to two virtual readers, one for each route, and what they received and ended up with must agree.
 * The setup and teardown around each data row bring up the windows and destroy them again, so that
 * one row's edits do not reach the next.
 */
#include "CliProcess.h"
#include "VirtualReader.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"
#include "config/frmsetting.h"
#include "reader/SettingsState.h"
#include "support/ComPorts.h"
#include "support/ScriptedPrompts.h"
#include "support/TestForms.h"
#include "ui/Forms.h"
#include "ui/ListSelect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The command line against the utility's own windows: make writes what Save writes for the
// same settings, and write puts on the wire what the settings window's Write puts there.
class tst_CliWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void makeIsSave_data();
    void makeIsSave();
    void writeIsWrite_data();
    void writeIsWrite();

private:
    frmMain &main() { return mainWindowWithoutStartUp(); }
    QByteArray contentOf(const QString &path);
    // The window set as the row says (opened from a file first when from is given), OK, Save.
    QByteArray saveFromWindow(const QString &from);

    MappedPorts m_ports;
    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedPrompts> m_prompts;
};

namespace {

// What a row does to the settings window. The numbers are positions in the window's lists and not
// the values shown there: baud 6 stands for 19200 and count 0 for one. A text counts only where
// edited is true, which keeps a field that was emptied apart from one that was never touched.
struct Edit
{
    int baud = -1, delimiter = -1, form = -1, count = -1; // -1: list not touched
    int lock = -1;                                        // -1 untouched, 0 cleared, 1 ticked
    QStringList fields = {QString(), QString(), QString()};
    QList<bool> edited = {false, false, false};
};

const QByteArray Example = "1b 1d 00 10 1d 06 FF 02 03 08 02 41 42 ff ff ff ff ff 00 ff ff ff ff "
                           "ff ff ff 01 58 ff ff ff ff ff ff \r\n";

// The options of make for the same edit.
QStringList makeArgs(const Edit &e)
{
    static const char *const delimiters[] = {"crlf", "cr", "lf", "tab"};
    // The order is that of the window's list, which starts with 9600 and not with the lowest rate.
    // Both sides get the same index, so a table here that disagreed with the list would compare
    // different settings.
    static const char *const rates[] = {"9600", "300",   "600",   "1200",  "2400",
                                        "4800", "19200", "38400", "57600", "115200"};
    static const char *const fieldOptions[] = {"--prefix", "--postfix", "--on-remove"};
    QStringList args;
    if (e.baud >= 0)
        args << "--baud" << rates[e.baud];
    if (e.delimiter >= 0)
        args << "--delimiter" << delimiters[e.delimiter];
    if (e.form >= 0)
        args << "--form" << QString::number(e.form);
    // The list position counts from zero and the option from one: position 7 becomes --count 8.
    if (e.count >= 0)
        args << "--count" << QString::number(e.count + 1);
    if (e.lock >= 0)
        args << (e.lock ? "--lock" : "--no-lock");
    for (int f = 0; f < 3; ++f) {
        if (!e.edited[f])
            continue;
        QString escaped;
        // Control characters and the backslash travel as \x with two hex digits: a carriage return
        // becomes \x0d, a backslash \x5c. Escaping the backslash too keeps a typed one from being
        // read as the start of an escape. Other characters, such as \xe9, go as they are.
        for (QChar c : e.fields[f])
            escaped += c.unicode() < 32 || c == u'\\'
                           ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                           : QString(c);
        // An edited but empty field still passes its option, with an empty argument. Leaving the
        // option out would mean an untouched field instead.
        args << fieldOptions[f] << escaped;
    }
    return args;
}

} // namespace

// Lets Edit be used as a column of test data. The macro specialises a Qt template and so has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Edit)

void tst_CliWindows::init()
{
    m_prompts = std::make_unique<ScriptedPrompts>();
    resetSettingsState();
    main(); // loaded without its start-up question
}

// Takes things down in the reverse order of init: the windows first, then the settings, and the
// scripted prompts last, so that they last as long as the windows do.
void tst_CliWindows::cleanup()
{
    Forms::destroy<frmsetting>();
    Forms::destroy<frmMain>();
    resetSettingsState();
    m_prompts.reset();
}

QByteArray tst_CliWindows::contentOf(const QString &path)
{
    QFile f(path);
    // The marker does not end in a line end, so a Save that wrote no file fails at the check for
    // one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void tst_CliWindows::makeIsSave_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("fromFile");
    Edit e;
    QTest::newRow("new window") << e << false;
    // This row becomes --baud 19200 --delimiter cr --lock --prefix A1 --postfix with an empty
    // argument; --on-remove is left out because its field was not edited.
    e.baud = 6;
    e.lock = 1;
    e.delimiter = 1;
    e.fields = {"A1", "", ""};
    e.edited = {true, true, false};
    QTest::newRow("worked example") << e << false;
    e = Edit();
    e.baud = 9;
    e.delimiter = 3;
    e.form = 15;
    e.count = 0;
    // The postfix mixes a character above 127 with two control characters, so it reaches make as
    // \xe9 unescaped followed by \x0d\x09.
    e.fields = {"1234567", QString::fromLatin1("\xe9\r\t"), ""};
    e.edited = {true, true, true};
    QTest::newRow("full fields, edited empty on-remove") << e << false;
    e = Edit();
    e.count = 7;
    e.fields = {"", "", "x"};
    e.edited = {false, false, true};
    QTest::newRow("on-remove only") << e << false;
    // make gets nothing but --from here, so both routes have to carry the file's own settings
    // through unchanged.
    QTest::newRow("from a file, untouched") << Edit() << true;
    e = Edit();
    e.baud = 1;
    e.lock = 0;
    e.fields = {"", "PQ", ""};
    e.edited = {true, true, true};
    QTest::newRow("from a file, edited") << e << true;
}

void tst_CliWindows::makeIsSave()
{
    QFETCH(Edit, edit);
    QFETCH(bool, fromFile);
    QString from;
    if (fromFile) {
        from = m_dir.filePath(QStringLiteral("from.set"));
        QFile f(from);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Example);
    }

    // The utility: a fresh settings window (Open first), the edits, OK, Save.
    if (fromFile) {
        m_prompts->fileName(from);
        main().mnufopen_Click();
    }
    // Only what the row touches is set. The rest keeps the new window's defaults or the opened
    // file's values, which is what make has to assume for an option that is not given.
    frmsetting &w = Forms::get<frmsetting>();
    if (edit.baud >= 0)
        setListIndex(w.Combo1, edit.baud);
    if (edit.delimiter >= 0)
        setListIndex(w.Combo3, edit.delimiter);
    if (edit.form >= 0)
        setListIndex(w.Combo4, edit.form);
    if (edit.count >= 0)
        setListIndex(w.Combo5, edit.count);
    if (edit.lock >= 0)
        w.Check1->setChecked(edit.lock == 1);
    QLineEdit *fields[] = {w.Text1, w.Text2, w.Text3};
    for (int f = 0; f < 3; ++f) {
        if (!edit.edited[f])
            continue;
        // QLineEdit reports a change only when the text differs, so setting an empty text in an
        // empty field would go unnoticed. The extra z makes sure that there is something to clear.
        if (edit.fields[f].isEmpty()) // typed into, then emptied
            fields[f]->setText(fields[f]->text() + QStringLiteral("z"));
        fields[f]->setText(edit.fields[f]);
    }
    w.Command1_Click();
    const QString saved = m_dir.filePath(QStringLiteral("saved.set"));
    // The folder is shared by the rows, so a file left by the row before could pass for the result
    // of a Save that wrote nothing.
    QFile::remove(saved);
    m_prompts->fileName(saved);
    main().mnufsave_Click();
    const QByteArray utility = contentOf(saved);
    QVERIFY(utility.endsWith("\r\n"));
    QCOMPARE(m_prompts->asked.size(), 0);

    QStringList args = QStringList{"make"} + makeArgs(edit);
    if (fromFile)
        args << "--from" << from;
    const CliRun made = runCli(args);
    QCOMPARE(made.status, 0);
    QCOMPARE(made.out, utility); // character for character
}

// Both readers start at 9600, and newRate is the speed both must have once the file is written; in
// the middle row the speed stays as it was.
void tst_CliWindows::writeIsWrite_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint32>("newRate");
    QTest::newRow("example") << Example << 19200;
    QTest::newRow("defaults, 101 characters")
        << QByteArray("1b 1d 00 10 1d 00 00 00 00 10 00 ff ff ff ff ff ff ff 00 ff ff ff ff ff ff "
                      "ff 00 ff ff ff ff ff ff ff\r\n")
        << 9600;
    QTest::newRow("seven everywhere")
        << QByteArray("1b 1d 00 10 1d 03 00 03 0F 01 07 31 32 33 34 35 36 37 07 E9 0D 09 41 42 43 "
                      "44 07 7E 7F 80 FF 20 21 22 \r\n")
        << 1200;
}

void tst_CliWindows::writeIsWrite()
{
    QFETCH(QByteArray, file);
    QFETCH(qint32, newRate);
    const QString path = m_dir.filePath(QStringLiteral("write.set"));
    {
        // The inner block closes the file, so its content is on disk before the window and the
        // program read it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }

    // The utility: Open the file, the port open on the reader, Write.
    VirtualReader byWindow(9600);
    // The window's port is chosen by number, so the reader is mapped as COM1; the command line
    // further down is given the device path directly.
    mapPorts({{1, byWindow.devicePath()}});
    MSComm &port = main().port();
    QVERIFY(port.setCommPort(1));
    QVERIFY(port.setSettings(QStringLiteral("9600,n,8,1")));
    QVERIFY2(port.setPortOpen(true), qPrintable(port.errorDescription()));
    m_prompts->fileName(path);
    main().mnufopen_Click();
    Forms::get<frmsetting>().Command3_Click();
    // The port may be closed only after the whole write has arrived, 34 bytes for each of the
    // rows.
    QVERIFY(byWindow.waitForReceived(34, 5000));
    port.setPortOpen(false);

    // The command line, on a reader of its own.
    VirtualReader byCli(9600);
    const CliRun run = runCli({"write", path, "--port", byCli.devicePath(), "--baud", "9600"});
    QCOMPARE(run.status, 0);
    // The length is given because the request contains a zero byte, at which a plain C string
    // would end.
    const QByteArray request("\x1b\x00\x0d", 3);
    QByteArray wire = byCli.receivedBytes();
    // Found (asked twice, the same answer), written, confirmed at the new rate.
    QVERIFY(wire.startsWith(request.repeated(2)) && wire.endsWith(request));
    // Cuts off the two requests in front, 6 bytes, and the one at the end, 3 bytes. With a write
    // of 34 bytes the program sends 43, and mid(6, 34) is the write alone.
    wire = wire.mid(6, wire.size() - 9);
    QCOMPARE(wire, byWindow.receivedBytes()); // the same bytes on the wire
    QCOMPARE(byCli.lastConfiguration(), byWindow.lastConfiguration());
    QCOMPARE(byCli.baud(), newRate);
    QCOMPARE(byWindow.baud(), newRate);
}

// The windows are widgets, so this test needs the full application object and not only the core
// one.
QTEST_MAIN(tst_CliWindows)
#include "tst_cliwindows.moc"
