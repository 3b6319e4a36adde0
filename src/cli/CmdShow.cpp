/*
 * Prints the contents of one setting file, as text lines or as one JSON object. runShow loads and
 * decodes the file first and ends with BadFile if that fails, so both outputs work from decoded
 * settings.
 */
#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/SettingFile.h"
#include "reader/Protocol.h"

#include <QJsonObject>

namespace {

// Indexed by the decoded delimiterIndex, which must be 0 to 3; the order is part of the meaning,
// so index 1 is "CR".
const char *const JsonDelimiters[] = {"CR+LF", "CR", "LF", "TAB"};

} // namespace

void setupShow(CommandOptions &options, ShowArgs &args)
{
    options.expects(options.command()->add_option("FILE", args.file, SettingFileHelp)->required(),
                    SettingFileValue);
    options.command()->add_flag("--json", args.json, "One JSON object");
    options.addVerbosity(CommandOptions::Exchanges::No);
}

int runShow(const ShowArgs &args)
{
    const bool json = args.json;
    QString why;
    const std::optional<LoadedSettings> loaded =
        loadSettingArgument(settingFileArgument(args.file), &why);
    if (!loaded) {
        Console::error(why);
        return ExitStatus::BadFile;
    }
    const SetFile::Decoded &s = loaded->settings;
    if (json) {
        QJsonObject o;
        // The rate table holds text, so the entry is converted and JSON gets a number.
        o[QStringLiteral("baud")] = QString::fromLatin1(Protocol::Rates[s.baudIndex]).toInt();
        o[QStringLiteral("keyboard_lock")] = s.lockTicked;
        o[QStringLiteral("delimiter")] = QString::fromLatin1(JsonDelimiters[s.delimiterIndex]);
        o[QStringLiteral("form_character")] = s.formCharIndex;
        // The index counts from zero, the output from one: index 0 is shown as 1 character.
        o[QStringLiteral("character_count")] = s.charCountIndex + 1;
        o[QStringLiteral("prefix")] = s.prefix;
        o[QStringLiteral("postfix")] = s.postfix;
        o[QStringLiteral("on_remove")] = s.onRemove;
        o[QStringLiteral("command")] = loaded->text;
        Console::outJson(o);
        return ExitStatus::Ok;
    }
    for (const QString &line : settingsLines(*loaded))
        Console::out(line, true);
    return ExitStatus::Ok;
}
