// qk4710: find, configure, verify and watch QK-4710 readers from the command line.
#include "cli/Cli.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qk4710"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QK4710_VERSION));
    return runCli(argc, argv);
}
