// Every kind of message box answers Return with its first button (OK, Yes), whatever the
// platform theme orders and focuses: run under GNOME's, GTK's, KDE's and with Fusion.
#include "app/frmMain.h"
#include "support/ComPorts.h"
#include "support/TestForms.h"
#include "support/WindowTestMain.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <functional>

// Each data row opens one real message box through ask(), with a queued callback pressing Return
// on it from inside the box's own event loop. The answer that comes back must be the row's first
// button. initTestCase() first makes sure the requested theme or style took effect; init() and
// cleanup() give each row a fresh main window.
class TestMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void returnAnswersTheFirstButton_data();
    void returnAnswersTheFirstButton();

private:
    MappedPorts m_ports;
};

namespace {

// Once the box is up: checks it, then types on it as the user would.
void whenBoxShown(const std::function<void(QMessageBox &)> &act)
{
    // A zero timer fires only when an event loop runs, so this can be called before the box
    // exists. The callback is captured by copy and survives each new attempt.
    QTimer::singleShot(0, [act] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            whenBoxShown(act);
            return;
        }
        act(*box);
    });
}

} // namespace

// The theme asked for is the one in effect: its button order shows it.
void TestMessageBoxes::initTestCase()
{
    // A failed comparison here skips the rows, so they cannot pass under a different theme from
    // the one named. Other theme names get no layout check.
    const QByteArray theme = qgetenv("QT_QPA_PLATFORMTHEME");
    const int layout = QApplication::style()->styleHint(QStyle::SH_DialogButtonLayout);
    if (theme == "gnome" || theme == "gtk3")
        QCOMPARE(layout, int(QDialogButtonBox::GnomeLayout));
    else if (theme == "kde")
        QCOMPARE(layout, int(QDialogButtonBox::KdeLayout));
    // An empty variable counts as unset. The override is lowered first, so "Fusion" matches a
    // style named "fusion".
    if (qEnvironmentVariableIsSet("QT_STYLE_OVERRIDE") && !qgetenv("QT_STYLE_OVERRIDE").isEmpty())
        QCOMPARE(QApplication::style()->name(), qgetenv("QT_STYLE_OVERRIDE").toLower());
}

void TestMessageBoxes::init()
{
    Prompts::install(nullptr); // the real boxes
    mainWindowWithoutStartUp().show();
}

void TestMessageBoxes::cleanup()
{
    resetLink();
}

void TestMessageBoxes::returnAnswersTheFirstButton_data()
{
    QTest::addColumn<Prompts::Buttons>("buttons");
    QTest::addColumn<Prompts::Answer>("first");
    QTest::addColumn<QString>("text");
    QTest::newRow("OK") << Prompts::Buttons::Ok << Prompts::Answer::Ok
                        << QStringLiteral("Not found QK-4710 on all com port");
    QTest::newRow("OK, Cancel") << Prompts::Buttons::OkCancel << Prompts::Answer::Ok
                                << QStringLiteral("Save the settings?");
    QTest::newRow("Yes, No: the start-up question")
        << Prompts::Buttons::YesNo << Prompts::Answer::Yes
        << QStringLiteral(" Search for all COM ports");
    QTest::newRow("Yes, No, Cancel") << Prompts::Buttons::YesNoCancel << Prompts::Answer::Yes
                                     << QStringLiteral("Save the settings?");
}

void TestMessageBoxes::returnAnswersTheFirstButton()
{
    QFETCH(Prompts::Buttons, buttons);
    QFETCH(Prompts::Answer, first);
    QFETCH(QString, text);
    QString focused;
    // Queued before ask(), which does not return until the box is answered; that also keeps the
    // captured reference to focused valid.
    whenBoxShown([&focused](QMessageBox &box) {
        // Read before Return closes the box and moves the focus; it serves only the failure
        // message.
        if (auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget()))
            focused = button->text();
        // Sent to the box, not to the focused button: the dialog then clicks its default button,
        // which an auto-default button becomes on taking focus.
        QTest::keyClick(&box, Qt::Key_Return);
    });
    const Prompts::Answer answer = ask(text, {}, buttons, Prompts::Icon::Question);
    QVERIFY2(answer == first, qPrintable(QStringLiteral("focus was on %1").arg(focused)));
}

QK_WINDOW_TEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
