/*
 * Builds a settings command from the options and writes it to a file or to standard output.
 * runMake first checks the option values, then loads the --from file into a SettingsDraft, lays
 * the given options over it and lets the draft's confirm() make the command. A wrong option value
 * therefore ends the run before the setting file is loaded or the output is written. Options left
 * out keep the draft's value, be it the default or the file's.
 */
#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/PortArgs.h"
#include "cli/SettingFile.h"
#include "reader/Protocol.h"
#include "reader/SettingsDraft.h"

namespace {

// Gives the place of the name in the list, whatever its case, or -1: "LF" gives 2. The order must
// match the list that selectDelimiter picks from.
int delimiterPosition(const QString &name)
{
    static const char *const names[] = {"crlf", "cr", "lf", "tab"};
    for (int i = 0; i < 4; ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

void setupMake(CommandOptions &options, MakeArgs &args)
{
    CLI::App *command = options.command();
    // What is recorded here is what parseError tells the user when the option stands last or
    // before another option, with its value missing.
    options.expects(
        command->add_option("--from", args.from, "Start from this setting file's settings")
            ->type_name("FILE"),
        SettingFileValue);
    options.expects(command->add_option("--baud", args.baud, "The reader's new rate (default 9600)")
                        ->type_name("N"),
                    "one of the rates " + rateList());
    // The option itself is kept, not a bool, so that runMake can tell a flag left out from one
    // given: without either flag the lock setting of the --from file stays.
    args.lock = command->add_flag("--lock")->description("Enable the keyboard lock");
    args.noLock =
        command->add_flag("--no-lock")->description("Disable the keyboard lock (default)");
    options.expects(
        command->add_option("--delimiter", args.delimiter, "crlf (default), cr, lf or tab")
            ->type_name("D"),
        "crlf, cr, lf or tab");
    options.expects(command->add_option("--form", args.form, "Form character 0..15 (default 0)")
                        ->type_name("N"),
                    "a form character 0..15");
    options.expects(
        command->add_option("--count", args.count, "Number of characters 1..16 (default 16)")
            ->type_name("N"),
        "a number of characters 1..16");
    // The backslashes are doubled so that the help shows the escapes as they are typed.
    const std::string escapes = " (at most 7 characters; escapes \\r \\n \\t \\\\ \\xHH)";
    const char *field = "up to 7 characters (\"\" for an emptied field)";
    options.expects(command->add_option("--prefix", args.prefix, "Prefix characters" + escapes)
                        ->type_name("TEXT"),
                    field, true);
    options.expects(command->add_option("--postfix", args.postfix, "Postfix characters" + escapes)
                        ->type_name("TEXT"),
                    field, true);
    options.expects(command
                        ->add_option("--on-remove", args.onRemove,
                                     "Characters sent when the iButton is taken away" + escapes)
                        ->type_name("TEXT"),
                    field, true);
    options.expects(command
                        ->add_option("-o,--output", args.output,
                                     "The file to write (default, or -: standard output)")
                        ->type_name("FILE"),
                    "a file to write, or - for standard output");
    options.addVerbosity(CommandOptions::Exchanges::No);
}

int runMake(const MakeArgs &o)
{
    // Without this check both setLock calls below would run, and --no-lock would quietly win.
    if (given(o.lock) && given(o.noLock))
        return usageError(QStringLiteral("--lock and --no-lock exclude each other"),
                          QStringLiteral("make"));
    // An option left out stays nullopt, which is not the same as one given as "": the first leaves
    // the field alone, the second empties it.
    const auto text = [](const std::optional<std::string> &bytes) {
        return bytes ? std::optional<QString>(argumentText(*bytes)) : std::nullopt;
    };
    const QString from = o.from ? settingFileArgument(*o.from) : QString();
    const QString output = o.output ? outputFileArgument(*o.output) : QString();
    SettingsDraft draft; // a new settings window
    QString why;

    // Check everything before anything is written.
    std::optional<int> baud;
    if (o.baud) {
        baud = PortArgs::parseBaud(argumentText(*o.baud), &why);
        if (!baud) {
            return usageError(why, QStringLiteral("make"));
        }
    }
    // -1 stands for an option left out, as 0 is a real choice, crlf.
    int delimiter = -1;
    if (o.delimiter) {
        delimiter = delimiterPosition(argumentText(*o.delimiter));
        if (delimiter < 0) {
            return usageError(QStringLiteral("--delimiter: \"%1\" is not one of crlf, cr, lf, tab")
                                  .arg(argumentText(*o.delimiter)),
                              QStringLiteral("make"));
        }
    }
    if (o.form && (*o.form < 0 || *o.form >= Protocol::FormCharacterCount)) {
        return usageError(QStringLiteral("--form: %1 is not a form character 0..15").arg(*o.form),
                          QStringLiteral("make"));
    }
    // The range starts at 1, unlike that of --form: a count of 0 would become position -1 in the
    // list below.
    if (o.count && (*o.count < 1 || *o.count > Protocol::MaxCharacterCount)) {
        return usageError(
            QStringLiteral("--count: %1 is not a number of characters 1..16").arg(*o.count),
            QStringLiteral("make"));
    }
    // One field option. text is what was typed, with nullopt for an option left out; value is
    // filled by the loop below once the text has passed both checks.
    struct FieldEdit
    {
        SettingsDraft::Field field;
        const char *option;
        std::optional<QString> text;
        QString value;
    };
    FieldEdit edits[] = {{SettingsDraft::Field::Prefix, "--prefix", text(o.prefix), {}},
                         {SettingsDraft::Field::Postfix, "--postfix", text(o.postfix), {}},
                         {SettingsDraft::Field::OnRemove, "--on-remove", text(o.onRemove), {}}};
    for (FieldEdit &edit : edits) {
        if (!edit.text)
            continue;
        // Two different failures are told apart: text that cannot be unescaped, explained in why,
        // and characters that the settings window would not take, explained in rule.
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

    if (!from.isEmpty()) { // as Open would set the window
        const std::optional<LoadedSettings> loaded = loadSettingArgument(from, &why);
        if (!loaded) {
            Console::error(why);
            return ExitStatus::BadFile;
        }
        // Applied before the options, so an option given beside --from replaces the file's value.
        draft.apply(loaded->settings);
    }
    // In the window's order: the lists, the lock box, the fields.
    if (baud)
        draft.selectBaud(*baud);
    if (delimiter >= 0)
        draft.selectDelimiter(delimiter);
    if (o.form)
        draft.selectFormCharacter(*o.form);
    // List positions start at 0: --count 1 selects 0 and --count 16 selects 15.
    if (o.count)
        draft.selectCharacterCount(*o.count - 1);
    if (given(o.lock))
        draft.setLock(true);
    if (given(o.noLock))
        draft.setLock(false);
    for (const FieldEdit &edit : edits) {
        if (!edit.text)
            continue;
        // An edited empty field is one that was typed into and emptied again.
        if (edit.value.isEmpty())
            draft.setField(edit.field, QStringLiteral(" "));
        draft.setField(edit.field, edit.value);
    }

    const QString command = draft.confirm(); // OK, then Save writes it
    if (output.isEmpty() || output == QLatin1String("-")) {
        // Raw output, so that the command goes out in Latin-1, one byte per character, with its CR
        // LF ending as it is.
        Console::outRaw(command.toLatin1() + "\r\n");
        return ExitStatus::Ok;
    }
    // why tells of the step that failed: finishOutput is not called once the write has failed, so
    // it cannot replace the write's reason.
    const bool written = SetFile::write(output, command, &why);
    if (!written)
        abandonOutput(output);
    if (!written || !finishOutput(output, &why)) {
        Console::error(
            QStringLiteral("\"%1\" could not be written: %2.").arg(shownFileName(output), why));
        return ExitStatus::BadFile;
    }
    Console::note(QStringLiteral("wrote %1").arg(shownFileName(output)));
    return ExitStatus::Ok;
}
