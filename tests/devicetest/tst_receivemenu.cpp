/*
 * Drives the context menu of the RS232 view's text box from end to end: a virtual reader sends
 * bytes through a mapped serial port, the main form shows them, and a menu entry is found by
 * object name and triggered. The checks then look at the box, the prompts, the clipboard or the
 * files on disk. A reader is set up and the form torn down around each test and data row, while
 * one temporary folder serves the whole run. The tests that compare a saved file wait for the full
 * text first. The save tests script their prompts, except the typed-name one, which works the real
 * dialog.
 */
#include "VirtualReader.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"
#include "reader/GuardedFile.h"
#include "support/ComPorts.h"
#include "support/FileDialogTypist.h"
#include "support/MainControls.h"
#include "support/ScriptedPrompts.h"
#include "support/SmallDisk.h"
#include "support/TestForms.h"
#include "ui/Forms.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

// The RS232 view's text box menu, on what the virtual reader sent through the real port.
class TestReceiveMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void entries();
    void saveAs_data();
    void saveAs();
    void saveFails_data();
    void saveFails();
    void saveFailsKeepsOld_data();
    void saveFailsKeepsOld();
    void saveCancelled();
    void saveHardLinked();
    void saveTypedName_data();
    void saveTypedName();
    void clear();
    void copyAll();

private:
    // The RS232 view open on the reader, showing what it sent.
    frmMain &showReceived(const QByteArray &bytes, bool hex = false);
    // Looks an entry up by object name, so label, mnemonic and shortcut text do not matter. The
    // action belongs to the menu, so it must not be used after the menu is gone.
    static QAction *entry(QMenu &menu, const char *name);

    std::unique_ptr<VirtualReader> m_reader;
    // Shared by the tests and rows that save here, so files stay from one to the next. A test that
    // creates a link or a pipe needs a name of its own, as link() and mkfifo() fail on one that
    // exists.
    QTemporaryDir m_dir;
    MappedPorts m_ports;
};

// Qt Test runs this before each test function and each data row; a failed check here keeps that
// test from running.
void TestReceiveMenu::init()
{
    m_reader = std::make_unique<VirtualReader>(9600);
    QVERIFY(m_reader->isValid());
    // The box must hold just what a test sends, or the exact comparisons would fail.
    m_reader->setBehaviour(VirtualReader::Behaviour::Silent);
    mapPorts({{1, m_reader->devicePath()}});
}

void TestReceiveMenu::cleanup()
{
    // The form goes first, while the device that its open port uses still exists; the reader and
    // the mapping follow.
    Forms::destroy<frmMain>();
    m_reader.reset();
    unmapPorts();
}

// Opens port 1, switches to the RS232 view in text or hex mode, sends the bytes and waits until
// the box grows. That can be after a part of the bytes, so a caller that needs them all has to
// wait for the full text itself. Failing to open the port ends the program through qFatal(),
// because QVERIFY returns without a value and cannot be used in a function that returns a
// reference.
frmMain &TestReceiveMenu::showReceived(const QByteArray &bytes, bool hex)
{
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    ui.MSComm1->setCommPort(1);
    if (!ui.MSComm1->setPortOpen(true))
        qFatal("cannot open the virtual reader: %s", qPrintable(ui.MSComm1->errorDescription()));
    w.mnurs_Click();
    (hex ? ui.Option4 : ui.Option3)->click();
    // Measured after the view and mode are set and before sending, so that growth can come from
    // the new bytes.
    const qsizetype before = ui.Text2->text().size();
    m_reader->send(bytes);
    // The tests compare what is shown; a reader that sent nothing fails them there.
    if (!QTest::qWaitFor([&] { return ui.Text2->text().size() > before; }))
        qWarning("the reader's bytes did not come");
    return w;
}

QAction *TestReceiveMenu::entry(QMenu &menu, const char *name)
{
    const QList<QAction *> actions = menu.actions();
    for (QAction *a : actions) {
        if (a->objectName() == QLatin1String(name))
            return a;
    }
    qFatal("no menu entry %s", name);
}

// Checks the labels and their order, which entries are enabled when nothing is selected, and that
// a right click opens the same kind of menu.
void TestReceiveMenu::entries()
{
    frmMain &w = showReceived("AB\r\n");
    const MainControls ui(w);
    // createContextMenu() hands the menu to the caller, so each test holds it in a unique_ptr.
    std::unique_ptr<QMenu> menu(ui.Text2->createContextMenu());
    QStringList texts;
    for (QAction *a : menu->actions()) {
        if (!a->isSeparator() && a->isVisible())
            texts << a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    }
    QCOMPARE(texts, (QStringList{QStringLiteral("Copy"), QStringLiteral("Select All"),
                                 QStringLiteral("Clear"), QStringLiteral("Save As...")}));
    QVERIFY(!entry(*menu, "edit-copy")->isEnabled()); // nothing selected
    QVERIFY(entry(*menu, "edit-clear")->isEnabled());
    QVERIFY(entry(*menu, "file-save-as")->isEnabled());

    // A right click shows that menu.
    w.show();
    const QPoint at(5, 5);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, ui.Text2->viewport()->mapToGlobal(at));
    // sendEvent() returns when the event has been handled. The popup must therefore still be open
    // then, without a nested event loop that waits for the user, or the checks below would come
    // too late.
    QCoreApplication::sendEvent(ui.Text2->viewport(), &click);
    // QPointer becomes null when the menu is deleted, which is how the last check sees that
    // closing also frees it.
    QPointer<QMenu> shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(shown);
    QVERIFY(shown->findChild<QAction *>(QStringLiteral("file-save-as")));
    QVERIFY(shown->findChild<QAction *>(QStringLiteral("edit-clear")));
    shown->close();
    QTRY_VERIFY(!shown); // it goes when closed
}

void TestReceiveMenu::saveAs_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("file");
    // The file gets CR LF for each kind of line end: the pair after AB, the lone LF after the
    // character and the lone CR after D. The bytes D6 D0 are one character in the box and become
    // the three UTF-8 bytes E4 B8 AD in the file.
    QTest::newRow("text: line ends and a double-byte character")
        << false << QByteArray("AB\r\nC\xd6\xd0\nD\r")
        << QByteArray("AB\r\nC\xe4\xb8\xad\r\nD\r\n");
    // Values are written without a leading zero and with a blank after each, so 0D 0A become "D A
    // " and do not break the line. This row saves 10 bytes over the 13 that the row before left
    // under the same name, so leftover bytes would show.
    QTest::newRow("hex") << true << QByteArray::fromHex("300d0aff") << QByteArray("30 D A FF ");
}

void TestReceiveMenu::saveAs()
{
    QFETCH(bool, hex);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, file);
    ScriptedPrompts prompts;
    frmMain &w = showReceived(bytes, hex);
    const MainControls ui(w);
    // Compares what would be written before the menu is used, so a late byte cannot be mistaken
    // for a fault in saving.
    QTRY_COMPARE(ui.Text2->textForFile(), file);
    const QString path = m_dir.filePath(QStringLiteral("received.txt"));
    prompts.fileName(path);
    std::unique_ptr<QMenu> menu(ui.Text2->createContextMenu());
    entry(*menu, "file-save-as")->trigger();

    QCOMPARE(prompts.saveRequests.size(), 1);
    QCOMPARE(prompts.saveRequests[0].defaultSuffix, QStringLiteral("txt"));
    QVERIFY(prompts.saveRequests[0].filter.contains(QStringLiteral("*.txt")));
    // A save that works shows no message.
    QVERIFY(prompts.asked.isEmpty());
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), file);
    QVERIFY(!ui.Text2->text().isEmpty()); // the box keeps it
}

void TestReceiveMenu::saveHardLinked()
{
    // Saved over a file with another name (a hard link): both names hold the new text.
    ScriptedPrompts prompts;
    frmMain &w = showReceived("AB\r\n");
    const MainControls ui(w);
    QTRY_COMPARE(ui.Text2->textForFile(), QByteArray("AB\r\n"));
    const QString path = m_dir.filePath(QStringLiteral("linked.txt"));
    const QString other = m_dir.filePath(QStringLiteral("other.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Longer than the 4 bytes saved over it, so a rewrite that did not shorten the file would
        // leave a tail.
        QVERIFY(file.write("older text, longer than the new\r\n") > 0);
    }
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    prompts.fileName(path);
    std::unique_ptr<QMenu> menu(ui.Text2->createContextMenu());
    entry(*menu, "file-save-as")->trigger();
    QVERIFY(prompts.asked.isEmpty());
    for (const QString &name : {path, other}) {
        QFile saved(name);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("AB\r\n"));
    }
    struct stat first
    {
    };
    struct stat second
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &first), 0);
    QCOMPARE(::stat(QFile::encodeName(other).constData(), &second), 0);
    // Writing a new file and renaming it over the path would give this name a new inode and leave
    // the old text under the other name.
    QCOMPARE(first.st_ino, second.st_ino); // one file
}

void TestReceiveMenu::saveFails_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such folder") << "no-such-folder/received.txt"
                                    << "the folder does not exist";
    // Neither replaced by a file nor opened, which would wait for a program to read it.
    QTest::newRow("named pipe") << "pipe.txt"
                                << "not a regular file";
}

// Saves to a path that cannot take a file and checks the one message shown: its title, icon, path
// and reason. The path must be left as it was and the box must keep its text.
void TestReceiveMenu::saveFails()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    ScriptedPrompts prompts;
    frmMain &w = showReceived("kept\r\n");
    const MainControls ui(w);
    const QString path = m_dir.filePath(name);
    const bool pipe = name.startsWith(QLatin1String("pipe"));
    if (pipe)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    prompts.fileName(path);
    std::unique_ptr<QMenu> menu(ui.Text2->createContextMenu());
    entry(*menu, "file-save-as")->trigger();

    QCOMPARE(prompts.asked.size(), 1);
    const ScriptedPrompts::Asked &a = prompts.asked[0];
    QVERIFY2(a.text.contains(QDir::toNativeSeparators(path)), qPrintable(a.text));
    QVERIFY2(a.text.contains(reason), qPrintable(a.text));
    QCOMPARE(a.title, QStringLiteral("Save As"));
    QCOMPARE(a.icon, Prompts::Icon::Exclamation);
    if (pipe)
        QVERIFY(!QFileInfo(path).isFile() && QFileInfo::exists(path));
    else
        QVERIFY(!QFile::exists(path));
    // The box shows LF where the reader sent CR LF.
    QCOMPARE(ui.Text2->text(), QStringLiteral("kept\n"));
}

void TestReceiveMenu::saveFailsKeepsOld_data()
{
    // A save that did not happen, on a real full disk or with one step failing.
    using Step = GuardedFile::Faults::Step;
    QTest::addColumn<bool>("fullDisk");
    // These rows make creating a file fail with EACCES, yet they expect the reason of the later
    // failure, not "you may not write there".
    QTest::addColumn<bool>("inPlace"); // as in a folder closed to the user
    QTest::addColumn<int>("step");     // Step, or -1
    // Counted from 1: with 2, the first write passes and the second fails.
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    const QString full = QStringLiteral("the disk is full");
    QTest::newRow("full disk") << true << false << -1 << 0 << 0 << full;
    QTest::newRow("full disk, in place") << true << true << -1 << 0 << 0 << full;
    // An injected ENOSPC must give the same words as the disk that is really full.
    QTest::newRow("second write") << false << false << int(Step::Write) << 2 << ENOSPC << full;
    QTest::newRow("sync") << false << false << int(Step::Sync) << 1 << EIO
                          << QStringLiteral("the disk reported an error");
    QTest::newRow("rename") << false << false << int(Step::Rename) << 1 << EACCES
                            << QStringLiteral("you may not write there");
    QTest::newRow("in place, the rewrite") << false << true << int(Step::Write) << 4 << EIO
                                           << QStringLiteral("the disk reported an error");
}

// Saves 102,000 bytes over an old file of 4,096 while something goes wrong. Afterwards the old
// file must be intact byte for byte, with one message, an unchanged box and no other file left in
// the folder.
void TestReceiveMenu::saveFailsKeepsOld()
{
    using GuardedFile::Faults::Step;
    QFETCH(bool, fullDisk);
    QFETCH(bool, inPlace);
    QFETCH(int, step);
    QFETCH(int, nth);
    QFETCH(int, error);
    QFETCH(QString, reason);
    // Declared before the files and the menu, so it is destroyed after them, when no file on it is
    // still open here.
    std::unique_ptr<SmallDisk> disk;
    const QTemporaryDir dir;
    QString folder = dir.path();
    if (fullDisk) {
        disk = std::make_unique<SmallDisk>();
        if (!disk->isMounted())
            QSKIP(qPrintable(disk->why()));
        folder = disk->path();
    }
    ScriptedPrompts prompts;
    // More than one write's worth, so that a later write can fail.
    const QByteArray sent = QByteArray("0123456789ABCDE\r\n").repeated(6000);
    frmMain &w = showReceived(sent);
    const MainControls ui(w);
    // Every line ends with CR LF already, so the file text is as long as what was sent: 17 bytes
    // times 6,000.
    QTRY_COMPARE(ui.Text2->textForFile().size(), sent.size());
    const QString shown = ui.Text2->text();

    const QString path = folder + QStringLiteral("/kept.txt");
    const QByteArray old(4096, 'o'); // a whole page: no slack for the new text
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    // The disk is filled after the old file is written and the text has arrived, so the save is
    // what runs out of room.
    if (disk)
        QVERIFY(disk->fill());
    if (inPlace)
        GuardedFile::Faults::failAt(Step::Create, 1, EACCES);
    if (step >= 0)
        GuardedFile::Faults::failAt(Step(step), nth, error);
    prompts.fileName(path);
    std::unique_ptr<QMenu> menu(ui.Text2->createContextMenu());
    entry(*menu, "file-save-as")->trigger();
    // Cleared before the checks, since a failed check returns at once and would leave the faults
    // set for later tests.
    GuardedFile::Faults::clear();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(prompts.asked[0].text.section(u'\n', 0, 0),
             QStringLiteral("The received text could not be saved to %1: %2.")
                 .arg(QDir::toNativeSeparators(path), reason));
    QCOMPARE(ui.Text2->text(), shown);
    // Hidden files are listed too, so a temporary file with a leading dot would be found. Removing
    // "filler" does nothing in rows without the small disk.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.removeOne(QStringLiteral("filler"));
    QCOMPARE(files, QStringList{QStringLiteral("kept.txt")});
}

void TestReceiveMenu::saveCancelled()
{
    ScriptedPrompts prompts; // no file name: the dialog is cancelled
    const QTemporaryDir dir;
    // The current folder is an empty one, so a file written under a relative name despite the
    // cancelling would show up there.
    QDir::setCurrent(dir.path());
    frmMain &w = showReceived("x");
    const MainControls ui(w);
    std::unique_ptr<QMenu> menu(ui.Text2->createContextMenu());
    entry(*menu, "file-save-as")->trigger();
    QCOMPARE(prompts.saveRequests.size(), 1);
    QVERIFY(prompts.asked.isEmpty());
    QVERIFY(QDir(dir.path()).isEmpty());
    QCOMPARE(ui.Text2->text(), QStringLiteral("x"));
}

void TestReceiveMenu::saveTypedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("double quotes") << "my \"odd\" name.txt";
    QTest::newRow("semicolon") << "a;b.txt";
    // A shell that expanded this name would create a file "x" and leave ".txt" as the name; the
    // folder listing would show either.
    QTest::newRow("command substitution") << "$(touch x).txt";
    // Trimming or joining the blanks would give a different name.
    QTest::newRow("spaces") << " two  spaces .txt";
    QTest::newRow("non-ASCII") << QStringLiteral("Ünïcödé 名前.txt");
}

void TestReceiveMenu::saveTypedName()
{
    // Through the real save dialog: the name typed is the one file written.
    QFETCH(QString, name);
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    frmMain &w = showReceived("AB\r\n");
    const MainControls ui(w);
    QTRY_COMPARE(ui.Text2->textForFile(), QByteArray("AB\r\n"));
    // Must exist before trigger(), because the dialog is opened and finished within that call and
    // the results are checked right after it.
    FileDialogTypist typist(name, dir.path());
    std::unique_ptr<QMenu> menu(ui.Text2->createContextMenu());
    entry(*menu, "file-save-as")->trigger();

    QVERIFY(typist.typed);
    QCOMPARE(typist.messages, QStringList());
    // Exactly one file with exactly this name; hidden ones count, as an altered name may begin
    // with a dot.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    QFile saved(dir.filePath(name));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("AB\r\n"));
}

void TestReceiveMenu::clear()
{
    frmMain &w = showReceived("old\r\n");
    const MainControls ui(w);
    std::unique_ptr<QMenu> menu(ui.Text2->createContextMenu());
    entry(*menu, "edit-clear")->trigger();
    QCOMPARE(ui.Text2->text(), QString());
    // A second menu is built to see the entries as they are for the emptied box.
    std::unique_ptr<QMenu> empty(ui.Text2->createContextMenu());
    QVERIFY(!entry(*empty, "edit-clear")->isEnabled());
    // What comes next shows alone, in the same view.
    m_reader->send("new\r\n");
    QTRY_COMPARE(ui.Text2->text(), QStringLiteral("new\n"));
    QVERIFY(!ui.Text2->isHidden());
}

void TestReceiveMenu::copyAll()
{
    frmMain &w = showReceived("one\r\ntwo");
    const MainControls ui(w);
    std::unique_ptr<QMenu> menu(ui.Text2->createContextMenu());
    entry(*menu, "select-all")->trigger();
    // Built after the selection was made, so that Copy is enabled; without a selection it is not.
    std::unique_ptr<QMenu> selected(ui.Text2->createContextMenu());
    QAction *copy = entry(*selected, "edit-copy");
    QVERIFY(copy->isEnabled());
    copy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one\ntwo"));
}

QTEST_MAIN(TestReceiveMenu)
#include "tst_receivemenu.moc"
