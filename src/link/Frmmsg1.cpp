/*
 * Builds the search's progress window and handles how it ends. The constructor creates the widgets
 * up front, with the dots, line and OK button hidden, and starts four timers that reveal the dots
 * while events are served. The search writes its result into Label2 and shows Cmd1 and Line1 from
 * outside. OK and the title bar both unload the window through Forms, but only OK goes on to set
 * the link text and enable the test menus.
 */
#include "link/Frmmsg1.h"

#include "comm/Module1.h"
#include "link/Reconnect.h"
#include "ui/DialogRole.h"
#include "ui/Forms.h"
#include "ui/MainWindow.h"
#include "ui/StatusTexts.h"
#include "ui/TextFit.h"
#include "ui/TwipsFonts.h"
#include "ui/WindowSetup.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

Shape::Shape(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills just the circle, so the rest of the box has to let the window show through.
    setAttribute(Qt::WA_TranslucentBackground);
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 128), 1));
    painter.setBrush(QColor(0, 0, 192));
    // One less than the narrower side leaves room for the pen: a 9 by 25 box gives d = 8, drawn
    // from x = 0.5, and the border then spans exactly 0 to 9.
    const int d = qMin(width(), height()) - 1;
    painter.drawEllipse(QRectF((width() - d) / 2.0, (height() - d) / 2.0, d, d));
}

// Of the dialog kind, so that X11 window managers keep it above the main window (only dialogs
// get WM_TRANSIENT_FOR), with the usual buttons of a sizable window.
Frmmsg1::Frmmsg1()
    : QWidget(MainWindow::owner(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                       Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Frmmsg1"));
    WindowSetup::readAsDialog(this);
    setWindowTitle(tr("Search for QK-4710"));
    setFont(simSun(9));
    resize(twips(4350), twips(2775));

    Label1 = new QLabel(tr("Please wait,opening port"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(simSun(12));
    placeTwips(Label1, 0, 120, 4575, 255);

    const auto shape = [this](Shape *&target, const char *name, int left, int top, int height) {
        target = new Shape(this);
        target->setObjectName(QLatin1String(name));
        placeTwips(target, left, top, 135, height);
        // Without an explicit hide a child would appear together with its window.
        target->hide();
    };
    shape(Shape2, "Shape2", 3120, 240, 135);
    // The taller box keeps the dot in the row: its centre, 120 + 375 / 2 = 307.5, equals the
    // others' 240 + 135 / 2.
    shape(Shape3, "Shape3", 3360, 120, 375);
    shape(Shape4, "Shape4", 3600, 240, 135);
    shape(Shape5, "Shape5", 3840, 240, 135);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(simSun(14.25));
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setTextFormat(Qt::PlainText);
    placeTwips(Label2, 120, 480, 4455, 1935);

    Line1 = new QWidget(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setAutoFillBackground(true);
    Line1->setBackgroundRole(QPalette::Highlight);
    // Two pixels high, straddling the top edge of Label2; being created later, it lies over the
    // label.
    Line1->setGeometry(0, twips(480) - 1, twips(4420), 2);
    Line1->hide();

    Cmd1 = new QPushButton(tr("OK"), this);
    Cmd1->setObjectName(QStringLiteral("Cmd1"));
    Cmd1->setFont(simSun(14.25));
    placeTwips(Cmd1, 1680, 2280, 975, 375);
    Cmd1->setDefault(true); // drawn as the default; keyPressEvent makes Return press it
    Cmd1->hide();
    connect(Cmd1, &QPushButton::clicked, this, &Frmmsg1::Cmd1_Click);

    // Running from the moment the window exists; each tick only shows its dot.
    const auto timer = [this](QTimer *&target, const char *name, int ms, void (Frmmsg1::*tick)()) {
        target = new QTimer(this);
        target->setObjectName(QLatin1String(name));
        target->setInterval(ms);
        connect(target, &QTimer::timeout, this, tick);
        // The timers repeat, but showing a visible dot again changes nothing. They count from
        // construction, so a window hidden and shown again keeps its dots.
        target->start();
    };
    timer(Timer2, "Timer2", 1000, &Frmmsg1::Timer2_Timer);
    timer(Timer3, "Timer3", 2000, &Frmmsg1::Timer3_Timer);
    timer(Timer4, "Timer4", 3000, &Frmmsg1::Timer4_Timer);
    timer(Timer5, "Timer5", 4000, &Frmmsg1::Timer5_Timer);
    WindowSetup::fitTexts(this); // last: every text is in place
}

void Frmmsg1::Form_Load() {}

void Frmmsg1::showWindow()
{
    WindowSetup::showCentredOnce(this, m_placed);
}

void Frmmsg1::Timer2_Timer()
{
    Shape2->show();
}
void Frmmsg1::Timer3_Timer()
{
    Shape3->show();
}
void Frmmsg1::Timer4_Timer()
{
    Shape4->show();
}
void Frmmsg1::Timer5_Timer()
{
    Shape5->show();
}

void Frmmsg1::Cmd1_Click()
{
    // Nothing after this touches a member, as the window may be gone.
    Forms::unload<Frmmsg1>();
    MainWindow *main = MainWindow::find();
    if (!main)
        return;
    // While the link is lost this is shown once it is back.
    main->reconnect().setLinkText(StatusTexts::on() + Module1::comSetting);
    main->setTestMenusEnabled(true);
}

void Frmmsg1::keyPressEvent(QKeyEvent *event)
{
    // OK is the window's only button: Escape leaves it as OK does.
    if (!WindowSetup::pressOnEnter(event, Cmd1) && !WindowSetup::pressOnEscape(event, Cmd1))
        QWidget::keyPressEvent(event);
}

void Frmmsg1::closeEvent(QCloseEvent *event)
{
    // The slot may already be empty or hold a newer window, which this one must not unload.
    if (Forms::slot<Frmmsg1>() == this)
        Forms::unload<Frmmsg1>();
    event->accept();
}
