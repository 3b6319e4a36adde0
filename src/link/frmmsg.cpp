#include "link/frmmsg.h"

#include "comm/Module1.h"
#include "link/Reconnect.h"
#include "ui/DialogRole.h"
#include "ui/FixedSize.h"
#include "ui/MainWindow.h"
#include "ui/StatusTexts.h"
#include "ui/TextFit.h"
#include "ui/TwipsFonts.h"
#include "ui/WindowSetup.h"

#include <QLabel>
#include <QPushButton>

frmmsg::frmmsg() : QWidget(MainWindow::owner(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmmsg"));
    WindowSetup::readAsDialog(this);
    setWindowTitle(tr("Search QK-4710"));
    WindowSetup::setFixedBorder(this, Qt::Dialog);
    setFont(simSun(9));
    WindowSetup::setFixedSize(this, QSize(twips(4425), twips(2535)));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(simSun(14.25));
    Label1->setTextFormat(Qt::PlainText);
    Label1->move(twips(480), twips(120));

    Command1 = new QPushButton(tr("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setFont(simSun(15));
    placeTwips(Command1, 1680, 2040, 975, 375);
    Command1->setDefault(true); // drawn as the default; keyPressEvent makes Return press it
    connect(Command1, &QPushButton::clicked, this, &frmmsg::Command1_Click);
    WindowSetup::fitTexts(this); // last: every text is in place
}

void frmmsg::Form_Load()
{
    if (MainWindow *main = MainWindow::find())
        main->widget()->show();
}

void frmmsg::showWindow()
{
    WindowSetup::showCentredOnce(this, m_placed);
}

void frmmsg::keyPressEvent(QKeyEvent *event)
{
    // OK is the window's only button: Escape leaves it as OK does.
    if (!WindowSetup::pressOnEnter(event, Command1) && !WindowSetup::pressOnEscape(event, Command1))
        QWidget::keyPressEvent(event);
}

void frmmsg::Command1_Click()
{
    hide();
    // Looked up at each click, not kept. Without a main window, hiding the dialog is all that OK
    // does.
    MainWindow *main = MainWindow::find();
    if (!main)
        return;
    // While the link is lost this is shown once it is back.
    main->reconnect().setLinkText(StatusTexts::on() + Module1::comSetting);
    main->widget()->show();
    main->setTestMenusEnabled(true);
}
