/*
 * Drives the main window's Open, New, Save, Save as, Exit and close commands and checks the
 * settings text, the setting window, the files written and the messages shown. Before a command
 * runs, a test queues answers and file names in the scripted prompts, because the commands ask
 * while they run; afterwards it compares what was asked with what changed. The unsaved settings
 * live in the main window's Text1, and an empty Text1 means nothing is left to save. Window
 * registry, settings state, last folder and program ending are shared by the process, so init and
 * cleanup reset them around each test and data row.
 */
#include "VirtualReader.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"
#include "comm/Module1.h"
#include "config/frmsetting.h"
#include "files/FileCommands.h"
#include "reader/GuardedFile.h"
#include "reader/SetFile.h"
#include "reader/SettingsState.h"
#include "support/ComPorts.h"
#include "support/FileDialogTypist.h"
#include "support/MainControls.h"
#include "support/ScriptedPrompts.h"
#include "support/SmallDisk.h"
#include "support/TestForms.h"
#include "ui/Forms.h"
#include "ui/ListSelect.h"
#include "ui/ProgramEnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Open, New, Save, Save as, Exit and closing the main window, on real windows and real files.
class TestFileCommands : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls these two around each test function and, for a test with a _data function,
    // around each of its rows, so no row sees the windows or state of the one before.
    void init();
    void cleanup();

    void openExample();
    void openForms_data();
    void openForms();
    void openRefused_data();
    void openRefused();
    void openCancelled();
    void openKeepsConfirmed();
    void commands_data();
    void commands();
    void saveTwice();
    void dialogsStartInLastFolder();
    void saveUnwritable_data();
    void saveUnwritable();
    void saveFailsKeepsOld_data();
    void saveFailsKeepsOld();
    void saveTypedName_data();
    void saveTypedName();
    void saveHardLinked_data();
    void saveHardLinked();
    void longNameFitsScreen_data();
    void longNameFitsScreen();
    void roundTrip();
    void endingForReal();

private:
    frmMain &main() { return mainWindowWithoutStartUp(); }
    // Made anew on each call, so no test keeps a set of controls belonging to a window that
    // cleanup has destroyed.
    MainControls ui() { return MainControls(main()); }
    // The text of the settings not saved yet. A successful Save or Save as empties it; a failed or
    // cancelled one must leave it as it was.
    QString holder() { return ui().Text1->toPlainText(); }
    // Runs a File command by name ("new", "save", "saveas", "exit") or closes the main window
    // ("close"); gives whether the window closed.
    bool run(QStringView command);
    QString writeFile(const QString &name, const QByteArray &content);
    QByteArray fileContent(const QString &path);

    // Held by pointer so that a test can drop the scripted prompts half way, as saveTypedName does
    // to reach the real dialogs.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<QTemporaryDir> m_dir;
    // How often the program asked to end in this test. It is a count, not a flag, so that ending
    // twice shows up as 2.
    int m_ended = 0;
    MappedPorts m_ports;
};

namespace {

// 34 bytes, each two digits and a blank, make 102 characters, the final blank included. After the
// five opening bytes come baud 06, lock FF, delimiter 02, form character 03 and character count
// 08. Three groups follow, prefix, postfix and on-remove, each a length and seven slots: 02 with
// 41 42 is "AB", 00 is empty, 01 with 58 is "X". Unused slots hold lowercase ff.
const QString Example = QStringLiteral(
    "1b 1d 00 10 1d 06 FF 02 03 08 02 41 42 ff ff ff ff ff 00 ff ff ff ff ff ff ff 01 58 ff ff ff "
    "ff ff ff ");
// The counterpart to Example: no lock, a prefix of 07 that fills all seven slots with "1234567",
// and no final blank, hence 101 characters. Tests put it in the holder first to see whether
// Example replaced it.
const QString Other = QStringLiteral(
    "1b 1d 00 10 1d 09 00 03 0F 10 07 31 32 33 34 35 36 37 00 ff ff ff ff ff ff ff 00 ff ff ff ff "
    "ff ff ff");

// What the setting window shows, as one value to compare. Tests fill it by position, so the order
// of the fields matters: the four indexes are all int, and swapping two of them would still
// compile.
struct Controls
{
    int baud, delimiter, formChar, charCount;
    bool lock;
    QString prefix, postfix, onRemove;
    bool operator==(const Controls &) const = default;
};

Controls controlsOf(const frmsetting &w)
{
    // List positions, not codes: for Example, baud code 06 is position 6, but character count 08
    // is position 7, since that list starts at 1.
    return {w.Combo1->currentIndex(), w.Combo3->currentIndex(), w.Combo4->currentIndex(),
            w.Combo5->currentIndex(), w.Check1->isChecked(),    w.Text1->text(),
            w.Text2->text(),          w.Text3->text()};
}

// QCOMPARE finds this overload through the argument's type and prints both sides with it when they
// differ. The test library frees the result with delete[], which is why it must come from qstrdup.
char *toString(const Controls &c)
{
    // The three texts go into one arg call, which replaces their places in a single pass. Chained
    // calls would take a "%8" inside a random prefix from roundTrip for a place still to be
    // filled.
    return qstrdup(QStringLiteral("baud %1 delimiter %2 form %3 count %4 lock %5 [%6] [%7] [%8]")
                       .arg(c.baud)
                       .arg(c.delimiter)
                       .arg(c.formChar)
                       .arg(c.charCount)
                       .arg(c.lock)
                       .arg(c.prefix, c.postfix, c.onRemove)
                       .toLocal8Bit()
                       .constData());
}

QStringList codesOf(const SettingsState &s)
{
    return {s.baudCode, s.delimiterCode, s.formCharCode, s.charCountCode};
}

// Permission checks do not hold root back, so the rows that rely on a refused read or write are
// skipped for it.
bool runsAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace

void TestFileCommands::init()
{
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_ended = 0;
    // Exit and close now only count. The real ending would hide the windows and leave the event
    // loop in the middle of the run; endingForReal puts it back for its own check.
    setEndProgram([this] { ++m_ended; });
    FileCommands::lastFolder().clear();
    resetSettingsState();
    // Called for its effect: the main window exists before the test body starts, built after the
    // shared state was reset.
    main();
}

// Undoes init in an order that matters: the windows go first, while prompts and counter still
// stand, and the settings state is reset after them, so nothing they do on the way out reaches the
// next test. The ending is taken back because it captured this object.
void TestFileCommands::cleanup()
{
    Forms::destroy<frmsetting>();
    Forms::destroy<frmMain>();
    resetSettingsState();
    setEndProgram({});
    FileCommands::lastFolder().clear();
    m_prompts.reset();
    m_dir.reset();
}

// The name may hold a subfolder, as in "a/x.set", but that folder must exist already. The file is
// closed, and so flushed, when the function returns.
QString TestFileCommands::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // A function that returns a value cannot use QVERIFY, which returns nothing on failure.
    // Stopping the run also keeps a missing fixture from looking like a refusal by the program.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

QByteArray TestFileCommands::fileContent(const QString &path)
{
    QFile file(path);
    // A file that cannot be read gives a marker instead of an empty array, so it never compares
    // equal to a file that exists and is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void TestFileCommands::openExample()
{
    // The file ends in CR LF while the holder is compared with Example alone: the line end belongs
    // to the file, not to the settings text.
    m_prompts->fileName(writeFile(QStringLiteral("example.set"), Example.toLatin1() + "\r\n"));
    main().mnufopen_Click();

    QVERIFY(m_prompts->asked.isEmpty());
    QCOMPARE(m_prompts->openRequests.size(), 1);
    QCOMPARE(m_prompts->openRequests[0].filter, QStringLiteral("setting file(*.set)"));
    QCOMPARE(holder(), Example); // the file's content, not rebuilt

    QVERIFY(Forms::isLoaded<frmsetting>());
    frmsetting &w = Forms::get<frmsetting>();
    QVERIFY(w.isVisible());
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("19200"));
    QCOMPARE(w.Combo3->currentText(), QStringLiteral("<LF>"));
    QCOMPARE(w.Combo4->currentText(), QStringLiteral("3"));
    QCOMPARE(w.Combo5->currentText(), QStringLiteral("8"));
    QVERIFY(w.Check1->isChecked());
    QCOMPARE(w.Text1->text(), QStringLiteral("AB"));
    QCOMPARE(w.Text2->text(), QString());
    QCOMPARE(w.Text3->text(), QStringLiteral("X"));

    const SettingsState &s = settingsState();
    QCOMPARE(codesOf(s), (QStringList{"06", "02", "03", "08"}));
    QCOMPARE(s.prefixLength, std::optional<int>(2));
    // The fill is what remains of the seven slots: 7 - 2 = 5 for the prefix "AB" and 7 - 1 = 6 for
    // the on-remove text "X", each "ff" with its blank.
    QCOMPARE(s.prefixFill, QStringLiteral("ff ff ff ff ff "));
    QCOMPARE(s.onRemoveLength, std::optional<int>(1));
    QCOMPARE(s.onRemoveFill, QStringLiteral("ff ").repeated(6));
}

void TestFileCommands::openForms_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    const QByteArray example = Example.toLatin1();
    QTest::newRow("no final line end") << example << Example;
    QTest::newRow("final LF") << example + "\n" << Example;
    // Line ends are dropped wherever they stand, even inside a byte: the pieces of 10, 40 and 52
    // characters join to the 102 of Example again.
    QTest::newRow("split over lines")
        << example.left(10) + "\r\n" + example.mid(10, 40) + "\r" + example.mid(50) + "\n"
        << Example;
    // The largest file accepted: 102 characters and 32666 line ends. The first row of
    // openRefused_data has one byte more and is turned away.
    QTest::newRow("exactly 32768 bytes")
        << example + QByteArray(32768 - example.size(), '\n') << Example;
    QTest::newRow("101 characters") << Other.toLatin1() + "\r\n" << Other;
}

void TestFileCommands::openForms()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    m_prompts->fileName(writeFile(QStringLiteral("a.set"), content));
    main().mnufopen_Click();
    QVERIFY(m_prompts->asked.isEmpty());
    QCOMPARE(holder(), text);
    QVERIFY(Forms::get<frmsetting>().isVisible());
    // The expected controls come from the same decoder the program has, so this test shows that
    // the window agrees with the decoder. The values themselves are pinned in openExample. The
    // result is dereferenced unchecked, so each row's text must be a valid setting.
    const SetFile::Decoded d = *SetFile::decode(text);
    QCOMPARE(controlsOf(Forms::get<frmsetting>()),
             (Controls{d.baudIndex, d.delimiterIndex, d.formCharIndex, d.charCountIndex,
                       d.lockTicked, d.prefix, d.postfix, d.onRemove}));
}

void TestFileCommands::openRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    const QByteArray example = Example.toLatin1();
    // One byte past the limit: 102 + 32667 = 32769. Without its line ends the content would be a
    // valid setting, so only the size can be the reason.
    QTest::newRow("32769 bytes") << QString() << example + QByteArray(32769 - example.size(), '\n')
                                 << QStringLiteral("it is larger than 32768 bytes");
    QTest::newRow("empty file") << QString() << QByteArray()
                                << QStringLiteral("it holds 0 characters");
    QTest::newRow("some other text")
        << QString() << QByteArray("hello\r\n") << QStringLiteral("it holds 5 characters");
    // Two copies of 102 characters, with the line ends dropped, give the 204 of the message.
    QTest::newRow("two settings in one file") << QString() << example + "\r\n" + example + "\r\n"
                                              << QStringLiteral("204 characters");
    QTest::newRow("wrong opening")
        << QString() << QByteArray(example).replace(0, 2, "2b") << QStringLiteral("does not begin");
    // A byte's digits start at three times its index, so offset 15 is byte 5, the baud code.
    // Likewise offset 36 in the next row is byte 12, the second prefix slot.
    QTest::newRow("baud out of range") << QString() << QByteArray(example).replace(15, 2, "0x")
                                       << QStringLiteral("baud rate code");
    QTest::newRow("bad slot") << QString() << QByteArray(example).replace(36, 2, "zz")
                              << QStringLiteral("prefix character 2");
    // Only lowercase ff is a filler; uppercase FF is the character 255. The five replaced slots
    // therefore count as text, and with "AB" they make 7 characters against a stated length of 02.
    QTest::newRow("uppercase fillers")
        << QString() << QByteArray(example).replace(39, 14, "FF FF FF FF FF")
        << QStringLiteral("the prefix count is 02, but the prefix slots hold 7 characters");
    QTest::newRow("folder") << QStringLiteral("folder") << QByteArray()
                            << QStringLiteral("it is a folder");
    QTest::newRow("named pipe") << QStringLiteral("pipe") << QByteArray()
                                << QStringLiteral("it is a named pipe, not a file");
    QTest::newRow("no permission") << QStringLiteral("no permission") << example << QString();
}

void TestFileCommands::openRefused()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QString path;
    if (kind == u"folder") {
        path = m_dir->filePath(QStringLiteral("dir.set"));
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"pipe") {
        // A plain open for reading waits until someone writes to the pipe, so a program that
        // opened it before looking at its type would hang here instead of failing a check.
        path = m_dir->filePath(QStringLiteral("pipe.set")); // nothing ever writes to it
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        path = writeFile(QStringLiteral("bad.set"), content);
        if (kind == u"no permission") {
            if (runsAsRoot())
                QSKIP("root reads every file");
            // The owner may write but not read. Opening must then fail although the content is a
            // valid setting.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
    }
    // Some other text is put in first, so that the promise "Nothing was changed" can be checked:
    // the holder still has it, no setting window was made and the last folder is still unset.
    ui().Text1->setPlainText(Other);
    m_prompts->fileName(path);
    main().mnufopen_Click();

    QCOMPARE(m_prompts->asked.size(), 1);
    const ScriptedPrompts::Asked &a = m_prompts->asked[0];
    QVERIFY2(a.text.startsWith(QStringLiteral("\"%1\" cannot be opened as a setting file: ")
                                   .arg(QDir::toNativeSeparators(path))),
             qPrintable(a.text));
    QVERIFY2(a.text.contains(reason), qPrintable(a.text));
    QVERIFY(a.text.endsWith(QStringLiteral("Nothing was changed.")));
    QCOMPARE(a.title, QStringLiteral("Open setting file"));
    QCOMPARE(a.buttons, Prompts::Buttons::Ok);
    QCOMPARE(a.icon, Prompts::Icon::Exclamation);
    QCOMPARE(holder(), Other);
    QVERIFY(!Forms::isLoaded<frmsetting>());
    QCOMPARE(FileCommands::lastFolder(), QString());
}

// No file name is queued, which the scripted prompts answer as a cancelled dialog. Leaving the
// RS232 test view happens even then, while the settings stay untouched.
void TestFileCommands::openCancelled()
{
    main().mnurs_Click(); // in the RS232 test view
    ui().Text1->setPlainText(Other);
    main().mnufopen_Click();
    QCOMPARE(m_prompts->openRequests.size(), 1);
    QVERIFY(m_prompts->asked.isEmpty());
    QVERIFY(ui().Label1->isHidden()); // the test view is gone
    QVERIFY(ui().Text2->isHidden());
    QCOMPARE(holder(), Other);
    QVERIFY(!Forms::isLoaded<frmsetting>());
}

void TestFileCommands::openKeepsConfirmed()
{
    // OK with the settings of Other, then open Example while the window is hidden.
    frmsetting &w = Forms::get<frmsetting>();
    // Positions 9, 3 and 15 become the codes 09, 03 and 0F of Other. Combo5 is not touched; its
    // starting value gives the 10 that Other has there.
    setListIndex(w.Combo1, 9);
    setListIndex(w.Combo3, 3);
    setListIndex(w.Combo4, 15);
    w.Text1->setText(QStringLiteral("1234567"));
    w.Command1_Click();
    QCOMPARE(holder(), Other);
    // Taken after OK and before the file is opened, as this is the state that Abort has to bring
    // back.
    const Controls confirmed = controlsOf(w);
    QVERIFY(w.isHidden());

    m_prompts->fileName(writeFile(QStringLiteral("example.set"), Example.toLatin1()));
    main().mnufopen_Click();
    QVERIFY(w.isVisible());
    QCOMPARE(controlsOf(w), (Controls{6, 2, 3, 7, true, "AB", "", "X"}));

    // Abort brings back the last OK, not the file; the holder keeps the file's text.
    w.Command2_Click();
    QCOMPARE(holder(), Example);
    // Fetched again instead of read through w, so the check does not depend on the same window
    // object surviving Abort. The lock is expected off, although the opened file had ticked it.
    Controls reopened = controlsOf(Forms::get<frmsetting>());
    QCOMPARE(reopened,
             (Controls{confirmed.baud, confirmed.delimiter, confirmed.formChar, confirmed.charCount,
                       false, confirmed.prefix, confirmed.postfix, confirmed.onRemove}));
    QCOMPARE(settingsState().savedPrefix, QStringLiteral("1234567"));
}

void TestFileCommands::commands_data()
{
    // One row is one command from a given holder text. Where giveFile is true but no dialog is
    // expected, the name is queued on purpose: a dialog shown by mistake would then write a file,
    // and the row would fail on it.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("before");     // the holder
    QTest::addColumn<QList<int>>("answers"); // Prompts::Answer values
    QTest::addColumn<bool>("giveFile");      // the save dialog gives a name
    QTest::addColumn<QStringList>("asked");  // texts, each titled "Warning", OK and Cancel
    QTest::addColumn<int>("dialogs");        // save dialogs shown
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("after"); // the holder
    QTest::addColumn<bool>("ended");
    QTest::addColumn<bool>("settingsShown");

    const int ok = int(Prompts::Answer::Ok);
    const int cancel = int(Prompts::Answer::Cancel);
    const int escape = int(Prompts::Answer::Dismissed); // Escape or the close button
    const QString saved = QStringLiteral("Have you saved your setting?");
    const QString create2 = QStringLiteral("  Please create a file");
    const QString create3 = QStringLiteral("   Please create a file");
    const QString none;
    const QString text = Example;

    // New throws the unsaved text away without a question and shows the setting window.
    QTest::newRow("new while unsaved") << "new" << text << QList<int>{} << false << QStringList{}
                                       << 0 << false << none << false << true;
    QTest::newRow("save, nothing to save, Cancel")
        << "save" << none << QList<int>{cancel} << true << QStringList{create2} << 0 << false
        << none << false << false;
    QTest::newRow("save, nothing to save, OK")
        << "save" << none << QList<int>{ok} << true << QStringList{create2} << 0 << false << none
        << false << true;
    QTest::newRow("save as, nothing to save, OK")
        << "saveas" << none << QList<int>{ok} << true << QStringList{create3} << 0 << false << none
        << false << true;
    QTest::newRow("save as, nothing to save, Cancel")
        << "saveas" << none << QList<int>{cancel} << true << QStringList{create3} << 0 << false
        << none << false << false;
    // Save and Save as empty the holder once the file is written. Exit and close with a file keep
    // the text, because the program is ending anyway.
    QTest::newRow("save") << "save" << text << QList<int>{} << true << QStringList{} << 1 << true
                          << none << false << false;
    QTest::newRow("save as") << "saveas" << text << QList<int>{} << true << QStringList{} << 1
                             << true << none << false << false;
    QTest::newRow("save, dialog cancelled")
        << "save" << text << QList<int>{} << false << QStringList{} << 1 << false << text << false
        << false;
    QTest::newRow("exit, nothing to save") << "exit" << none << QList<int>{} << true
                                           << QStringList{} << 0 << false << none << true << false;
    // Cancel means "leave without saving" and ends the program; Escape means "stay". The two
    // answers must not be treated alike.
    QTest::newRow("exit, Cancel") << "exit" << text << QList<int>{cancel} << true
                                  << QStringList{saved} << 0 << false << text << true << false;
    QTest::newRow("exit, Escape") << "exit" << text << QList<int>{escape} << true
                                  << QStringList{saved} << 0 << false << text << false << false;
    QTest::newRow("exit, OK, dialog cancelled")
        << "exit" << text << QList<int>{ok} << false << QStringList{saved} << 1 << false << text
        << false << false;
    QTest::newRow("exit, OK, file") << "exit" << text << QList<int>{ok} << true
                                    << QStringList{saved} << 1 << true << text << true << false;
    QTest::newRow("close, nothing to save") << "close" << none << QList<int>{} << true
                                            << QStringList{} << 0 << false << none << true << false;
    QTest::newRow("close, Cancel") << "close" << text << QList<int>{cancel} << true
                                   << QStringList{saved} << 0 << false << text << true << false;
    QTest::newRow("close, Escape") << "close" << text << QList<int>{escape} << true
                                   << QStringList{saved} << 0 << false << text << false << false;
    // Here close differs from exit: with the save dialog cancelled after OK, closing the window
    // still ends the program, while the exit row above goes on running with the text kept.
    QTest::newRow("close, OK, dialog cancelled")
        << "close" << text << QList<int>{ok} << false << QStringList{saved} << 1 << false << text
        << true << false;
    QTest::newRow("close, OK, file") << "close" << text << QList<int>{ok} << true
                                     << QStringList{saved} << 1 << true << text << true << false;
}

void TestFileCommands::commands()
{
    QFETCH(QString, command);
    QFETCH(QString, before);
    QFETCH(QList<int>, answers);
    QFETCH(bool, giveFile);
    QFETCH(QStringList, asked);
    QFETCH(int, dialogs);
    QFETCH(bool, written);
    QFETCH(QString, after);
    QFETCH(bool, ended);
    QFETCH(bool, settingsShown);

    const QString path = m_dir->filePath(QStringLiteral("out.set"));
    // Everything is queued before the command starts, since it asks and gets its answers before
    // run returns.
    for (int a : answers)
        m_prompts->answer(Prompts::Answer(a));
    if (giveFile)
        m_prompts->fileName(path);
    main().show();
    ui().Text1->setPlainText(before);

    const bool closed = run(command);

    QStringList texts;
    for (const ScriptedPrompts::Asked &a : m_prompts->asked) {
        texts << a.text;
        QCOMPARE(a.title, QStringLiteral("Warning"));
        QCOMPARE(a.buttons, Prompts::Buttons::OkCancel);
        QCOMPARE(a.icon, Prompts::Icon::None);
        QVERIFY(!a.unexpected);
    }
    QCOMPARE(texts, asked);
    // An answer left over would mean a question was never asked; an unexpected one is caught by
    // the flag in the loop above.
    QCOMPARE(m_prompts->pendingAnswers(), 0);
    QCOMPARE(int(m_prompts->saveRequests.size()), dialogs);
    for (const Prompts::FileRequest &r : m_prompts->saveRequests) {
        QCOMPARE(r.filter, QStringLiteral("setting file(*.set)"));
        QCOMPARE(r.defaultSuffix, QStringLiteral("set"));
    }
    QCOMPARE(QFile::exists(path), written);
    // Latin-1 keeps one byte per character, and the program adds CR LF, so Example gives a file of
    // 102 + 2 = 104 bytes.
    if (written)
        QCOMPARE(fileContent(path), before.toLatin1() + "\r\n");
    QCOMPARE(holder(), after);
    QCOMPARE(m_ended, ended ? 1 : 0);
    if (command == u"close")
        QCOMPARE(closed, ended); // refused only to go back to the program
    // isLoaded is asked first, because get makes the window when there is none and would spoil the
    // check.
    QCOMPARE(Forms::isLoaded<frmsetting>() && Forms::get<frmsetting>().isVisible(), settingsShown);
}

void TestFileCommands::saveTwice()
{
    // OK, Save with a name, then a second Save at once asks, and Exit asks nothing.
    Forms::get<frmsetting>().Command1_Click();
    const QString built = holder();
    // With the text fields never edited the built text has no final blank: 34 * 3 - 1 = 101
    // characters.
    QCOMPARE(built.size(), 101);
    const QString path = m_dir->filePath(QStringLiteral("first.set"));
    m_prompts->fileName(path);
    main().mnufsave_Click();
    QCOMPARE(fileContent(path), built.toLatin1() + "\r\n");
    QCOMPARE(holder(), QString());

    // The first save emptied the holder, so this one must stop at the question. The name queued
    // next stays unused, and no second file may appear.
    m_prompts->answer(Prompts::Answer::Cancel);
    m_prompts->fileName(m_dir->filePath(QStringLiteral("second.set")));
    main().mnufsave_Click();
    QCOMPARE(m_prompts->asked.size(), 1);
    QCOMPARE(m_prompts->asked[0].text, QStringLiteral("  Please create a file"));
    QCOMPARE(m_prompts->saveRequests.size(), 1); // whatever name the dialog still holds
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("second.set"))));

    // Exit finds an empty holder and ends at once, so the number of questions is still 1.
    main().mnufexit_Click();
    QCOMPARE(m_prompts->asked.size(), 1);
    QCOMPARE(m_ended, 1);
}

// Open and Save share one last folder. It follows the file opened in a, then the file saved in b,
// and a cancelled dialog leaves it at b.
void TestFileCommands::dialogsStartInLastFolder()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("a")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("b")));
    const QString a = m_dir->filePath(QStringLiteral("a"));
    const QString b = m_dir->filePath(QStringLiteral("b"));

    m_prompts->fileName(writeFile(QStringLiteral("a/x.set"), Example.toLatin1()));
    main().mnufopen_Click();
    QCOMPARE(m_prompts->openRequests[0].directory, QString()); // nothing opened or saved yet

    m_prompts->fileName(b + QStringLiteral("/y.set"));
    main().mnufsave_Click();
    QCOMPARE(m_prompts->saveRequests[0].directory, a);
    QVERIFY(QFile::exists(b + QStringLiteral("/y.set")));

    // The save just done emptied the holder. Without new text, Save as would ask its question and
    // show no dialog.
    ui().Text1->setPlainText(Example);
    main().mnuclose_Click(); // cancelled
    QCOMPARE(m_prompts->saveRequests[1].directory, b);
    main().mnufopen_Click();
    QCOMPARE(m_prompts->openRequests[1].directory, b);
}

void TestFileCommands::saveUnwritable_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("place");
    for (const char *command : {"save", "saveas", "exit", "close"}) {
        for (const char *place : {"read-only folder", "missing folder", "/dev/full"})
            QTest::addRow("%s into %s", command, place) << command << place;
    }
}

void TestFileCommands::saveUnwritable()
{
    QFETCH(QString, command);
    QFETCH(QString, place);
    QString path;
    if (place == u"read-only folder") {
        if (runsAsRoot())
            QSKIP("root writes into read-only folders");
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("ro")));
        // Read and execute let the user list and enter the folder, but no file can be created in
        // it.
        QVERIFY(QFile::setPermissions(m_dir->filePath(QStringLiteral("ro")),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        path = m_dir->filePath(QStringLiteral("ro/a.set"));
    } else if (place == u"missing folder") {
        path = m_dir->filePath(QStringLiteral("gone/a.set"));
    } else {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        // This device opens normally and fails each write with "no space left", so the failure
        // comes after the open, unlike in the two folder cases.
        path = QStringLiteral("/dev/full");
    }

    const bool leaving = command == u"exit" || command == u"close";
    // Leaving asks first whether the settings were saved, so its OK must be queued before the one
    // for the failure message. Save and Save as show the failure message alone.
    if (leaving)
        m_prompts->answer(Prompts::Answer::Ok);
    m_prompts->answer(Prompts::Answer::Ok); // the failure message
    m_prompts->fileName(path);
    main().show();
    ui().Text1->setPlainText(Example);

    const bool closed = run(command);

    QCOMPARE(m_prompts->asked.size(), leaving ? 2 : 1);
    const ScriptedPrompts::Asked &a = m_prompts->asked.last();
    const QString opening = QStringLiteral("The settings could not be saved to \"%1\": ")
                                .arg(QDir::toNativeSeparators(path));
    QVERIFY2(a.text.startsWith(opening), qPrintable(a.text));
    QVERIFY2(a.text.size() > opening.size() + 10, qPrintable(a.text)); // the reason follows
    QVERIFY(a.text.endsWith(leaving ? QStringLiteral("The program keeps running so that you can "
                                                     "save them elsewhere.")
                                    : QStringLiteral("They are not saved yet; choose another "
                                                     "place.")));
    QCOMPARE(a.title, QStringLiteral("Save setting file"));
    QCOMPARE(a.buttons, Prompts::Buttons::Ok);
    QCOMPARE(a.icon, Prompts::Icon::Exclamation);
    QCOMPARE(holder(), Example); // still unsaved
    QCOMPARE(m_ended, 0);
    QVERIFY(!closed);
    QVERIFY(main().isVisible());
    // Only a save that worked may move the last folder; otherwise the next dialog would start in a
    // place that just failed.
    QCOMPARE(FileCommands::lastFolder(), QString());
}

void TestFileCommands::saveFailsKeepsOld_data()
{
    // A write that did not happen, on a real full disk or with one step failing: the old file
    // stays, the message names it and why, and the settings stay unsaved.
    using Step = GuardedFile::Faults::Step;
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<bool>("inPlace"); // as in a folder closed to the user
    QTest::addColumn<int>("step");     // Step, or -1: none fails on purpose
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    const QString full = QStringLiteral("the disk is full");
    for (const char *command : {"save", "saveas", "exit", "close"}) {
        QTest::addRow("%s, full disk", command) << command << true << false << -1 << 0 << full;
        QTest::addRow("%s, full disk, in place", command)
            << command << true << true << -1 << 0 << full;
        // The error number given to the failing step decides the wording: ENOSPC is a full disk,
        // EIO a disk error and EACCES a missing right to write.
        QTest::addRow("%s, write fails", command)
            << command << false << false << int(Step::Write) << ENOSPC << full;
        QTest::addRow("%s, sync fails", command)
            << command << false << false << int(Step::Sync) << EIO
            << QStringLiteral("the disk reported an error");
        QTest::addRow("%s, rename refused", command)
            << command << false << false << int(Step::Rename) << EACCES
            << QStringLiteral("you may not write there");
        QTest::addRow("%s, in place, write fails", command)
            << command << false << true << int(Step::Write) << ENOSPC << full;
    }
}

void TestFileCommands::saveFailsKeepsOld()
{
    using GuardedFile::Faults::Step;
    QFETCH(QString, command);
    QFETCH(bool, fullDisk);
    QFETCH(bool, inPlace);
    QFETCH(int, step);
    QFETCH(int, error);
    QFETCH(QString, reason);

    std::unique_ptr<SmallDisk> disk;
    QString folder = m_dir->path();
    if (fullDisk) {
        disk = std::make_unique<SmallDisk>();
        if (!disk->isMounted())
            QSKIP(qPrintable(disk->why()));
        folder = disk->path();
    }
    const QString path = folder + QStringLiteral("/kept.set");
    // 101 characters and 3995 blanks. The new content is only 104 bytes, so a file that was cut
    // short or partly overwritten cannot pass for the old one.
    const QByteArray old = Other.toLatin1() + QByteArray(4096 - Other.size(), ' '); // one page
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    // The old file is written and closed before the disk is filled, as there would be no room for
    // it afterwards.
    if (disk)
        QVERIFY(disk->fill());
    // Refusing to create a new file leaves writing into the old one as the only way, which is the
    // harder case for keeping its content. A second step can be set to fail at the same time, as
    // in the "in place, write fails" rows.
    if (inPlace)
        GuardedFile::Faults::failAt(Step::Create, 1, EACCES);
    if (step >= 0)
        GuardedFile::Faults::failAt(Step(step), 1, error);

    const bool leaving = command == u"exit" || command == u"close";
    if (leaving)
        m_prompts->answer(Prompts::Answer::Ok);
    m_prompts->answer(Prompts::Answer::Ok); // the failure message
    m_prompts->fileName(path);
    main().show();
    ui().Text1->setPlainText(Example);
    const bool closed = run(command);
    // Cleared before the first check, since a failed check returns from the function and would
    // leave the fault set for later tests. The save elsewhere at the end needs it gone too.
    GuardedFile::Faults::clear();

    QCOMPARE(fileContent(path), old);
    QCOMPARE(m_prompts->asked.size(), leaving ? 2 : 1);
    const ScriptedPrompts::Asked &a = m_prompts->asked.last();
    QCOMPARE(a.text.section(u'\n', 0, 0),
             QStringLiteral("The settings could not be saved to \"%1\": %2.")
                 .arg(QDir::toNativeSeparators(path), reason));
    QCOMPARE(a.title, QStringLiteral("Save setting file"));
    QCOMPARE(holder(), Example);
    QCOMPARE(m_ended, 0);
    QVERIFY(!closed);
    QCOMPARE(FileCommands::lastFolder(), QString());
    if (disk) {
        // Apart from the file that fills the disk, only the old file may be there: a failed save
        // leaves no half-written file beside it.
        QStringList files = disk->files();
        files.removeOne(QStringLiteral("filler"));
        QCOMPARE(files, QStringList{QStringLiteral("kept.set")});
    }

    // Nothing was taken as done: Save as elsewhere saves the same settings.
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere.set"));
    m_prompts->fileName(elsewhere);
    main().mnuclose_Click();
    QCOMPARE(fileContent(elsewhere), Example.toLatin1() + "\r\n");
    QCOMPARE(holder(), QString());
    QCOMPARE(FileCommands::lastFolder(), m_dir->path());
}

void TestFileCommands::saveHardLinked_data()
{
    QTest::addColumn<QString>("command");
    for (const char *command : {"save", "saveas", "exit", "close"})
        QTest::newRow(command) << command;
}

void TestFileCommands::saveHardLinked()
{
    // A file with another name (a hard link): saved into the same file, so both names hold the
    // new settings.
    QFETCH(QString, command);
    const QString path = writeFile(QStringLiteral("linked.set"), Other.toLatin1() + "\r\n");
    const QString other = m_dir->filePath(QStringLiteral("other name.set"));
    // Both names now lead to one file. A save that put a new file in place of the first name would
    // leave the old settings under the second.
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    if (command == u"exit" || command == u"close")
        m_prompts->answer(Prompts::Answer::Ok); // saved?
    m_prompts->fileName(path);
    main().show();
    ui().Text1->setPlainText(Example);
    run(command);
    QVERIFY(m_prompts->asked.size() <= 1);
    QCOMPARE(fileContent(path), Example.toLatin1() + "\r\n");
    QCOMPARE(fileContent(other), Example.toLatin1() + "\r\n");
    struct stat first
    {
    };
    struct stat second
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &first), 0);
    QCOMPARE(::stat(QFile::encodeName(other).constData(), &second), 0);
    // Equal content alone would also fit two separate files; the same inode number shows that the
    // link was kept.
    QCOMPARE(first.st_ino, second.st_ino); // one file
    // After exit or close the holder keeps its text, so the ending is what shows success there;
    // after Save and Save as it is the emptied holder.
    if (command == u"exit" || command == u"close")
        QCOMPARE(m_ended, 1);
    else
        QCOMPARE(holder(), QString());
}

namespace {

// The file dialogs give one name; the messages are Qt's real boxes.
class RealBoxes final : public Prompts
{
public:
    RealBoxes(Prompts &boxes, const QString &path) : m_boxes(boxes), m_path(path) {}
    Answer ask(const QString &text, const QString &title, Buttons buttons, Icon icon) override
    {
        return m_boxes.ask(text, title, buttons, icon);
    }
    QString openFileName(const FileRequest &) override { return m_path; }
    QString saveFileName(const FileRequest &) override { return m_path; }

private:
    // Borrowed, not owned: the boxes passed in must outlive this object.
    Prompts &m_boxes;
    QString m_path;
};

} // namespace

void TestFileCommands::longNameFitsScreen_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("save fails") << QStringLiteral("save");
    QTest::newRow("open refused") << QStringLiteral("open");
}

void TestFileCommands::longNameFitsScreen()
{
    // A message naming a file of the longest name the disk takes is no wider than the screen:
    // the name, which has no blank to wrap at, is shortened in its middle.
    QFETCH(QString, command);
    // 251 + 4 = 255 characters, the usual limit for a file name on Linux.
    const QString name = QString(251, u'n') + QStringLiteral(".set");
    const QString path = writeFile(name, "not a setting\r\n");
    // The scripted prompts are taken out first, so that current gives the real message boxes to
    // wrap and not the script.
    Prompts::install(nullptr);
    RealBoxes boxes(Prompts::current(), path);
    Prompts::install(&boxes);
    // Puts the scripted prompts back even when a check fails and returns early. Declared after
    // boxes, it runs before boxes is destroyed, so the installed prompts never point to a dead
    // object.
    const auto restore = qScopeGuard([this] { Prompts::install(m_prompts.get()); });
    main().show();
    ui().Text1->setPlainText(Example);

    QString text;
    int width = 0;
    QTimer answer;
    answer.setInterval(10);
    // The message box blocks the command in an event loop of its own, and the timer keeps firing
    // inside that loop. Each tick looks for a visible box, notes its text and width and presses
    // OK, which lets the command return.
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        text = box->text();
        width = box->frameGeometry().width();
        box->button(QMessageBox::Ok)->click();
    });
    answer.start();
    if (command == u"save") {
        GuardedFile::Faults::failAt(GuardedFile::Faults::Step::Write, 1, ENOSPC);
        main().mnufsave_Click();
        GuardedFile::Faults::clear();
    } else {
        main().mnufopen_Click();
    }
    answer.stop();
    QVERIFY2(!text.isEmpty(), "no message");
    const int screen = main().screen()->availableGeometry().width();
    QVERIFY2(width <= screen, qPrintable(QStringLiteral("%1 > %2").arg(width).arg(screen)));
    QVERIFY2(text.contains(u'…'), qPrintable(text));
    // The end of the name has to survive the shortening, so that the user still sees the suffix.
    QVERIFY(text.contains(QStringLiteral("nnn.set")));
}

void TestFileCommands::saveTypedName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::newRow("double quotes") << "my \"odd\" name.set"
                                   << "my \"odd\" name.set";
    // The only row where name and typed text differ: a name without a suffix gets ".set". In the
    // others quotes, blanks and shell characters must come through unchanged.
    QTest::newRow("quotes, no suffix") << "say \"hi\""
                                       << "say \"hi\".set";
    QTest::newRow("semicolon and $()") << "a;$(id).set"
                                       << "a;$(id).set";
    QTest::newRow("non-ASCII, spaces")
        << QStringLiteral(" Réglage 名前 .set") << QStringLiteral(" Réglage 名前 .set");
}

void TestFileCommands::saveTypedName()
{
    // Save as through the real save dialog: the name typed is the one file written.
    QFETCH(QString, typed);
    QFETCH(QString, name);
    m_prompts.reset(); // Qt's dialogs
    // The real dialog starts in the last folder, so a bare name typed there lands in the temporary
    // folder.
    FileCommands::lastFolder() = m_dir->path();
    main().show();
    ui().Text1->setPlainText(Example);
    // Must exist before the command starts, because the dialog blocks the command until somebody
    // types into it.
    FileDialogTypist typist(typed);
    main().mnuclose_Click();

    QVERIFY(typist.typed);
    QCOMPARE(typist.messages, QStringList());
    // Hidden files are listed too, so a leftover temporary file or a second, misread name would
    // show up here.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    QCOMPARE(fileContent(m_dir->filePath(name)), Example.toLatin1() + "\r\n");
    QCOMPARE(holder(), QString());
}

void TestFileCommands::roundTrip()
{
    // Random settings -> OK -> Save -> New -> Open (into a fresh window and state) give the
    // same controls, the same codes and the same text.
    QRandomGenerator random(4710);
    const auto randomText = [&random](int length) {
        QString text; // any single-byte character, control characters too
        // Values 0 to 255, one byte each. 255 is a case worth having: as text it has to stay
        // distinct from the lowercase ff of an empty slot.
        for (int i = 0; i < length; ++i)
            text += QChar(char16_t(random.bounded(256)));
        return text;
    };
    for (int round = 0; round < 60; ++round) {
        // Fetched in each round, since the window is destroyed twice per round and an older
        // reference would be dead.
        frmsetting &w = Forms::get<frmsetting>();
        setListIndex(w.Combo1, int(random.bounded(10)));
        setListIndex(w.Combo3, int(random.bounded(4)));
        setListIndex(w.Combo4, int(random.bounded(16)));
        setListIndex(w.Combo5, int(random.bounded(16)));
        w.Check1->setChecked(random.bounded(2) == 1);
        QLineEdit *fields[] = {w.Text1, w.Text2, w.Text3};
        for (QLineEdit *field : fields) {
            // Lengths run from 0 to 7, the number of slots. About one field in four is left alone,
            // so that never edited and set to empty both occur.
            if (random.bounded(4) != 0) // sometimes never edited
                field->setText(randomText(int(random.bounded(8))));
        }
        w.Command1_Click();
        const QString built = holder();
        const Controls controls = controlsOf(w);
        const QStringList codes = codesOf(settingsState());

        const QString path = m_dir->filePath(QStringLiteral("round%1.set").arg(round));
        m_prompts->fileName(path);
        main().mnufsave_Click();
        QCOMPARE(fileContent(path), built.toLatin1() + "\r\n");
        main().mnufnew_Click();
        QCOMPARE(holder(), QString());

        // Window and state are thrown away before opening, so whatever matches below can only have
        // come from the file.
        Forms::destroy<frmsetting>();
        resetSettingsState();
        m_prompts->fileName(path);
        main().mnufopen_Click();
        QVERIFY2(m_prompts->asked.isEmpty(), qPrintable(m_prompts->asked.value(0).text));
        QCOMPARE(holder(), built);
        QCOMPARE(controlsOf(Forms::get<frmsetting>()), controls);
        QCOMPARE(codesOf(settingsState()), codes);

        // Built again from the opened window, the text carries the same 34 bytes (an on-remove
        // field that was emptied after editing may lose only its final blank).
        Forms::get<frmsetting>().Command1_Click();
        const QString rebuilt = holder();
        // 34 bytes make 102 characters with the final blank; comparing the first 101 leaves out
        // just that blank.
        QCOMPARE(rebuilt.left(101), built.left(101));

        Forms::destroy<frmsetting>();
        resetSettingsState();
        ui().Text1->clear();
    }
}

// This is the one test that runs the real ending instead of the counter from init, with an open
// port and two visible windows for it to deal with.
void TestFileCommands::endingForReal()
{
    // The production ending: every window hidden without its closing steps, the port closed,
    // the event loop left.
    VirtualReader reader;
    QVERIFY(reader.isValid());
    mapPorts({{1, reader.devicePath()}});
    MSComm &port = main().port();
    QVERIFY(port.setCommPort(1));
    QVERIFY2(port.setPortOpen(true), qPrintable(port.errorDescription()));
    main().show();
    frmsetting &w = Forms::get<frmsetting>();
    w.show();
    settingsState().commandText = QStringLiteral("kept"); // the settings window's Unload empties it
    setEndProgram({});

    QEventLoop loop;
    // Exit is pressed from inside the running loop, since leaving that loop is part of what is
    // tested.
    QTimer::singleShot(0, this, [this] { main().mnufexit_Click(); });
    // If the ending does not leave the loop, this does after five seconds with status 1, so a
    // status of 0 can only come from the ending. Tied to loop, it is dropped when the test is
    // over.
    QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); });
    const int status = loop.exec();
    // Done before the checks, which return early when they fail.
    unmapPorts();
    QVERIFY(Module1::programEnding);
    // A global flag that would otherwise tell later code in this process that the program is still
    // ending.
    Module1::programEnding = false;

    QCOMPARE(status, 0);
    QVERIFY(!main().isVisible());
    // The setting window is hidden but still loaded, and its text was not emptied: the ending
    // skipped its Unload step.
    QVERIFY(Forms::isLoaded<frmsetting>());
    QVERIFY(!w.isVisible());
    QCOMPARE(settingsState().commandText, QStringLiteral("kept"));
    QVERIFY(!port.PortOpen());
}

// Only "close" reports a result. The other commands give false whatever they did, so commands()
// compares it for "close" alone. A name not listed here also closes the window.
bool TestFileCommands::run(QStringView command)
{
    if (command == u"new")
        main().mnufnew_Click();
    else if (command == u"save")
        main().mnufsave_Click();
    else if (command == u"saveas")
        main().mnuclose_Click();
    else if (command == u"exit")
        main().mnufexit_Click();
    else
        return main().close();
    return false;
}

// The tests need real windows, so this main makes a QApplication. The class with Q_OBJECT stands
// in this source file, which is why its moc output is included after it.
QTEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
