#include "app/ProgramEnd.h"

#include "ui/Forms.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"
#include "comm/Module1.h"

#include <QApplication>

namespace {

std::function<void()> &endHandler()
{
    static std::function<void()> handler;
    return handler;
}

void endForReal()
{
    // No window runs its closing steps: they are hidden, and deleted with the application.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        window->hide();
    if (frmMain *main = Forms::find<frmMain>())
        main->MSComm1->setPortOpen(false);
    // Ending inside a search's pause or during the start-up: nothing waits on, nothing starts.
    Module1::programEnding = true;
    QCoreApplication::exit(0);
}

} // namespace

void EndProgram()
{
    if (endHandler())
        endHandler()();
    else
        endForReal();
}

void setEndProgram(std::function<void()> end)
{
    endHandler() = std::move(end);
}
