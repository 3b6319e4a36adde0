#include "ui/ProgramEnd.h"

#include "comm/MSComm.h"
#include "comm/Module1.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QWidget>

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
    if (MainWindow *main = MainWindow::find())
        main->port().setPortOpen(false);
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
