/*
 * Builds the requests for the open and save dialogs from one shared filter and start folder.
 */
#include "files/FileCommands.h"

#include <QCoreApplication>

namespace FileCommands {

QString filter()
{
    // Names its own pattern: shown once.
    return QCoreApplication::translate("FileCommands", "setting file(*.set)");
}

QString &lastFolder()
{
    // Static, so a folder assigned through the returned reference is still there for the next
    // request.
    static QString folder;
    return folder;
}

Prompts::FileRequest openRequest()
{
    return {QCoreApplication::translate("FileCommands", "Open"), filter(), lastFolder(), QString()};
}

Prompts::FileRequest saveRequest()
{
    return {QCoreApplication::translate("FileCommands", "Save as"), filter(), lastFolder(),
            QStringLiteral("set")};
}

} // namespace FileCommands
