#include "session/SignalWatch.h"
#include "station/StationController.h"
#include "station/StationIcon.h"
#include "station/StationOptions.h"
#include "station/StationWindow.h"
#include "ui/AppInfo.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QLocale>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

void setApplicationNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("qk4710"));
    QCoreApplication::setApplicationName(QStringLiteral("qk4710-station"));
    QCoreApplication::setApplicationVersion(AppInfo::version());
}

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

bool isSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

bool hasDisplay()
{
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

int refuse(const QString &why)
{
    std::fprintf(stderr, "qk4710-station: %s\nTry qk4710-station --help.\n", qPrintable(why));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // --help and --version answer without a display. Qt's own options (-platform, -style)
    // are not the parser's: QApplication takes them out before the arguments are read again.
    StationOptions options;
    QString why;
    bool answers = false;
    const bool parsed = StationOptions::parse(argumentsOf(argc, argv), &options, &why, &answers);
    if (parsed && answers) {
        QCoreApplication printer(argc, argv);
        setApplicationNames();
        StationOptions::answer(printer);
    }

    // Without a display Qt's options mean nothing and QApplication would abort: the mistake
    // is told as it is.
    if (!parsed && !hasDisplay())
        return refuse(why);
    QApplication app(argc, argv);
    setApplicationNames();
    if (!parsed && !StationOptions::parse(QApplication::arguments(), &options, &why))
        return refuse(why);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.qk4710.Station"));
    QApplication::setWindowIcon(StationIcon::windowIcon());
    Translations::install(QLocale::system());

    StationWindow window;
    StationController controller(&window, options);
    // Ctrl+C or SIGTERM from a terminal stops as Stop does, then quits.
    const SignalWatch signalWatch;
    QObject::connect(&signalWatch, &SignalWatch::interrupted, &window, &StationWindow::stopAndQuit);
    window.show();
    return QApplication::exec();
}
