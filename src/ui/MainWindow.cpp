/*
 * Keeps the one pair of functions that reach the main window; until setLoader fills it, find()
 * gives null and get() ends the program.
 */
#include "ui/MainWindow.h"

#include <QtGlobal>

namespace {

MainWindow::Loader &loader()
{
    static MainWindow::Loader registered{nullptr, nullptr};
    return registered;
}

} // namespace

bool MainWindow::setLoader(Loader loader)
{
    ::loader() = loader;
    return true;
}

MainWindow *MainWindow::find()
{
    return loader().find ? loader().find() : nullptr;
}

MainWindow &MainWindow::get()
{
    if (!loader().get)
        qFatal("The main window is not linked into this program.");
    return loader().get();
}
