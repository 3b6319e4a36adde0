#include "app/AppIcon.h"
#include "app/CommandLineHint.h"
#include "app/DisplayReach.h"
#include "app/frmMain.h"
#include "comm/Module1.h"
#include "ui/AppInfo.h"
#include "ui/Forms.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

void setApplicationNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("qk4710-utility"));
    QCoreApplication::setApplicationVersion(AppInfo::version());
}

void describeOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Configuration utility for the QK-4710 serial iButton reader: finds the reader on\n"
        "COM1 to COM4, edits its output settings, writes them to it and keeps them in\n"
        ".set files. Without options it starts the program window.\n"
        "\n"
        "Serial ports on Linux:\n"
        "  COMn is the device named by the environment variable QK4710_COM<n>, e.g.\n"
        "  QK4710_COM1=/dev/ttyUSB0; without it, the n-th serial device found, USB and\n"
        "  ACM adapters first, then the built-in ttyS ports.\n"
        "  Opening a device needs membership of its group, usually dialout:\n"
        "  sudo adduser $USER dialout, then log out and in again.\n"
        "  No reader at hand? qk4710-virtual-reader --help tells how to simulate one."));
    parser.addHelpOption();
    parser.addVersionOption();
}

// --help and --version only print: answer them without a display, so they also work over
// ssh or in a plain console. Anything else (Qt's own options, mistakes) goes to QApplication.
bool onlyPrints(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    describeOptions(parser);
    return parser.parse(arguments) &&
           (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version")));
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
bool isSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

// A platform the user chose is Qt's to start (offscreen, vnc, ...), and to report.
bool platformChosen(int argc, char *argv[])
{
    if (isSet("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

// Without a desktop Qt's platform plugin aborts with advice to reinstall; say what is missing
// instead.
bool hasNoDesktop(int argc, char *argv[])
{
    return !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !platformChosen(argc, argv);
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    if (onlyPrints(argc, argv)) {
        QCoreApplication app(argc, argv);
        setApplicationNames();
        QCommandLineParser parser;
        describeOptions(parser);
        parser.process(app); // prints and exits
        return 0;
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (hasNoDesktop(argc, argv)) {
        const std::string line =
            "qk4710-utility needs a graphical desktop: DISPLAY and WAYLAND_DISPLAY are not set. "
            "The command line qk4710 does the same work without one (" +
            commandLineHint() + ").\n";
        std::fputs(line.c_str(), stderr);
        return 1;
    }
#endif

    std::optional<DisplayReach::Guard> reach;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (!platformChosen(argc, argv))
        reach.emplace(); // a display named but not there: one line, not Qt's abort
#endif
    QApplication app(argc, argv);
    reach.reset();
    setApplicationNames();
#ifdef QK4710_APP_ID
    // Lets the desktop match the windows to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QK4710_APP_ID));
#endif
    // The compiled-in pictures are the installed theme icon's own; asking the icon theme for
    // it cost a quarter of the start-up (reading hicolor's index, loading image plugins).
    QApplication::setWindowIcon(AppIcon::windowIcon());

    QCommandLineParser parser;
    describeOptions(parser);
    parser.process(app);

    Translations::install(QLocale::system()); // before the first window
    Forms::get<frmMain>();                    // its Load is the start-up
    // Exit chosen during the start-up search ends here, before the event loop.
    const int status = Module1::programEnding ? 0 : QApplication::exec();
    Forms::destroy<frmMain>();
    // Qt 6.4's Wayland plugin can deadlock as it tears its display down (its event thread waits
    // for a read the main thread prepared; seen in the window tests under Weston): with every
    // window gone and nothing left to save, the program ends here instead of hanging.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
