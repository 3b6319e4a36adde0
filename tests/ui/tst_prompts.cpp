// The production prompts on real message boxes and file dialogs: a box closed with Escape or
// its close button is told apart from one answered with a button; the name typed into the save
// dialog is the name given back, whatever it holds.
#include "support/FileDialogTypist.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Answers real modal message boxes and file dialogs while the call under test is blocked in them.
// answers starts a polling timer before it calls ask, and the ticks arrive through the box's own
// event loop; saveName builds a FileDialogTypist before it calls saveFileName. Both then compare
// the value returned with their data row. init puts the default prompts back before each row, so
// no row depends on prompts installed earlier.
class TestPrompts : public QObject
{
    Q_OBJECT
private slots:
    void init() { Prompts::install(nullptr); }
    void answers_data();
    void answers();
    void saveName_data();
    void saveName();
};

void TestPrompts::answers_data()
{
    QTest::addColumn<Prompts::Buttons>("buttons");
    QTest::addColumn<QString>("action"); // "escape", "close", or a button's text to click
    QTest::addColumn<Prompts::Answer>("answer");

    using B = Prompts::Buttons;
    using A = Prompts::Answer;
    QTest::newRow("OK Cancel, OK") << B::OkCancel << "OK" << A::Ok;
    QTest::newRow("OK Cancel, Cancel") << B::OkCancel << "Cancel" << A::Cancel;
    // QMessageBox itself treats Escape as a press of Cancel here, so its plain result could not
    // tell the two apart. The row wants Dismissed, another answer than the Cancel row's.
    QTest::newRow("OK Cancel, Escape") << B::OkCancel << "escape" << A::Dismissed;
    QTest::newRow("OK Cancel, close button") << B::OkCancel << "close" << A::Dismissed;
    QTest::newRow("Yes No, No") << B::YesNo << "No" << A::No;
    QTest::newRow("Yes No, Escape") << B::YesNo << "escape" << A::Dismissed;
    // A box with a single button takes Escape and the close button as that button, so these two
    // rows expect Ok and not Dismissed.
    QTest::newRow("OK alone, Escape") << B::Ok << "escape" << A::Ok;
    QTest::newRow("OK alone, close button") << B::Ok << "close" << A::Ok;
}

void TestPrompts::answers()
{
    QFETCH(Prompts::Buttons, buttons);
    QFETCH(QString, action);
    QFETCH(Prompts::Answer, answer);

    bool acted = false;
    int waited = 0;
    QTimer timer;
    timer.setInterval(10);
    // Connected before ask, which does not return until the box has ended. Early ticks that find
    // no visible message box leave the work to the next one.
    connect(&timer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (acted) {
            if (++waited > 200) // the action did not close it: end it so that the check fails
                box->done(-1);
            return;
        }
        // Set before acting, so that a later tick which still finds the box open counts towards
        // the limit instead of acting twice. At 10 ms a tick, the 201st ends the box after about
        // two seconds.
        acted = true;
        if (action == u"escape") {
            // The key goes to the focused widget, as a user's would, or to the box itself if
            // nothing in it has the focus.
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
        } else if (action == u"close") {
            box->close();
        } else {
            for (QAbstractButton *b : box->buttons()) {
                // Button texts may carry a mnemonic: "&No" becomes "No" and then matches.
                if (b->text().remove(u'&') == action)
                    b->click();
            }
        }
    });
    timer.start();
    const Prompts::Answer given =
        Prompts::current().ask(QStringLiteral("Have you saved your setting?"),
                               QStringLiteral("Warning"), buttons, Prompts::Icon::None);
    QVERIFY(acted);
    QCOMPARE(given, answer);
}

void TestPrompts::saveName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name"); // the file name given back
    QTest::addColumn<bool>("exists");  // replaced, once the dialog asked

    QTest::newRow("plain") << "plain.txt"
                           << "plain.txt" << false;
    // The suffix "txt" passed to saveFileName completes a name that has none: "plain" becomes
    // "plain.txt".
    QTest::newRow("no suffix") << "plain"
                               << "plain.txt" << false;
    // QFileDialog's name field takes double quotes as marks around several names, so a quote
    // within one name has to survive that reading.
    QTest::newRow("double quotes") << "my \"odd\" name.txt"
                                   << "my \"odd\" name.txt" << false;
    QTest::newRow("quoted whole") << "\"quoted\".txt"
                                  << "\"quoted\".txt" << false;
    QTest::newRow("quotes, no suffix") << "say \"hi\""
                                       << "say \"hi\".txt" << false;
    QTest::newRow("one quote") << "5\" floppy.txt"
                               << "5\" floppy.txt" << false;
    QTest::newRow("quotes, replacing") << "my \"odd\" name.txt"
                                       << "my \"odd\" name.txt" << true;
    QTest::newRow("semicolon") << "a;b.txt"
                               << "a;b.txt" << false;
    QTest::newRow("command substitution") << "$(touch x).txt"
                                          << "$(touch x).txt" << false;
    QTest::newRow("backticks") << "`id`.txt"
                               << "`id`.txt" << false;
    QTest::newRow("ampersand and bar") << "a & b | c.txt"
                                       << "a & b | c.txt" << false;
    QTest::newRow("spaces") << "  two  spaces .txt"
                            << "  two  spaces .txt" << false;
    QTest::newRow("wildcards") << "star*what?.txt"
                               << "star*what?.txt" << false;
    QTest::newRow("backslash") << "back\\slash.txt"
                               << "back\\slash.txt" << false;
    QTest::newRow("tilde first") << "~draft.txt"
                                 << "~draft.txt" << false;
    QTest::newRow("percent and hash") << "100% #1.txt"
                                      << "100% #1.txt" << false;
    QTest::newRow("non-ASCII") << QStringLiteral("Ünïcödé 名前 ✓.txt")
                               << QStringLiteral("Ünïcödé 名前 ✓.txt") << false;
}

void TestPrompts::saveName()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file must exist before the dialog opens, or there is nothing to replace and no question.
    // Leaving this block closes it.
    if (exists) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    FileDialogTypist typist(typed);
    const QString given = Prompts::current().saveFileName(
        {QStringLiteral("Save As"), QStringLiteral("Text files (*.txt);;All files (*)"), dir.path(),
         QStringLiteral("txt")});
    QVERIFY(typist.typed);
    QCOMPARE(given, dir.filePath(name));
    if (exists) {
        // The size comes first: a failed QCOMPARE leaves the function, so messages[0] is not read
        // from an empty list.
        QCOMPARE(typist.messages.size(), 1); // the dialog's question before replacing
        QVERIFY2(typist.messages[0].contains(name), qPrintable(typist.messages[0]));
    } else {
        QCOMPARE(typist.messages, QStringList());
    }
}

QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
