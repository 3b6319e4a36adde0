/*
 * Chooses the help command to show: the plain name when a PATH search already leads to the copy
 * near the running executable, otherwise that copy's path.
 */
#include "app/CommandLineHint.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

std::string commandLineHint()
{
    const std::string plain = "qk4710 --help";
#ifdef Q_OS_LINUX
    // No application object yet: the program's own path from the system.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (self.isEmpty())
        return plain;
    const QDir here = QFileInfo(self).absoluteDir();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("qk4710"));
    for (const QString &candidate :
         {here.filePath(QStringLiteral("qk4710")), here.filePath(QStringLiteral("cli/qk4710"))}) {
        const QFileInfo cli(candidate);
        if (!cli.isExecutable() || cli.isDir())
            continue;
        // Both sides have symlinks resolved, so a PATH entry that links to this copy counts as the
        // same program.
        if (!onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == cli.canonicalFilePath())
            return plain;
        const QString relative = QDir::current().relativeFilePath(cli.absoluteFilePath());
        // From /opt/qk, /opt/qk/cli/qk4710 shows as cli/qk4710; from /home the relative form
        // starts with "..", so the absolute path is used.
        const QString shown =
            relative.startsWith(QLatin1String("..")) ? cli.absoluteFilePath() : relative;
        return QFile::encodeName(shown).toStdString() + " --help";
    }
#endif
    // Also reached when neither candidate is an executable file.
    return plain;
}
