// The production prompts on real message boxes: a box closed with Escape or its close button
// is told apart from one answered with a button.
#include "app/Prompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestPrompts : public QObject
{
    Q_OBJECT
private slots:
    // With null installed, current() gives the production prompts, which open real message boxes.
    void init() { Prompts::install(nullptr); }
    void answers_data();
    void answers();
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
    QTest::newRow("OK Cancel, Escape") << B::OkCancel << "escape" << A::Dismissed;
    QTest::newRow("OK Cancel, close button") << B::OkCancel << "close" << A::Dismissed;
    QTest::newRow("Yes No, No") << B::YesNo << "No" << A::No;
    QTest::newRow("Yes No, Escape") << B::YesNo << "escape" << A::Dismissed;
    // A box with OK alone has one possible outcome, so closing it counts as Ok and not as
    // Dismissed.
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
    // ask() blocks until the box is closed, so the action has to come from a timer that runs in
    // the box's own event loop. Ticks before the box is visible do nothing.
    connect(&timer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (acted) {
            // About two seconds: more than 200 ticks of 10 ms after the action. Without this limit
            // a box that stayed open would hang the test.
            if (++waited > 200) // the action did not close it: end it so that the check fails
                box->done(-1);
            return;
        }
        acted = true;
        if (action == u"escape") {
            // The key goes to the widget with the focus, as typing would, or to the box if none
            // has it.
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
        } else if (action == u"close") {
            box->close();
        } else {
            for (QAbstractButton *b : box->buttons()) {
                // The access key mark is removed from a copy of the text, so "&Yes" matches "Yes"
                // and the button keeps its caption.
                if (b->text().remove(u'&') == action)
                    b->click();
            }
        }
    });
    timer.start();
    const Prompts::Answer given =
        Prompts::current().ask(QStringLiteral("Have you saved your setting?"),
                               QStringLiteral("Warning"), buttons, Prompts::Icon::None);
    // Fails if the timer never found a visible box, so an answer given without showing one does
    // not pass.
    QVERIFY(acted);
    QCOMPARE(given, answer);
}

QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
