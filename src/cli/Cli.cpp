#include "cli/Cli.h"

#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "qk4710/Version.h"
#include "session/SignalWatch.h"

#include <CLI/CLI.hpp>

#include <QString>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The subcommands, in the order the program's help lists them. Only the one named on the
// command line gets its options: building them all costs more than the rest of a short run.
const Subcommand Subcommands[] = {
    {"ports", "List the serial ports and whether they can be opened now (never opens one)",
     withOptions<PortsArgs, setupPorts, runPorts>},
    {"find", "Search for readers as the utility does",
     withOptions<PortOptions, setupFind, runFind>},
    {"write", "Write a setting file to readers and confirm that they answer at their new rate",
     withOptions<WriteArgs, setupWrite, runWrite>},
    {"show", "Show the settings of a setting file in words",
     withOptions<ShowArgs, setupShow, runShow>},
    {"make", "Write a setting file as the utility's Save writes the same settings",
     withOptions<MakeArgs, setupMake, runMake>},
    {"monitor", "Print what readers send", withOptions<MonitorArgs, setupMonitor, runMonitor>},
    {"watch", "Station mode: configure every reader that is plugged in, until Ctrl+C",
     withOptions<WatchArgs, setupWatch, runWatch>},
    {"record", "The production record: list, summary, forward, where",
     withOptions<RecordCommandArgs, setupRecord, runRecord>},
};

const char HelpName[] = "help";

// Levenshtein distance, for "did you mean".
int distance(const std::string &a, const std::string &b)
{
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// The name the typed text begins when it begins only one ("--del": "--delimiter"), else the
// nearest of the names within two edits, or empty.
std::string nearest(const std::string &typed, const std::vector<std::string> &names)
{
    std::string started;
    int starting = 0;
    for (const std::string &name : names) {
        if (name.size() > typed.size() && name.starts_with(typed)) {
            started = name;
            ++starting;
        }
    }
    if (starting == 1 && typed.find_first_not_of('-') != std::string::npos)
        return started;
    std::string best;
    int bestDistance = 3;
    for (const std::string &name : names) {
        const int d = distance(typed, name);
        if (d < bestDistance) {
            best = name;
            bestDistance = d;
        }
    }
    return best;
}

// The long options: one letter is too short to guess from.
std::vector<std::string> optionNames(const CLI::App *command)
{
    std::vector<std::string> names;
    for (const CLI::Option *option : command->get_options())
        for (const std::string &name : option->get_lnames())
            names.push_back("--" + name);
    return names;
}

std::vector<std::string> subcommandNames()
{
    std::vector<std::string> names;
    for (const Subcommand &s : Subcommands)
        names.emplace_back(s.name);
    return names;
}

int usage(const std::string &text, const std::string &subcommand)
{
    return usageError(argumentText(text), argumentText(subcommand));
}

int unknownSubcommand(const std::string &typed)
{
    std::vector<std::string> names = subcommandNames();
    std::string list;
    for (const std::string &name : names)
        list += (list.empty() ? "" : ", ") + name;
    names.emplace_back(HelpName);
    const std::string guess = nearest(typed, names);
    std::string text = "unknown subcommand \"" + typed + "\"";
    if (!guess.empty())
        text += "; did you mean \"" + guess + "\"?";
    else
        text += "; the subcommands are " + list;
    return usage(text, {});
}

// The first argument that is no option: the subcommand; after "help", the one to tell about.
struct Named
{
    std::string subcommand; // whose options are built
    bool help = false;      // "help SUBCOMMAND"
};

Named named(int argc, char *argv[])
{
    Named n;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            continue;
        if (n.help || std::string_view(argv[i]) != HelpName) {
            n.subcommand = argv[i];
            break;
        }
        n.help = true;
    }
    return n;
}

// What a parse error means in our words: a missing value, the nearest option, or CLI11's text.
int parseError(const CLI::App &app, const CLI::ParseError &e, const CommandOptions *options,
               const Named &wanted, int argc, char *argv[])
{
    if (app.get_subcommands().empty() && !wanted.subcommand.empty() && !wanted.help)
        return unknownSubcommand(wanted.subcommand);
    const CLI::App *sub = app.get_subcommands().empty() ? nullptr : app.get_subcommands()[0];
    const std::string subName = sub ? sub->get_name() : std::string();
    const auto expectationOf = [&](const std::string &name) {
        return options ? options->expectationOf(name) : nullptr;
    };
    // A missing value: what it should be.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.size() > 3 && arg.starts_with("--") && arg.ends_with('=')) {
            const CommandOptions::Expected *expected = expectationOf(arg.substr(0, arg.size() - 1));
            if (expected)
                return usage(CommandOptions::needsValue(*expected), subName);
        }
        const CommandOptions::Expected *expected =
            argv[i][0] == '-' ? expectationOf(argv[i]) : nullptr;
        // Followed by nothing or by another option (a negative number is a value).
        const bool optionNext = i + 1 < argc && argv[i + 1][0] == '-' && argv[i + 1][1] != '\0' &&
                                !std::isdigit(uchar(argv[i + 1][1]));
        if (expected && !expected->option->get_positional() && (i + 1 == argc || optionNext))
            return usage(CommandOptions::needsValue(*expected), subName);
    }
    // An unknown option: the nearest one.
    if (sub) {
        for (const std::string &extra : sub->remaining()) {
            if (extra.size() < 2 || extra[0] != '-')
                continue;
            const std::string typed = extra.substr(0, extra.find('='));
            const std::string guess =
                typed.starts_with("--") ? nearest(typed, optionNames(sub)) : std::string();
            return usage("unknown option " + typed +
                             (guess.empty() ? std::string() : "; did you mean " + guess + "?"),
                         subName);
        }
    }
    return usage(e.what(), subName);
}

// "help" alone: the program's help; "help SUBCOMMAND": that subcommand's.
int help(CLI::App &app, const std::string &topic)
{
    if (topic.empty()) {
        // app.help() would tell about the help subcommand itself.
        Console::outRaw(QByteArray::fromStdString(
            app.get_formatter()->make_help(&app, "qk4710", CLI::AppFormatMode::Normal)));
        return ExitStatus::Ok;
    }
    for (const CLI::App *sub : app.get_subcommands({})) {
        if (sub->get_name() == topic && topic != HelpName) {
            Console::outRaw(QByteArray::fromStdString(sub->help("qk4710")));
            return ExitStatus::Ok;
        }
    }
    return unknownSubcommand(topic);
}

} // namespace

int runCli(int argc, char *argv[])
{
    // CLI11 answers --version by throwing, and the first throw of a process costs more than the
    // rest of this run; the same line without it.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        Console::out(QStringLiteral("qk4710 " QK4710_VERSION), true);
        return ExitStatus::Ok;
    }
    const SignalWatch watch; // before any port is opened

    CLI::App app{"Find, configure, verify and watch QK-4710 iButton readers.", "qk4710"};
    app.set_version_flag("--version", std::string("qk4710 ") + QK4710_VERSION);
    app.require_subcommand(1);
    app.fallthrough(false);
    app.footer(std::string(ExitStatus::RuleText) +
               "\nCOM1..COM4 are the devices named by QK4710_COM1..QK4710_COM4 when set.\n"
               "qk4710-utility shows its windows in Chinese under a Chinese locale: Simplified\n"
               "characters under zh_CN and zh_SG, Traditional under zh_TW, zh_HK and zh_MO.\n"
               "qk4710 help SUBCOMMAND (or qk4710 SUBCOMMAND --help) tells more.\n");

    const Named wanted = named(argc, argv);
    std::optional<CommandOptions> options;
    std::function<int()> run;
    for (const Subcommand &s : Subcommands) {
        CLI::App *command = app.add_subcommand(s.name, s.about);
        if (wanted.subcommand == s.name) {
            options.emplace(command);
            run = s.setup(*options);
        }
    }
    std::string helpTopic;
    auto *helpCmd = app.add_subcommand(HelpName, "Help on the program or on one subcommand");
    helpCmd->add_option("SUBCOMMAND", helpTopic, "The subcommand to tell about");

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success &e) { // --help, --help-all, --version
        // Through Console, so that help lost on a closed standard output is told too.
        std::ostringstream out;
        std::ostringstream err;
        const int status = app.exit(e, out, err);
        Console::outRaw(QByteArray::fromStdString(out.str()));
        Console::errRaw(QByteArray::fromStdString(err.str()));
        return status;
    } catch (const CLI::ParseError &e) {
        return parseError(app, e, options ? &*options : nullptr, wanted, argc, argv);
    }
    if (helpCmd->parsed())
        return help(app, helpTopic);
    if (!options || app.get_subcommands().front() != options->command())
        return ExitStatus::Usage; // the first word that is no option is the subcommand
    if (!options->checkParsed())
        return ExitStatus::Usage;
    options->applyVerbosity();
    return run();
}
