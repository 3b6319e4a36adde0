// File > Search Device of the main window.
#include "app/frmMain.h"
#include "link/AutoSearch.h"
#include "comm/MSComm.h"

#include <QLabel>
#include <QPointer>
#include <QRadioButton>

void frmMain::mnure_Click()
{
    QPointer<frmMain> self(this);
    EndReconnect(); // the user's search takes the link over
    LeaveTestViews();
    MSComm1->setInputMode(0);
    setPanelText(1, QStringLiteral("QK-4710 ON:Wait"));
    setPanelText(2, QString());
    if (AskAndSearch(SearchChoices::menu()) || !self)
        return;
    Label1->hide();
    Label2->hide();
    Option3->hide();
    Option4->hide();
}
