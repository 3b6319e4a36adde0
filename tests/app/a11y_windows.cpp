// The windows a screen reader meets, shown and left open for an AT-SPI client to read
// (tests/app/atspi-names.sh): the main window in its RS232 view, FILE SETTING, User Setting and,
// with --search-windows, the search's progress window and the manual selection's result window;
// with --station, the station's window.
#include "app/frmMain.h"
#include "config/frmsetting.h"
#include "link/Frmmsg1.h"
#include "link/form2.h"
#include "link/frmmsg.h"
#include "station/StationWindow.h"
#include "support/ComPorts.h"
#include "support/TestForms.h"
#include "ui/Forms.h"

#include <QApplication>
#include <QTimer>

#include <memory>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qk4710-a11y-windows"));
    const MappedPorts ports; // COM1..COM4 lead to no device, however it is started
    frmMain &main = mainWindowWithoutStartUp();
    main.show();
    main.mnurs_Click();
    Forms::get<frmsetting>().show();
    Forms::get<form2>().show();
    // Not in scripts/screenshots.sh's picture of the windows: they would cover the others.
    if (QCoreApplication::arguments().contains(QLatin1String("--search-windows"))) {
        Forms::get<Frmmsg1>().showWindow();
        Forms::get<frmmsg>().showWindow();
    }
    std::unique_ptr<StationWindow> station;
    if (QCoreApplication::arguments().contains(QLatin1String("--station"))) {
        station = std::make_unique<StationWindow>();
        station->show();
    }
    QTimer::singleShot(0, [] {
        std::puts("shown");
        std::fflush(stdout);
    });
    QTimer::singleShot(60000, &app, &QApplication::quit); // never outlives a lost client
    const int status = QApplication::exec();
    resetLink();
    return status;
}
