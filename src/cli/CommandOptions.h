#pragma once

#include <CLI/CLI.hpp>

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// An argument's bytes as text, read in the locale's encoding as the shell passed them.
QString argumentText(const std::string &bytes);
QStringList argumentTexts(const std::vector<std::string> &bytes);

// A usage error on standard error, pointing to the subcommand's help; gives the exit status 2.
int usageError(const QString &line, const QString &subcommand);

// The rates as the messages list them: "9600, 300, ...".
std::string rateList();

// The options of the one subcommand that runs, as its setup function declares them, and the
// checks that CLI11 leaves to us after parsing: the same for every subcommand.
class CommandOptions
{
public:
    explicit CommandOptions(CLI::App *command) : m_command(command) {}

    CLI::App *command() const { return m_command; }

    // An option that takes a value, and what that value is: "--port needs a value: <what>"
    // when it is missing or empty (emptyAllowed: the field texts, where empty is an edit).
    CLI::Option *expects(CLI::Option *option, std::string what, bool emptyAllowed = false);

    // --port, repeatable; --baud, repeatable, its help ending in the rates in the search's order.
    CLI::Option *addPorts(std::vector<std::string> &ports, const char *help);
    CLI::Option *addBauds(std::vector<std::string> &bauds, const std::string &help);

    enum class Exchanges
    {
        No,
        Yes
    };
    // -v where something is exchanged with a reader, -q everywhere.
    void addVerbosity(Exchanges exchanges);

    // The options that want a value, for the missing-value message of a parse error.
    struct Expected
    {
        CLI::Option *option;
        std::string what;
        bool emptyAllowed = false;
    };
    const Expected *expectationOf(const std::string &name) const;
    static std::string needsValue(const Expected &expected);

    // After a parse: a missing value CLI11 let through, -v with -q. False once told.
    bool checkParsed() const;
    // The level -v and -q ask for.
    void applyVerbosity() const;

private:
    CLI::App *m_command;
    std::vector<Expected> m_expected;
    bool m_verbose = false;
    bool m_quiet = false;
    CLI::Option *m_verboseOption = nullptr;
    CLI::Option *m_quietOption = nullptr;
};

// Texts that several subcommands' options share.
inline constexpr char ManyPortsHelp[] =
    "com1..com4 or a device path (/dev/ttyUSB0, a pty, a symlink); may be repeated";
inline constexpr char AllHelp[] = "COM1..COM4 as mapped and every USB or ACM adapter, at once";
inline constexpr char SettingFileHelp[] = "The setting file (.set); - reads standard input";
inline constexpr char SettingFileValue[] = "a setting file (.set), or - for standard input";

// An option given on the command line.
inline bool given(const CLI::Option *option)
{
    return option && option->count() > 0;
}
