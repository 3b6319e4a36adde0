#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/PortArgs.h"
#include "cli/SettingFile.h"
#include "reader/Protocol.h"
#include "reader/SettingsDraft.h"

namespace {

int delimiterPosition(const QString &name)
{
    static const char *const names[] = {"crlf", "cr", "lf", "tab"};
    for (int i = 0; i < 4; ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

int runMake(const MakeOptions &o)
{
    SettingsDraft draft; // a new settings window
    QString why;

    // Check everything before anything is written.
    std::optional<int> baud;
    if (o.baud) {
        baud = PortArgs::parseBaud(*o.baud, &why);
        if (!baud) {
            return usageError(why, QStringLiteral("make"));
        }
    }
    int delimiter = -1;
    if (o.delimiter) {
        delimiter = delimiterPosition(*o.delimiter);
        if (delimiter < 0) {
            return usageError(QStringLiteral("--delimiter: \"%1\" is not one of crlf, cr, lf, tab")
                                  .arg(*o.delimiter),
                              QStringLiteral("make"));
        }
    }
    if (o.form && (*o.form < 0 || *o.form >= Protocol::FormCharacterCount)) {
        return usageError(QStringLiteral("--form: %1 is not a form character 0..15").arg(*o.form),
                          QStringLiteral("make"));
    }
    if (o.count && (*o.count < 1 || *o.count > Protocol::MaxCharacterCount)) {
        return usageError(
            QStringLiteral("--count: %1 is not a number of characters 1..16").arg(*o.count),
            QStringLiteral("make"));
    }
    struct FieldEdit
    {
        SettingsDraft::Field field;
        const char *option;
        const std::optional<QString> &text;
        QString value;
    };
    FieldEdit edits[] = {{SettingsDraft::Field::Prefix, "--prefix", o.prefix, {}},
                         {SettingsDraft::Field::Postfix, "--postfix", o.postfix, {}},
                         {SettingsDraft::Field::OnRemove, "--on-remove", o.onRemove, {}}};
    for (FieldEdit &edit : edits) {
        if (!edit.text)
            continue;
        const std::optional<QString> value = unescapeField(*edit.text, &why);
        if (!value) {
            return usageError(QStringLiteral("%1: %2").arg(QLatin1String(edit.option), why),
                              QStringLiteral("make"));
        }
        const QString rule = SettingsDraft::checkField(*value);
        if (!rule.isEmpty()) {
            return usageError(
                QStringLiteral("%1: the %2 characters break the settings window's "
                               "rule: %3")
                    .arg(QLatin1String(edit.option), SettingsDraft::fieldName(edit.field), rule),
                QStringLiteral("make"));
        }
        edit.value = *value;
    }

    if (!o.from.isEmpty()) { // as Open would set the window
        const std::optional<LoadedSettings> loaded = loadSettingFile(o.from, &why);
        if (!loaded) {
            Console::error(why);
            return ExitStatus::BadFile;
        }
        draft.apply(loaded->settings);
    }
    // In the window's order: the lists, the lock box, the fields.
    if (baud)
        draft.selectBaud(*baud);
    if (delimiter >= 0)
        draft.selectDelimiter(delimiter);
    if (o.form)
        draft.selectFormCharacter(*o.form);
    if (o.count)
        draft.selectCharacterCount(*o.count - 1);
    if (o.lock)
        draft.setLock(*o.lock);
    for (const FieldEdit &edit : edits) {
        if (!edit.text)
            continue;
        // An edited empty field is one that was typed into and emptied again.
        if (edit.value.isEmpty())
            draft.setField(edit.field, QStringLiteral(" "));
        draft.setField(edit.field, edit.value);
    }

    const QString text = draft.confirm(); // OK, then Save writes it
    if (o.output.isEmpty() || o.output == QLatin1String("-")) {
        Console::outRaw(text.toLatin1() + "\r\n");
        return ExitStatus::Ok;
    }
    if (!SetFile::write(o.output, text, &why) || !finishOutput(o.output, &why)) {
        Console::error(
            QStringLiteral("\"%1\" could not be written: %2.").arg(shownFileName(o.output), why));
        return ExitStatus::BadFile;
    }
    Console::note(QStringLiteral("wrote %1").arg(shownFileName(o.output)));
    return ExitStatus::Ok;
}
