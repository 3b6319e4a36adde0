#include "ui/TwipsFonts.h"
#include "app/frmMain.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

// The two test views share the area of the main window; entering or leaving one changes only
// which controls are shown and what they hold, never the serial port.

void frmMain::mnurs_Click()
{
    Label1->show();
    Option3->show();
    Option4->show();
    Text2->show();
    Text2->clear();
    Text2->move(Text2->x(), twips(960));
    Text2->setReadOnly(true);
    Text3->hide(); // keeps what was typed
    Label2->hide();
    Command1->show();
}

void frmMain::mnukeybo_Click()
{
    Text2->clear();
    Label2->show();
    Text2->hide();
    Label1->hide();
    Option3->hide();
    Option4->hide();
    Command1->show();
    Text3->show(); // keeps what was typed; the focus stays where it was
    Text1->hide();
}

void frmMain::LeaveTestViews()
{
    Label1->hide();
    Label2->hide();
    Option3->hide();
    Option4->hide();
    Command1->hide();
    Text2->hide();
    Text3->hide();
    Text2->clear();
    Text3->clear();
}

void frmMain::Command1_Click()
{
    LeaveTestViews();
}
