#include "app/AppInfo.h"
#include "app/Forms.h"
#include "app/frmMain.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qk4710-utility"));
    QApplication::setApplicationVersion(AppInfo::version());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Finds a QK-4710 iButton reader on COM1..COM4, edits its output settings, "
                       "writes them to it and keeps them in .set files.\n"
                       "On Linux, COMn is the device named by QK4710_COM<n> when that is set."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    Forms::get<frmMain>(); // its Load is the start-up
    const int status = QApplication::exec();
    Forms::destroy<frmMain>();
    return status;
}
