/*
 * Checks the two windows of the port search, Frmmsg1 while it runs and frmmsg for its result,
 * against fixed texts, fonts, positions and timer intervals, then checks what closing them does to
 * the main window. The tests get the forms from Forms, which makes one that is not loaded, and
 * read the effect back from the panel text and two menu actions of frmMain. Forms, the main window
 * and Module1::comSetting are shared by the tests, so resetLink() runs after each of them.
 */
#include "LinkFixture.h"
#include "support/ComPorts.h"
#include "support/MainControls.h"
#include "support/TestForms.h"
#include "ui/StatusTexts.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Turns twips into pixels at 15 to the pixel. Adding 7 first makes the integer division round to
// the nearest pixel instead of down: 1000 twips give 1007 / 15 = 67.
QRect pixels(int left, int top, int width, int height)
{
    return {(left + 7) / 15, (top + 7) / 15, (width + 7) / 15, (height + 7) / 15};
}

// Allows one pixel of difference in each of the four values, so that another way of rounding twips
// still passes.
bool near(const QRect &a, const QRect &b)
{
    return qAbs(a.x() - b.x()) <= 1 && qAbs(a.y() - b.y()) <= 1 &&
           qAbs(a.width() - b.width()) <= 1 && qAbs(a.height() - b.height()) <= 1;
}

} // namespace

class TestSearchWindows : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void progressWindowLayout();
    void dotsFormOneRow();
    void dotsAppearOneByOne();
    void progressOk();
    void progressClosedWithTitleBar();
    void resultWindow();

private:
    // A member, so that it exists from before the first test until after the last one.
    MappedPorts m_ports;
};

// QTest calls this slot by its name after each test function, also after one that failed.
void TestSearchWindows::cleanup()
{
    resetLink();
}

void TestSearchWindows::progressWindowLayout()
{
    mainWindowWithoutStartUp().show();
    Frmmsg1 &m = Forms::get<Frmmsg1>();
    m.showWindow();
    QCOMPARE(m.windowTitle(), QStringLiteral("Search for QK-4710"));
    QCOMPARE(m.size(), QSize(290, 185)); // 4350 x 2775 twips
    QCOMPARE(m.Label1->text(), QStringLiteral("Please wait,opening port"));
    QCOMPARE(m.Label1->font().pointSizeF(), 12.0);
    QVERIFY(m.Label1->isVisible());
    QVERIFY(near(m.Label2->geometry(), pixels(120, 480, 4455, 1935)));
    QCOMPARE(m.Label2->font().pointSizeF(), 14.25);
    QCOMPARE(m.Label2->text(), QString());
    QCOMPARE(m.Cmd1->text(), QStringLiteral("OK"));
    QVERIFY(near(m.Cmd1->geometry(), pixels(1680, 2280, 975, 375)));
    QCOMPARE(m.Cmd1->font().pointSizeF(), 14.25);
    QVERIFY(!m.Cmd1->isVisible());
    QVERIFY(!m.Line1->isVisible());
    QCOMPARE(m.Line1->height(), 2);
    // The line is 2 pixels high, so y() + 1 is its middle; 480 / 15 = 32 lets y() be 30 to 32.
    QVERIFY(qAbs(m.Line1->y() + 1 - 480 / 15) <= 1);
    QCOMPARE(m.Line1->palette().color(m.Line1->backgroundRole()),
             m.palette().color(QPalette::Highlight));
    for (QTimer *t : {m.Timer2, m.Timer3, m.Timer4, m.Timer5}) {
        QVERIFY(t->isActive());
        QVERIFY(!t->isSingleShot());
    }
    QCOMPARE(m.Timer2->interval(), 1000);
    QCOMPARE(m.Timer3->interval(), 2000);
    QCOMPARE(m.Timer4->interval(), 3000);
    QCOMPARE(m.Timer5->interval(), 4000);
    // Centred on the main window.
    const QPoint offset =
        m.frameGeometry().center() - mainWindowWithoutStartUp().frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
}

void TestSearchWindows::dotsFormOneRow()
{
    Frmmsg1 &m = Forms::get<Frmmsg1>();
    const QList<Shape *> dots = {m.Shape2, m.Shape3, m.Shape4, m.Shape5};
    QVERIFY(near(m.Shape2->geometry(), pixels(3120, 240, 135, 135)));
    // Shape3's box is taller than Shape2's, yet both are centred on row 20: 16 + 4 for the 9 pixel
    // box, 8 + 12 for the 25 pixel one.
    QVERIFY(near(m.Shape3->geometry(), pixels(3360, 120, 135, 375)));
    int lastX = -1;
    for (Shape *dot : dots) {
        QVERIFY(dot->isHidden());
        QVERIFY(dot->x() > lastX);
        lastX = dot->x();
        QVERIFY(qAbs(dot->geometry().center().y() - m.Shape2->geometry().center().y()) <= 1);
        // A dark blue disc with a pale yellow rim, the same size in every box.
        const QImage image = dot->grab().toImage();
        const QPoint centre = dot->rect().center();
        QCOMPARE(image.pixelColor(centre), QColor(0, 0, 192));
        bool rim = false;
        // Walks the middle row from the left edge to the centre and stops at the first pale yellow
        // pixel.
        for (int x = 0; x <= centre.x() && !rim; ++x) {
            const QColor c = image.pixelColor(x, centre.y());
            rim = c.red() > 200 && c.green() > 200 && c.blue() > 80 && c.blue() < 180;
        }
        QVERIFY2(rim, qPrintable(dot->objectName()));
        // A disc, not a filled box.
        QVERIFY(image.pixelColor(0, 0) != QColor(0, 0, 192));
        QVERIFY(image.pixelColor(0, image.height() - 1) != QColor(0, 0, 192));
    }
}

void TestSearchWindows::dotsAppearOneByOne()
{
    Frmmsg1 &m = Forms::get<Frmmsg1>(); // hidden: the timers run all the same
    QTRY_VERIFY_WITH_TIMEOUT(!m.Shape2->isHidden(), 5000);
    QVERIFY(m.Shape5->isHidden()); // three seconds later
    QTRY_VERIFY_WITH_TIMEOUT(!m.Shape5->isHidden(), 8000);
    QVERIFY(!m.Shape3->isHidden() && !m.Shape4->isHidden());
    // Longer than Timer2's interval of 1000 ms, so a timer of that length still repeating would
    // fire once more in this wait.
    QTest::qWait(1100); // nothing hides them again
    QVERIFY(!m.Shape2->isHidden() && !m.Shape5->isHidden());
}

void TestSearchWindows::progressOk()
{
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    // Switched off first, so that finding them enabled at the end proves the click did it.
    ui.mnurs->setEnabled(false);
    ui.mnukeybo->setEnabled(false);
    Module1::comSetting = QStringLiteral("Com2,19200,n,8,1");
    Frmmsg1 &m = Forms::get<Frmmsg1>();
    m.showWindow();
    // The button starts hidden, so the test shows it by hand instead of waiting for a search to
    // end.
    m.Cmd1->show();
    // The click unloads the form, so m must not be used after this line.
    QTest::mouseClick(m.Cmd1, Qt::LeftButton);
    QVERIFY(!Forms::isLoaded<Frmmsg1>()); // closed: the next search makes it anew
    QCOMPARE(w.panelText(1), StatusTexts::on() + QStringLiteral("Com2,19200,n,8,1"));
    QVERIFY(ui.mnurs->isEnabled());
    QVERIFY(ui.mnukeybo->isEnabled());
}

void TestSearchWindows::progressClosedWithTitleBar()
{
    frmMain &w = mainWindowWithoutStartUp();
    w.setPanelText(1, StatusTexts::opening());
    Frmmsg1 &m = Forms::get<Frmmsg1>();
    m.showWindow();
    // Unlike OK, closing the window this way must leave the panel text as it was.
    QVERIFY(m.close());
    QVERIFY(!Forms::isLoaded<Frmmsg1>());
    QCOMPARE(w.panelText(1), StatusTexts::opening());
}

void TestSearchWindows::resultWindow()
{
    frmMain &w = mainWindowWithoutStartUp();
    const MainControls ui(w);
    // Hidden before the form is fetched, since the check below is that loading it brings the main
    // window back.
    w.hide();
    ui.mnurs->setEnabled(false);
    ui.mnukeybo->setEnabled(false);
    frmmsg &r = Forms::get<frmmsg>();
    QVERIFY(w.isVisible()); // its load shows the main window
    QCOMPARE(r.windowTitle(), QStringLiteral("Search QK-4710"));
    QCOMPARE(r.size(), QSize(295, 169)); // 4425 x 2535 twips
    QCOMPARE(r.minimumSize(), r.maximumSize());
    QVERIFY(!(r.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(r.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(r.Label1->pos(), QPoint(32, 8));
    QCOMPARE(r.Label1->font().pointSizeF(), 14.25);
    QCOMPARE(r.Command1->text(), QStringLiteral("OK"));
    QCOMPARE(r.Command1->font().pointSizeF(), 15.0);
    QVERIFY(near(r.Command1->geometry(), pixels(1680, 2040, 975, 375)));

    Module1::comSetting = QStringLiteral("com3,1200,8,n,1");
    r.showWindow();
    // Hidden a second time, so that its being visible after the click is the work of OK and not of
    // the load.
    w.hide();
    QTest::mouseClick(r.Command1, Qt::LeftButton);
    QVERIFY(Forms::isLoaded<frmmsg>()); // hidden, kept for the next selection
    QVERIFY(!r.isVisible());
    QCOMPARE(w.panelText(1), StatusTexts::on() + QStringLiteral("com3,1200,8,n,1"));
    QVERIFY(w.isVisible());
    QVERIFY(ui.mnurs->isEnabled());
    QVERIFY(ui.mnukeybo->isEnabled());
}

QTEST_MAIN(TestSearchWindows)
#include "tst_searchwindows.moc"
