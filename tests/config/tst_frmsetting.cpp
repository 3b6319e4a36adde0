/*
 * Drives the settings window as a user or another window would, and checks the three places where
 * its values end up: its own controls, the shared record behind settingsState(), and the command
 * text held in Text1 of the main window. List picks and field edits write codes, lengths and fills
 * into the record at once; OK joins them into 34 hex bytes and saves the values; Abort puts the
 * saved values back. The record outlives a window, so init and cleanup both clear it. An aborted
 * window stays in memory until deferred deletes are flushed, while window() already makes a new
 * one.
 */
#include "app/frmMain.h"
#include "config/frmsetting.h"
#include "reader/SettingsState.h"
#include "support/ComPorts.h"
#include "support/MainControls.h"
#include "support/ScriptedPrompts.h"
#include "support/TestForms.h"
#include "ui/Forms.h"
#include "ui/ListSelect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

// The settings window on the offscreen platform: its lists and codes, the character fields
// and their limit, OK, Abort and the close box, and creation by another window.
class TestFrmSetting : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each row of a data-driven test, not once per slot, so
    // rows cannot pass state to one another.
    void init();
    void cleanup();

    void firstOpening();
    void listClickSetsCode_data();
    void listClickSetsCode();
    void userPickRunsClick();
    void typedListTextLeavesNoEntry();
    void fieldLimit_data();
    void fieldLimit();
    void deletingEveryCharacter();
    void refusedCharacter_data();
    void refusedCharacter();
    void okBuildsTheCommandText();
    void abortRestoresLastOk_data();
    void abortRestoresLastOk();
    void abortWithNoOkYet();
    void baudSelectionCreatesHiddenWindow();

private:
    // Made anew by init, so asked starts empty in each test. No test hands it to the window:
    // constructing it is what puts it in the place of the message boxes.
    std::unique_ptr<ScriptedPrompts> prompts;
    MappedPorts m_ports;
};

namespace {

const QString limitMessage =
    QStringLiteral("Sorry, then number is out of range,it should be under 7.");
// Byte n starts at character 3n: two digits and a blank. After five leading bytes come baud 06,
// lock FF, delimiter 01, form 00 and count 10, then three groups of one length byte and seven
// more: 02 with 41 31 ("A1") and five ff, then twice 00 with seven ff. That is 34 bytes, so 68
// digits and 33 blanks, 101 characters.
const QString workedExample = QStringLiteral(
    "1b 1d 00 10 1d 06 FF 01 00 10 02 41 31 ff ff ff ff ff 00 ff ff ff ff ff ff ff 00 ff ff ff "
    "ff ff ff ff");

// Looks the window up on each call. Once Abort has unloaded it, a call here creates a fresh one,
// so a test that wants to inspect the old window must keep its own pointer.
frmsetting &window()
{
    return Forms::get<frmsetting>();
}

// The holder is a field of the main window, not of the settings window, so its text can still be
// read after the settings window has closed.
QString holderText()
{
    return MainControls(Forms::get<frmMain>()).Text1->toPlainText();
}

QLineEdit *field(const QString &name)
{
    return window().findChild<QLineEdit *>(name);
}

// Holds references into the shared record, not copies. An unset length means the field was not
// edited, which differs from a length of 0 for a field edited back to empty.
struct FieldVars
{
    std::optional<int> &length;
    QString &fill;
};

// Names other than Text1 and Text2 fall through to the on-remove pair, so a misspelt name would be
// tested against Text3's values without an error.
FieldVars fieldVars(const QString &name)
{
    SettingsState &s = settingsState();
    if (name == QLatin1String("Text1"))
        return {s.prefixLength, s.prefixFill};
    if (name == QLatin1String("Text2"))
        return {s.postfixLength, s.postfixFill};
    return {s.onRemoveLength, s.onRemoveFill};
}

// Like fieldVars, the last return serves as the default: a name other than the three compared
// gives the count code of Combo5.
QString &listCode(const QString &list)
{
    SettingsState &s = settingsState();
    if (list == QLatin1String("Combo1"))
        return s.baudCode;
    if (list == QLatin1String("Combo3"))
        return s.delimiterCode;
    if (list == QLatin1String("Combo4"))
        return s.formCharCode;
    return s.charCountCode;
}

} // namespace

// The record is cleared before a window exists, because creating the settings window reads the
// saved values from it. The prompts come before the main window, so a box raised during its
// creation would be recorded too.
void TestFrmSetting::init()
{
    resetSettingsState();
    prompts = std::make_unique<ScriptedPrompts>();
    mainWindowWithoutStartUp();
}

// No event loop runs between tests, so deletes posted by the windows must be flushed by hand,
// while the prompts still exist. The record is cleared last because a closing window can still
// write to it, as the Abort tests show.
void TestFrmSetting::cleanup()
{
    Forms::destroy<frmsetting>();
    Forms::destroy<frmMain>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    prompts.reset();
    resetSettingsState();
}

void TestFrmSetting::firstOpening()
{
    frmsetting &w = window();
    QCOMPARE(w.windowTitle(), QStringLiteral("FILE SETTING"));
    QCOMPARE(w.Combo1->count(), 10);
    QCOMPARE(w.Combo3->count(), 4);
    QCOMPARE(w.Combo4->count(), 16);
    QCOMPARE(w.Combo5->count(), 16);
    QCOMPARE(w.Combo1->itemText(9), QStringLiteral("115200"));
    QCOMPARE(w.Combo3->itemText(3), QStringLiteral("<TAB>"));

    QCOMPARE(w.Combo1->currentText(), QStringLiteral("9600"));
    QCOMPARE(w.Combo3->currentText(), QStringLiteral("<CR>+<LF>"));
    QCOMPARE(w.Combo4->currentText(), QStringLiteral("0"));
    QCOMPARE(w.Combo5->currentText(), QStringLiteral("16"));
    // The count list starts at 1, so position 15 is the entry 16 and its code is hex 10. In the
    // other three lists the code is the position itself.
    QCOMPARE(w.Combo5->currentIndex(), 15);

    const SettingsState &s = settingsState();
    QCOMPARE(s.baudCode, QStringLiteral("00"));
    QCOMPARE(s.delimiterCode, QStringLiteral("00"));
    QCOMPARE(s.formCharCode, QStringLiteral("00"));
    QCOMPARE(s.charCountCode, QStringLiteral("10"));

    QVERIFY(w.Text1->text().isEmpty() && w.Text2->text().isEmpty() && w.Text3->text().isEmpty());
    // Unset, not 0: filling in the initial values does not count as an edit of the empty fields.
    QVERIFY(!s.prefixLength && !s.postfixLength && !s.onRemoveLength);
    QVERIFY(!w.Check1->isChecked());
    QVERIFY(prompts->asked.isEmpty());
    QVERIFY(!w.isVisible()); // referencing it creates it hidden

    // OK straight away gives the default text, 16 characters included.
    w.Command1_Click();
    QCOMPARE(holderText(), QStringLiteral("1b 1d 00 10 1d 00 00 00 00 10 00 ff ff ff ff ff ff "
                                          "ff 00 ff ff ff ff ff ff ff 00 ff ff ff ff ff ff ff"));
}

// The codes are two upper-case hex digits. For Combo1, Combo3 and Combo4 they are the position, as
// in 10 to 0A; for Combo5 they are the position plus one, as in 9 to 10 to 0A. Qt Test stores a
// plain string literal in a row as a QString, which is why the columns have that type.
void TestFrmSetting::listClickSetsCode_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("code");

    QTest::newRow("115200") << "Combo1" << 9 << "115200"
                            << "09";
    QTest::newRow("19200") << "Combo1" << 6 << "19200"
                           << "06";
    QTest::newRow("<TAB>") << "Combo3" << 3 << "<TAB>"
                           << "03";
    QTest::newRow("<LF>") << "Combo3" << 2 << "<LF>"
                          << "02";
    QTest::newRow("form 10") << "Combo4" << 10 << "10"
                             << "0A";
    QTest::newRow("form 15") << "Combo4" << 15 << "15"
                             << "0F";
    QTest::newRow("count 16") << "Combo5" << 15 << "16"
                              << "10";
    QTest::newRow("count 10") << "Combo5" << 9 << "10"
                              << "0A";
    QTest::newRow("count 1") << "Combo5" << 0 << "1"
                             << "01";
}

void TestFrmSetting::listClickSetsCode()
{
    QFETCH(QString, list);
    QFETCH(int, position);
    QFETCH(QString, entry);
    QFETCH(QString, code);

    auto *combo = window().findChild<QComboBox *>(list);
    // Without this check a wrong list name in a row would end in a null pointer at the next call,
    // not in a failed test.
    QVERIFY(combo);
    setListIndex(combo, position);
    QCOMPARE(combo->currentText(), entry);
    QCOMPARE(listCode(list), code);

    // No entry selected: the code stays.
    setListIndex(combo, -1);
    QCOMPARE(listCode(list), code);
}

// Uses real key events in place of setListIndex, to show that the combo box's own selection also
// reaches the code. Down moves Combo3 from 0 to 1; Up moves Combo5 from position 15 to 14, which
// is the entry 15 and code 0F.
void TestFrmSetting::userPickRunsClick()
{
    frmsetting &w = window();
    w.show();
    QTest::keyClick(w.Combo3, Qt::Key_Down);
    QCOMPARE(w.Combo3->currentText(), QStringLiteral("<CR>"));
    QCOMPARE(settingsState().delimiterCode, QStringLiteral("01"));
    QTest::keyClick(w.Combo5, Qt::Key_Up);
    QCOMPARE(w.Combo5->currentText(), QStringLiteral("15"));
    QCOMPARE(settingsState().charCountCode, QStringLiteral("0F"));
}

void TestFrmSetting::typedListTextLeavesNoEntry()
{
    frmsetting &w = window();
    w.show();
    // Starting from code 06 makes it visible that typing changes nothing: "9600" is the text of
    // entry 0, so a match by text would have given 00.
    setListIndex(w.Combo1, 6);
    w.Combo1->lineEdit()->selectAll();
    QTest::keyClicks(w.Combo1->lineEdit(), QStringLiteral("9600"));

    // Typing is no pick: no entry is chosen and the code stays.
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("9600"));
    QCOMPARE(w.Combo1->currentIndex(), -1);
    QCOMPARE(settingsState().baudCode, QStringLiteral("06"));

    // Text naming no entry: Return adds nothing and picks nothing; OK falls back to "00".
    QTest::keyClicks(w.Combo1->lineEdit(), QStringLiteral("1"));
    QTest::keyClick(w.Combo1->lineEdit(), Qt::Key_Return);
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("96001"));
    QCOMPARE(w.Combo1->currentIndex(), -1);
    QCOMPARE(w.Combo1->count(), 10);
    QCOMPARE(settingsState().baudCode, QStringLiteral("06"));

    // OK hides the window without unloading it, so w stays valid for the steps after this one.
    // Characters 15 and 16 are byte 5, the baud code.
    w.Command1_Click();
    QCOMPARE(holderText().mid(15, 2), QStringLiteral("00"));
    QCOMPARE(settingsState().baudCode, QStringLiteral("00"));
    QCOMPARE(settingsState().savedBaudIndex, std::optional<int>(0));

    // Text naming an entry, finished with Return: that entry is picked, code and box agree.
    window().show();
    w.Combo1->lineEdit()->selectAll();
    QTest::keyClicks(w.Combo1->lineEdit(), QStringLiteral("38400"));
    QTest::keyClick(w.Combo1->lineEdit(), Qt::Key_Return);
    QCOMPARE(w.Combo1->currentIndex(), 7);
    QCOMPARE(settingsState().baudCode, QStringLiteral("07"));
}

// The three ways in differ in how the text arrives: key by key, as one insertion at the cursor, or
// as a replacement of the whole text. The limit must hold for each of them.
void TestFrmSetting::fieldLimit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("how");

    QTest::newRow("eighth character typed") << "Text1"
                                            << "type";
    QTest::newRow("twelve characters pasted") << "Text2"
                                              << "paste";
    QTest::newRow("nine characters set from code") << "Text3"
                                                   << "code";
}

void TestFrmSetting::fieldLimit()
{
    QFETCH(QString, name);
    QFETCH(QString, how);

    window().show();
    QLineEdit *f = field(name);
    QVERIFY(f);
    if (how == QLatin1String("type")) {
        QTest::keyClicks(f, QStringLiteral("ABCDEFG"));
        // Seven characters are still accepted without a message; the eighth is the first to raise
        // one.
        QVERIFY(prompts->asked.isEmpty());
        QCOMPARE(*fieldVars(name).length, 7);
        QTest::keyClicks(f, QStringLiteral("H"));
    } else if (how == QLatin1String("paste")) {
        f->insert(QStringLiteral("123456789012"));
    } else {
        f->setText(QStringLiteral("abcdefghi"));
    }

    // One message even when five characters are too many, as with the twelve pasted ones: the text
    // is cut to its first seven in one go.
    QCOMPARE(prompts->asked.size(), 1);
    const ScriptedPrompts::Asked &asked = prompts->asked.constFirst();
    QCOMPARE(asked.text, limitMessage);
    QCOMPARE(asked.title, QStringLiteral("Prompt"));
    QCOMPARE(asked.buttons, Prompts::Buttons::Ok);
    QCOMPARE(asked.icon, Prompts::Icon::None);

    const QString kept = how == QLatin1String("type")    ? QStringLiteral("ABCDEFG")
                         : how == QLatin1String("paste") ? QStringLiteral("1234567")
                                                         : QStringLiteral("abcdefg");
    QCOMPARE(f->text(), kept);
    QCOMPARE(fieldVars(name).length, std::optional<int>(7));
    // The fill pads a field to seven bytes, so a full field has none left to add.
    QCOMPARE(fieldVars(name).fill, QString());
}

void TestFrmSetting::deletingEveryCharacter()
{
    frmsetting &w = window();
    w.show();
    QTest::keyClicks(w.Text3, QStringLiteral("AB"));
    QCOMPARE(settingsState().onRemoveLength, std::optional<int>(2));
    // Two characters leave 7 - 2 = 5 fill bytes, each written with a trailing blank, 15 characters
    // in total.
    QCOMPARE(settingsState().onRemoveFill, QStringLiteral("ff ff ff ff ff "));
    QTest::keyClick(w.Text3, Qt::Key_Backspace);
    QTest::keyClick(w.Text3, Qt::Key_Backspace);

    // Back to empty gives 0 and not unset, and the fill grows to seven times three, 21 characters.
    // That trailing blank is what lengthens the command text below from 101 to 102.
    QCOMPARE(settingsState().onRemoveLength, std::optional<int>(0));
    QCOMPARE(settingsState().onRemoveFill, QStringLiteral("ff ").repeated(7));
    QCOMPARE(settingsState().onRemoveFill.size(), 21);
    QVERIFY(prompts->asked.isEmpty());

    // The edited, empty on-remove field ends the text with a blank: 102 characters.
    w.Command1_Click();
    QCOMPARE(holderText().size(), 102);
    QVERIFY(holderText().endsWith(QStringLiteral(" 00 ff ff ff ff ff ff ff ")));
}

// The third row breaks two rules at once, being too long and holding a character above 255. It
// expects the character message, and the whole insertion dropped, not cut to seven.
void TestFrmSetting::refusedCharacter_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<bool>("refused");

    QTest::newRow("typed CJK character") << "AB" << QString(QChar(0x4E2D)) << true;
    QTest::newRow("euro sign") << "" << QString(QChar(0x20AC)) << true;
    QTest::newRow("twelve characters with one wide")
        << "x" << QStringLiteral("ABCDEFGHIJ") + QChar(0x4E2D) + QLatin1Char('K') << true;
    QTest::newRow("ISO 8859-1 accepted") << "A" << QStringLiteral("\u00e9\u00ff\t") << false;
}

void TestFrmSetting::refusedCharacter()
{
    QFETCH(QString, before);
    QFETCH(QString, inserted);
    QFETCH(bool, refused);

    frmsetting &w = window();
    w.show();
    w.Text1->setText(before);
    w.Text1->end(false);
    // insert goes through the same change handling as typing and pasting, and puts the text at the
    // cursor, hence the move to the end first.
    w.Text1->insert(inserted);

    if (!refused) {
        QVERIFY(prompts->asked.isEmpty());
        QCOMPARE(w.Text1->text(), before + inserted);
        w.Command1_Click();
        // Character 30 is byte 10, the prefix length: 04, followed by A, the two letters above 127
        // and the tab as 41 E9 FF 09.
        QCOMPARE(holderText().mid(30, 15), QStringLiteral("04 41 E9 FF 09 "));
        return;
    }
    QCOMPARE(prompts->asked.size(), 1);
    const ScriptedPrompts::Asked &asked = prompts->asked.constFirst();
    QCOMPARE(asked.title, QStringLiteral("Prompt"));
    QCOMPARE(asked.buttons, Prompts::Buttons::Ok);
    QVERIFY2(asked.text.contains(QChar(0x4E2D)) || asked.text.contains(QChar(0x20AC)),
             qPrintable(asked.text));
    QVERIFY(asked.text.contains(QStringLiteral("0 to 255")));
    // The field returns to its earlier text, and length and fill must follow it: "AB" gives 2 and
    // five fills, an empty field gives 0 and seven.
    QCOMPARE(w.Text1->text(), before);
    QCOMPARE(settingsState().prefixLength, std::optional<int>(int(before.size())));
    QCOMPARE(settingsState().prefixFill, QStringLiteral("ff ").repeated(7 - int(before.size())));
}

void TestFrmSetting::okBuildsTheCommandText()
{
    frmsetting &w = window();
    w.show();
    setListIndex(w.Combo1, 6);
    w.Check1->setChecked(true);
    setListIndex(w.Combo3, 1);
    setListIndex(w.Combo4, 0);
    QTest::keyClicks(w.Text1, QStringLiteral("A1"));
    QTest::keyClicks(w.Text2, QStringLiteral("x"));
    // Leaves Text2 edited but empty, while Text3 is not touched at all. The untouched last group
    // ends without a blank, which gives 101 characters here and not 102.
    QTest::keyClick(w.Text2, Qt::Key_Backspace);

    QTest::mouseClick(w.Command1, Qt::LeftButton);

    QCOMPARE(holderText(), workedExample);
    QCOMPARE(holderText().size(), 101);
    QVERIFY(MainControls(Forms::get<frmMain>()).Text1->isHidden());
    const SettingsState &s = settingsState();
    QCOMPARE(s.commandText, workedExample);
    QCOMPARE(s.lockCode, QStringLiteral("FF"));
    QCOMPARE(s.savedPrefix, QStringLiteral("A1"));
    QCOMPARE(s.savedPostfix, QString());
    QCOMPARE(s.savedBaudIndex, std::optional<int>(6));
    QCOMPARE(s.savedDelimiterIndex, std::optional<int>(1));
    QCOMPARE(s.savedFormCharIndex, std::optional<int>(0));
    QCOMPARE(s.savedCharCountIndex, std::optional<int>(15));

    // Hidden, not unloaded: showing it again shows the same values.
    QVERIFY(Forms::isLoaded<frmsetting>());
    QVERIFY(!w.isVisible());
    window().show();
    QCOMPARE(window().Combo1->currentText(), QStringLiteral("19200"));
    QCOMPARE(window().Text1->text(), QStringLiteral("A1"));
    QVERIFY(window().Check1->isChecked());
}

void TestFrmSetting::abortRestoresLastOk_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Abort") << false;
    QTest::newRow("close box") << true;
}

// Sets one group of values and confirms it, changes nearly everything, then leaves by Abort or by
// the close box. Both ways must end the same.
void TestFrmSetting::abortRestoresLastOk()
{
    QFETCH(bool, closeBox);

    frmsetting &w = window();
    w.show();
    setListIndex(w.Combo1, 7);
    setListIndex(w.Combo3, 2);
    setListIndex(w.Combo4, 12);
    setListIndex(w.Combo5, 4);
    w.Text1->setText(QStringLiteral("PRE"));
    w.Text3->setText(QStringLiteral("ON"));
    w.Check1->setChecked(true);
    w.Command1_Click();
    const QString confirmed = holderText();
    // The ten bytes before the prefix: baud 7, lock FF, delimiter 2, form 12 as 0C, and count
    // position 4, which is the entry 5.
    QCOMPARE(confirmed.left(30), QStringLiteral("1b 1d 00 10 1d 07 FF 02 0C 05 "));

    window().show();
    setListIndex(w.Combo1, 2);
    setListIndex(w.Combo3, 0);
    setListIndex(w.Combo4, 1);
    setListIndex(w.Combo5, 10);
    w.Text1->setText(QStringLiteral("XY"));
    w.Text2->setText(QStringLiteral("Z"));
    w.Text3->clear();

    // window() would create a new window after Abort, so the old one is watched through a pointer
    // that turns null when it is deleted.
    QPointer<frmsetting> gone = &w;
    if (closeBox)
        QVERIFY(w.close());
    else
        QTest::mouseClick(w.Command2, Qt::LeftButton);

    // The lists and fields went back to the last OK before the window closed; codes follow.
    QVERIFY(!Forms::isLoaded<frmsetting>());
    QVERIFY(gone && !gone->isVisible());
    QCOMPARE(gone->Combo1->currentText(), QStringLiteral("38400"));
    QCOMPARE(gone->Text1->text(), QStringLiteral("PRE"));
    const SettingsState &s = settingsState();
    QCOMPARE(s.baudCode, QStringLiteral("07"));
    QCOMPARE(s.delimiterCode, QStringLiteral("02"));
    QCOMPARE(s.formCharCode, QStringLiteral("0C"));
    QCOMPARE(s.charCountCode, QStringLiteral("05"));
    QCOMPARE(s.prefixLength, std::optional<int>(3));
    // The postfix was empty at OK and "Z" afterwards, so restoring it is an edit back to empty and
    // gives 0, not unset.
    QCOMPARE(s.postfixLength, std::optional<int>(0));
    QCOMPARE(s.onRemoveLength, std::optional<int>(2));
    QCOMPARE(s.commandText, QString());
    QCOMPARE(holderText(), confirmed); // the holder keeps what OK put there
    QVERIFY(prompts->asked.isEmpty());

    // Until this flush the window is unloaded but still allocated, which is what lets the checks
    // above read its controls.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!gone);

    // The next creation restores the confirmed values; the lock box starts cleared.
    frmsetting &again = window();
    QCOMPARE(again.Combo1->currentText(), QStringLiteral("38400"));
    QCOMPARE(again.Combo3->currentText(), QStringLiteral("<LF>"));
    QCOMPARE(again.Combo4->currentText(), QStringLiteral("12"));
    QCOMPARE(again.Combo5->currentText(), QStringLiteral("5"));
    QCOMPARE(again.Text1->text(), QStringLiteral("PRE"));
    QCOMPARE(again.Text2->text(), QString());
    QCOMPARE(again.Text3->text(), QStringLiteral("ON"));
    QVERIFY(!again.Check1->isChecked());
    QCOMPARE(s.charCountCode, QStringLiteral("05"));
}

// With no OK to go back to, Abort sends the lists to their first entries. For Combo5 that is 1,
// code 01, whereas a newly created window starts at 16.
void TestFrmSetting::abortWithNoOkYet()
{
    frmsetting &w = window();
    w.show();
    setListIndex(w.Combo1, 3);
    setListIndex(w.Combo4, 9);
    w.Text2->setText(QStringLiteral("post"));
    QPointer<frmsetting> gone = &w;
    w.Command2_Click();

    QVERIFY(!Forms::isLoaded<frmsetting>());
    QVERIFY(gone);
    QCOMPARE(gone->Combo1->currentText(), QStringLiteral("9600"));
    QCOMPARE(gone->Combo3->currentText(), QStringLiteral("<CR>+<LF>"));
    QCOMPARE(gone->Combo4->currentText(), QStringLiteral("0"));
    QCOMPARE(gone->Combo5->currentText(), QStringLiteral("1"));
    QCOMPARE(gone->Text2->text(), QString());
    const SettingsState &s = settingsState();
    QCOMPARE(s.baudCode, QStringLiteral("00"));
    QCOMPARE(s.formCharCode, QStringLiteral("00"));
    QCOMPARE(s.charCountCode, QStringLiteral("01"));
    QCOMPARE(s.postfixLength, std::optional<int>(0));
    // Text1 was empty and stayed empty, so no edit was signalled and its length is still unset;
    // Text2 went from "post" to empty and has 0.
    QVERIFY(!s.prefixLength);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window().Combo5->currentText(), QStringLiteral("16"));
    QCOMPARE(s.charCountCode, QStringLiteral("10"));
}

// Another window may set the baud list before this one was ever opened. The reference alone
// creates it, and neither the pick nor the code depends on it being shown.
void TestFrmSetting::baudSelectionCreatesHiddenWindow()
{
    QVERIFY(!Forms::isLoaded<frmsetting>());
    setListIndex(Forms::get<frmsetting>().Combo1, 6);
    QVERIFY(Forms::isLoaded<frmsetting>());
    QVERIFY(!window().isVisible());
    QCOMPARE(window().Combo1->currentText(), QStringLiteral("19200"));
    QCOMPARE(settingsState().baudCode, QStringLiteral("06"));

    // Abort from code closes a window that was never shown, too.
    window().Command2_Click();
    QVERIFY(!Forms::isLoaded<frmsetting>());
    QCOMPARE(settingsState().baudCode, QStringLiteral("00"));
}

// Supplies main with an application object and runs the slots. The class is declared in a source
// file, so its moc output has to be included after it.
QTEST_MAIN(TestFrmSetting)
#include "tst_frmsetting.moc"
