// The main window's Setting command.
#include "ui/Forms.h"
#include "app/frmMain.h"
#include "config/frmsetting.h"

#include <QPlainTextEdit>

void frmMain::mnuset_Click()
{
    LeaveTestViews();
    Text1->hide();
    Forms::get<frmsetting>().showWindow();
}
