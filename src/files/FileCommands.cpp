#include "files/FileCommands.h"

namespace FileCommands {

QString filter()
{
    return QStringLiteral("setting file(*.set)"); // names its own pattern: shown once
}

QString &lastFolder()
{
    static QString folder;
    return folder;
}

Prompts::FileRequest openRequest()
{
    return {QStringLiteral("Open"), filter(), lastFolder(), QString()};
}

Prompts::FileRequest saveRequest()
{
    return {QStringLiteral("Save as"), filter(), lastFolder(), QStringLiteral("set")};
}

} // namespace FileCommands
