/*
 * Holds what the subcommands share around CLI11: converting arguments to text, declaring common
 * options and checking them after the parse. Setup functions register each value-taking option
 * through expects, which builds the list that expectationOf and checkParsed search later. The
 * order is therefore declare, parse, checkParsed, and then applyVerbosity, which passes the parsed
 * flags on to Console. selectPorts is separate from the class and turns the raw port and rate
 * strings into a checked selection.
 */
#include "cli/CommandOptions.h"

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "reader/Protocol.h"

QString argumentText(const std::string &bytes)
{
    return QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size()));
}

QStringList argumentTexts(const std::vector<std::string> &bytes)
{
    QStringList list;
    for (const std::string &text : bytes)
        list << argumentText(text);
    return list;
}

int usageError(const QString &line, const QString &subcommand)
{
    // The subcommand brings its own blank: "write" gives "(see qk4710 write --help)" and an empty
    // name "(see qk4710 --help)". arg works on the hint alone, so a percent sign in line is left
    // as it is.
    Console::error(line + QStringLiteral(" (see qk4710 %1--help)")
                              .arg(subcommand.isEmpty() ? QString() : subcommand + u' '));
    return ExitStatus::Usage;
}

std::string rateList()
{
    return PortArgs::rateList().toStdString();
}

namespace {

// CLI11 keeps the names without their dashes, so they are put back here. The first long name wins,
// then the first short one; a positional has neither and falls back to get_name.
std::string nameOf(const CLI::Option *option)
{
    if (!option->get_lnames().empty())
        return "--" + option->get_lnames().front();
    if (!option->get_snames().empty())
        return "-" + option->get_snames().front();
    return option->get_name();
}

} // namespace

CLI::Option *CommandOptions::expects(CLI::Option *option, std::string what, bool emptyAllowed)
{
    // The option is only pointed to; it belongs to the CLI::App, which must outlive this object.
    m_expected.push_back({option, std::move(what), emptyAllowed});
    return option;
}

CLI::Option *CommandOptions::addPorts(std::vector<std::string> &ports, const char *help)
{
    auto *option = m_command->add_option("--port", ports, help);
    // Each --port takes exactly one value, so in "--port com1 FILE" the file is left for the
    // positional instead of being read as a second port. TakeAll keeps the values of repeated
    // options.
    option->type_name("P")->allow_extra_args(false)->multi_option_policy(
        CLI::MultiOptionPolicy::TakeAll);
    return expects(option, "com1..com4 or a device path");
}

CLI::Option *CommandOptions::addBauds(std::vector<std::string> &bauds, const std::string &help)
{
    auto *option = m_command->add_option("--baud", bauds,
                                         help + ": " + PortArgs::searchRateList().toStdString());
    option->type_name("N")->allow_extra_args(false)->multi_option_policy(
        CLI::MultiOptionPolicy::TakeAll);
    return expects(option, "one of the rates " + rateList());
}

void CommandOptions::addVerbosity(Exchanges exchanges)
{
    // Without exchanges -v is not declared and m_verboseOption stays null, which given() treats as
    // not given.
    if (exchanges == Exchanges::Yes)
        m_verboseOption = m_command->add_flag(
            "-v,--verbose", m_verbose,
            "Print every exchange on standard error (time, port, rate, bytes in hex)");
    m_quietOption = m_command->add_flag("-q,--quiet", m_quiet, "Print only errors");
}

// Matches any of an option's names, long or short. The pointer leads into m_expected, so a later
// call of expects may invalidate it; nullptr means that the option was not registered.
const CommandOptions::Expected *CommandOptions::expectationOf(const std::string &name) const
{
    for (const Expected &e : m_expected)
        if (e.option->check_name(name))
            return &e;
    return nullptr;
}

std::string CommandOptions::needsValue(const Expected &expected)
{
    return nameOf(expected.option) + " needs a value: " + expected.what;
}

bool CommandOptions::checkParsed() const
{
    const QString subcommand = argumentText(m_command->get_name());
    // An empty value is no value (for all but the field texts), and neither is one of the
    // subcommand's options, which CLI11 takes as the value of an option just before it.
    for (const Expected &e : m_expected) {
        // Positionals are not checked here, so an empty FILE gets past this loop.
        if (e.option->get_positional() || e.option->count() == 0)
            continue;
        for (const std::string &value : e.option->results()) {
            // In "--port --all" the value "--all" names an option of this subcommand, so the port
            // is missing. A value such as "-5" that names no option passes and is left to the
            // subcommand's own check.
            if ((value.empty() && !e.emptyAllowed) ||
                (value.starts_with('-') && m_command->get_option_no_throw(value))) {
                usageError(argumentText(needsValue(e)), subcommand);
                return false;
            }
        }
    }
    if (given(m_verboseOption) && given(m_quietOption)) {
        usageError(QStringLiteral("-v and -q exclude each other"), subcommand);
        return false;
    }
    return true;
}

void CommandOptions::applyVerbosity() const
{
    Console::setLevel(m_verbose ? Console::Level::Verbose
                      : m_quiet ? Console::Level::Quiet
                                : Console::Level::Normal);
}

std::optional<PortArgs::Selection> selectPorts(const PortOptions &options,
                                               const QString &subcommand, bool hintBadValue)
{
    // The serial library takes port names as UTF-8 only, and a stand-in path would take another
    // lock file than other programs take for the device.
    for (const std::string &port : options.ports) {
        // Decoding replaces invalid bytes, so they do not survive the round trip: the single byte
        // FF becomes U+FFFD, which encodes as EF BF BD. This needs the raw bytes, since
        // argumentText has already decoded them in the locale's encoding.
        const QByteArray raw = QByteArray::fromStdString(port);
        if (QString::fromUtf8(raw).toUtf8() != raw) {
            usageError(argumentText("--port: \"" + port +
                                    "\" is not a UTF-8 name, which the serial library cannot "
                                    "open; give a symbolic link to it with a UTF-8 name"),
                       subcommand);
            return std::nullopt;
        }
    }
    PortArgs::Selection selection;
    QString why;
    if (!PortArgs::select(argumentTexts(options.ports), argumentTexts(options.bauds), options.all,
                          &selection, &why)) {
        // Applies only to what PortArgs::select refuses. Both ways print the reason once, so the
        // caller has only to return the exit status.
        if (hintBadValue)
            usageError(why, subcommand);
        else
            Console::error(why);
        return std::nullopt;
    }
    return selection;
}
