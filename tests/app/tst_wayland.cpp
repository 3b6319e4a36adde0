// The windows under a real Wayland compositor (Weston, started by tests/app/under-weston.sh):
// each opens, and a fixed window asked to maximize or fill the screen keeps its size and the
// program its connection.
#include "app/frmMain.h"
#include "config/frmsetting.h"
#include "link/Frmmsg1.h"
#include "link/form2.h"
#include "link/frmmsg.h"
#include "support/ComPorts.h"
#include "support/TestForms.h"
#include "support/WindowTestMain.h"
#include "ui/Forms.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <functional>

class TestWayland : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void fixedWindowKeepsItsSize_data();
    void fixedWindowKeepsItsSize();
    void sizableWindowMaximizes();

private:
    MappedPorts m_ports;
};

namespace {

// Lets the compositor's answers (configure events) arrive and be handled.
void roundTrips()
{
    for (int i = 0; i < 10; ++i)
        QTest::qWait(30);
}

} // namespace

void TestWayland::initTestCase()
{
    if (QGuiApplication::platformName() != u"wayland")
        QSKIP("needs the wayland platform (tests/app/under-weston.sh starts one)");
}

void TestWayland::cleanup()
{
    resetLink();
}

void TestWayland::fixedWindowKeepsItsSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("request");
    for (const char *name : {"frmMain", "frmsetting", "form2", "frmmsg"}) {
        for (const char *request : {"showMaximized", "maximized state", "showFullScreen"})
            QTest::addRow("%s, %s", name, request) << name << request;
    }
}

void TestWayland::fixedWindowKeepsItsSize()
{
    QFETCH(QString, name);
    QFETCH(QString, request);
    QWidget *window = formNamed(name);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QSize size = window->size();

    if (request == u"showMaximized")
        window->showMaximized();
    else if (request == u"showFullScreen")
        window->showFullScreen();
    else
        window->windowHandle()->setWindowStates(Qt::WindowMaximized);
    roundTrips();
    // A new frame is what the compositor checks against the state it configured (a click on
    // the title bar's button repaints it).
    window->update();
    window->repaint();
    roundTrips();
    QTRY_COMPARE(window->size(), size);
    QVERIFY(!(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)));
    QVERIFY(window->isVisible());
}

// The search's progress and result window is sizable: maximize does what it says.
void TestWayland::sizableWindowMaximizes()
{
    mainWindowWithoutStartUp();
    Frmmsg1 &window = Forms::get<Frmmsg1>();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize size = window.size();
    window.showMaximized();
    QTRY_VERIFY(window.isMaximized());
    QTRY_VERIFY(window.width() > size.width());
    window.showNormal();
    QTRY_COMPARE(window.size(), size);
}

QK_WINDOW_TEST_MAIN(TestWayland)
#include "tst_wayland.moc"
