/*
 * Turns a setting file into decoded settings or a sentence saying why not, and decoded settings
 * into labelled lines. loadSettingFile reads the file and passes the result to loadedSettings,
 * which decodes its text. settingsLines lays out the pairs that settingsInWords makes.
 */
#include "reader/LoadedSettings.h"

#include "reader/FieldEscape.h"
#include "reader/Protocol.h"

std::optional<LoadedSettings> loadedSettings(const SetFile::ReadResult &file, const QString &name,
                                             QString *why)
{
    // Both places are filled in one pass, so a "%2" inside a file name stays as it is.
    const auto refuse = [&](const QString &reason) {
        *why = QStringLiteral("%1 cannot be opened as a setting file: %2.").arg(name, reason);
        return std::nullopt;
    };
    if (file.status != SetFile::ReadResult::Ok)
        return refuse(file.reason.english());
    QString reason;
    const std::optional<SetFile::Decoded> settings = SetFile::decode(file.text, &reason);
    if (!settings)
        return refuse(reason);
    return LoadedSettings{file.text, *settings, file.bytes};
}

std::optional<LoadedSettings> loadSettingFile(const QString &path, QString *why,
                                              const QString &shown)
{
    // shown changes only the name in the message; path is still what is read.
    const QString name = QLatin1Char('"') + (shown.isEmpty() ? path : shown) + QLatin1Char('"');
    return loadedSettings(SetFile::read(path), name, why);
}

namespace {

QString quoted(const QString &field)
{
    // The quotes make an empty field visible, and escaping keeps a line break from splitting the
    // line.
    return QLatin1Char('"') + escapeField(field) + QLatin1Char('"');
}

} // namespace

QList<QPair<QString, QString>> settingsInWords(const LoadedSettings &loaded)
{
    // The indexes go into Protocol's tables unchecked, so they must be in range.
    const SetFile::Decoded &s = loaded.settings;
    return {
        {QStringLiteral("Baud rate:"), QString::fromLatin1(Protocol::Rates[s.baudIndex])},
        {QStringLiteral("Keyboard lock:"),
         s.lockTicked ? QStringLiteral("on") : QStringLiteral("off")},
        {QStringLiteral("Delimiter:"), QString::fromLatin1(Protocol::Delimiters[s.delimiterIndex])},
        {QStringLiteral("Form character:"), QString::number(s.formCharIndex)},
        {QStringLiteral("Number of characters:"), QString::number(s.charCountIndex + 1)},
        {QStringLiteral("Prefix:"), quoted(s.prefix)},
        {QStringLiteral("Postfix:"), quoted(s.postfix)},
        {QStringLiteral("On-remove:"), quoted(s.onRemove)},
        {QStringLiteral("Command:"), loaded.text},
    };
}

QStringList settingsLines(const LoadedSettings &loaded)
{
    QStringList lines;
    // -22 pads on the right; the longest label has 21 characters, so the values line up.
    for (const auto &[label, value] : settingsInWords(loaded))
        lines << QStringLiteral("%1 %2").arg(label, -22).arg(value);
    return lines;
}
