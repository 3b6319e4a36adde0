#include "cli/Cli.h"

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/SettingFile.h"
#include "cli/SignalWatch.h"
#include "reader/Protocol.h"

#include <CLI/CLI.hpp>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

QString qs(const std::string &text)
{
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}

QStringList qsl(const std::vector<std::string> &texts)
{
    QStringList list;
    for (const std::string &text : texts)
        list << qs(text);
    return list;
}

const char *const Subcommands[] = {"ports", "find",    "write", "show",
                                   "make",  "monitor", "watch", "help"};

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

// The nearest of the names within two edits, or empty.
std::string nearest(const std::string &typed, const std::vector<std::string> &names)
{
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

struct Verbosity
{
    bool verbose = false;
    bool quiet = false;
    CLI::Option *verboseOption = nullptr;
    CLI::Option *quietOption = nullptr;
};

// -v where something is exchanged with a reader, -q everywhere.
void addVerbosity(CLI::App *command, Verbosity &v, bool exchanges)
{
    if (exchanges)
        v.verboseOption = command->add_flag(
            "-v,--verbose", v.verbose,
            "Print every exchange on standard error (time, port, rate, bytes in hex)");
    v.quietOption = command->add_flag("-q,--quiet", v.quiet, "Print only errors");
}

// What an option's value is, for "--port needs a value: ...".
struct Expected
{
    CLI::Option *option;
    std::string what;
    bool emptyAllowed = false; // the field texts: an empty one is an edited empty field
};
std::vector<Expected> expectations;

CLI::Option *expects(CLI::Option *option, std::string what, bool emptyAllowed = false)
{
    expectations.push_back({option, std::move(what), emptyAllowed});
    return option;
}

const Expected *expectationOf(const std::string &name)
{
    for (const Expected &e : expectations)
        if (e.option->check_name(name))
            return &e;
    return nullptr;
}

std::string nameOf(const CLI::Option *option)
{
    if (!option->get_lnames().empty())
        return "--" + option->get_lnames().front();
    if (!option->get_snames().empty())
        return "-" + option->get_snames().front();
    return option->get_name();
}

std::string needsValue(const Expected &e)
{
    return nameOf(e.option) + " needs a value: " + e.what;
}

CLI::Option *addPorts(CLI::App *command, std::vector<std::string> &ports, const char *help)
{
    auto *option = command->add_option("--port", ports, help);
    option->type_name("P")->allow_extra_args(false)->multi_option_policy(
        CLI::MultiOptionPolicy::TakeAll);
    return expects(option, "com1..com4 or a device path");
}

std::string rateList()
{
    std::string list;
    for (const char *rate : Protocol::Rates)
        list += std::string(rate == Protocol::Rates.front() ? "" : ", ") + rate;
    return list;
}

CLI::Option *addBauds(CLI::App *command, std::vector<std::string> &bauds, const std::string &help)
{
    auto *option = command->add_option("--baud", bauds, help + ": " + rateList());
    option->type_name("N")->allow_extra_args(false)->multi_option_policy(
        CLI::MultiOptionPolicy::TakeAll);
    return expects(option, "one of the rates " + rateList());
}

bool given(const CLI::Option *option)
{
    return option && option->count() > 0;
}

} // namespace

int usageError(const QString &line, const QString &subcommand)
{
    Console::error(line + QStringLiteral(" (see qk4710 %1--help)")
                              .arg(subcommand.isEmpty() ? QString() : subcommand + u' '));
    return ExitStatus::Usage;
}

int runCli(int argc, char *argv[])
{
    // CLI11 answers --version by throwing, and the first throw of a process costs more than the
    // rest of this run; the same line without it.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        Console::out(QStringLiteral("qk4710 " QK4710_VERSION), true);
        return ExitStatus::Ok;
    }
    const SignalWatch watch; // before any port is opened
    // Only the subcommand asked for gets its options: building them all costs more than the
    // rest of a short run. "help SUBCOMMAND" builds that subcommand's.
    std::string wanted;
    int wantedAt = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') {
            wanted = argv[i];
            wantedAt = i;
            break;
        }
    }
    std::string helpFor;
    if (wanted == "help") {
        for (int i = wantedAt + 1; i < argc; ++i) {
            if (argv[i][0] != '-') {
                helpFor = argv[i];
                break;
            }
        }
        wanted = helpFor;
    }
    const auto usage = [](const std::string &text, const std::string &sub) {
        return usageError(qs(text), qs(sub));
    };
    const auto unknownSubcommand = [&](const std::string &typed) {
        const std::string guess = nearest(typed, {std::begin(Subcommands), std::end(Subcommands)});
        std::string text = "unknown subcommand \"" + typed + "\"";
        if (!guess.empty())
            text += "; did you mean \"" + guess + "\"?";
        else
            text += "; the subcommands are ports, find, write, show, make, monitor, watch";
        return usage(text, {});
    };

    CLI::App app{"Find, configure, verify and watch QK-4710 iButton readers.", "qk4710"};
    app.set_version_flag("--version", std::string("qk4710 ") + QK4710_VERSION);
    app.require_subcommand(1);
    app.fallthrough(false);
    app.footer(std::string(ExitStatus::RuleText) +
               "\nCOM1..COM4 are the devices named by QK4710_COM1..QK4710_COM4 when set.\n"
               "qk4710 help SUBCOMMAND (or qk4710 SUBCOMMAND --help) tells more.\n");

    Verbosity verbosity;
    std::vector<std::string> ports;
    std::vector<std::string> bauds;
    bool json = false;
    bool all = false;
    std::string file;
    const char *manyPorts =
        "com1..com4 or a device path (/dev/ttyUSB0, a pty, a symlink); may be repeated";

    auto *portsCmd = app.add_subcommand("ports", "List the serial ports and whether they can be "
                                                 "opened now (never opens one)");
    if (wanted == "ports") {
        portsCmd->add_flag("--json", json, "An array of objects");
        addVerbosity(portsCmd, verbosity, false);
    }

    auto *findCmd = app.add_subcommand("find", "Search for readers as the utility does");
    if (wanted == "find") {
        addPorts(findCmd, ports, manyPorts);
        addBauds(findCmd, bauds, "Rates to search at (default all, in the utility's order)");
        findCmd->add_flag("--all", all,
                          "COM1..COM4 as mapped and every USB or ACM adapter, at once");
        findCmd->add_flag("--json", json, "One JSON object");
        addVerbosity(findCmd, verbosity, true);
    }

    std::string retries;
    CLI::Option *writeRetries = nullptr;
    auto *writeCmd = app.add_subcommand("write", "Write a setting file to readers and confirm "
                                                 "that they answer at their new rate");
    if (wanted == "write") {
        expects(
            writeCmd->add_option("FILE", file, "The setting file (.set); - reads standard input")
                ->required(),
            "a setting file (.set), or - for standard input");
        addPorts(writeCmd, ports, manyPorts);
        addBauds(writeCmd, bauds,
                 "Rates to search the reader at (the new rate comes from the file)");
        writeCmd->add_flag("--all", all,
                           "COM1..COM4 as mapped and every USB or ACM adapter, at once");
        writeRetries = expects(
            writeCmd
                ->add_option("--retries", retries,
                             "Search and write a port again up to N times after a failed write")
                ->type_name("N"),
            "a number of retries, 0 or more");
        writeCmd->add_flag("--json", json, "One JSON object");
        addVerbosity(writeCmd, verbosity, true);
    }

    auto *showCmd = app.add_subcommand("show", "Show the settings of a setting file in words");
    if (wanted == "show") {
        expects(showCmd->add_option("FILE", file, "The setting file (.set); - reads standard input")
                    ->required(),
                "a setting file (.set), or - for standard input");
        showCmd->add_flag("--json", json, "One JSON object");
        addVerbosity(showCmd, verbosity, false);
    }

    std::string from, baud, delimiter, prefix, postfix, onRemove, output;
    int form = 0, count = 0;
    CLI::Option *makeFrom = nullptr, *makeBaud = nullptr, *lock = nullptr, *noLock = nullptr,
                *makeDelimiter = nullptr, *makeForm = nullptr, *makeCount = nullptr,
                *makePrefix = nullptr, *makePostfix = nullptr, *makeOnRemove = nullptr,
                *makeOutput = nullptr;
    auto *makeCmd = app.add_subcommand(
        "make", "Write a setting file as the utility's Save writes the same settings");
    if (wanted == "make") {
        makeFrom =
            expects(makeCmd->add_option("--from", from, "Start from this setting file's settings")
                        ->type_name("FILE"),
                    "a setting file (.set), or - for standard input");
        makeBaud =
            expects(makeCmd->add_option("--baud", baud, "The reader's new rate (default 9600)")
                        ->type_name("N"),
                    "one of the rates " + rateList());
        lock = makeCmd->add_flag("--lock")->description("Enable the keyboard lock");
        noLock = makeCmd->add_flag("--no-lock")->description("Disable the keyboard lock (default)");
        makeDelimiter =
            expects(makeCmd->add_option("--delimiter", delimiter, "crlf (default), cr, lf or tab")
                        ->type_name("D"),
                    "crlf, cr, lf or tab");
        makeForm = expects(
            makeCmd->add_option("--form", form, "Form character 0..15 (default 0)")->type_name("N"),
            "a form character 0..15");
        makeCount = expects(makeCmd
                                ->add_option("--count", count,
                                             "Number of characters 1..16 "
                                             "(default 16)")
                                ->type_name("N"),
                            "a number of characters 1..16");
        const char *escapes = " (at most 7 characters; escapes \\r \\n \\t \\\\ \\xHH)";
        const char *field = "up to 7 characters (\"\" for an emptied field)";
        makePrefix = expects(
            makeCmd->add_option("--prefix", prefix, std::string("Prefix characters") + escapes)
                ->type_name("TEXT"),
            field, true);
        makePostfix = expects(
            makeCmd->add_option("--postfix", postfix, std::string("Postfix characters") + escapes)
                ->type_name("TEXT"),
            field, true);
        makeOnRemove = expects(makeCmd
                                   ->add_option("--on-remove", onRemove,
                                                std::string("Characters sent when the iButton is "
                                                            "taken away") +
                                                    escapes)
                                   ->type_name("TEXT"),
                               field, true);
        makeOutput = expects(makeCmd
                                 ->add_option("-o,--output", output,
                                              "The file to write (default, or -: standard output)")
                                 ->type_name("FILE"),
                             "a file to write, or - for standard output");
        addVerbosity(makeCmd, verbosity, false);
    }

    bool hex = false, timestamps = false, reconnect = false;
    std::string expect;
    int readCount = 0;
    double duration = 0;
    CLI::Option *monitorExpect = nullptr, *monitorCount = nullptr, *monitorDuration = nullptr;
    auto *monitorCmd = app.add_subcommand("monitor", "Print what readers send");
    if (wanted == "monitor") {
        addPorts(monitorCmd, ports,
                 "com1..com4 or a device path; may be repeated: all are monitored at once");
        addBauds(monitorCmd, bauds,
                 "Rates to search at; with one rate, each given port is opened at it as it is");
        monitorCmd->add_flag("--hex", hex, "Byte values in hex (\"30 D A \")");
        monitorCmd->add_flag("--timestamps", timestamps, "Each read starts with the local time");
        monitorExpect = expects(
            monitorCmd->add_option("--expect", expect, "Check each read against this setting file")
                ->type_name("FILE"),
            "a setting file (.set), or - for standard input");
        monitorCount =
            expects(monitorCmd->add_option("--count", readCount, "End after K reads in all")
                        ->type_name("K"),
                    "a count of reads, 1 or more");
        monitorDuration = expects(
            monitorCmd->add_option("--duration", duration, "End after S seconds")->type_name("S"),
            "a time in seconds");
        monitorCmd->add_flag("--reconnect", reconnect,
                             "When a reader goes away, wait for it to come back (at the same path "
                             "or the same USB adapter) and go on");
        monitorCmd->add_flag("--json", json, "One JSON object per read per line");
        addVerbosity(monitorCmd, verbosity, true);
    }

    std::vector<std::string> watchPorts;
    auto *watchCmd = app.add_subcommand(
        "watch", "Station mode: configure every reader that is plugged in, until Ctrl+C");
    if (wanted == "watch") {
        expects(watchCmd->add_option("FILE", file, "The setting file (.set) to write")->required(),
                "a setting file (.set)");
        addPorts(watchCmd, watchPorts, manyPorts);
        watchCmd->add_flag("--json", json, "One JSON object per result per line");
        addVerbosity(watchCmd, verbosity, true);
    }

    std::string helpTopic;
    auto *helpCmd = app.add_subcommand("help", "Help on the program or on one subcommand");
    helpCmd->add_option("SUBCOMMAND", helpTopic, "The subcommand to tell about");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        if (app.get_subcommands().empty() && !wanted.empty() && helpFor.empty())
            return unknownSubcommand(wanted);
        const CLI::App *sub = app.get_subcommands().empty() ? nullptr : app.get_subcommands()[0];
        const std::string subName = sub ? sub->get_name() : std::string();
        // A missing value: what it should be.
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg.size() > 3 && arg.starts_with("--") && arg.ends_with('=')) {
                const Expected *expected = expectationOf(arg.substr(0, arg.size() - 1));
                if (expected)
                    return usage(needsValue(*expected), subName);
            }
            const Expected *expected = argv[i][0] == '-' ? expectationOf(argv[i]) : nullptr;
            // Followed by nothing or by another option (a negative number is a value).
            const bool optionNext = i + 1 < argc && argv[i + 1][0] == '-' &&
                                    argv[i + 1][1] != '\0' && !std::isdigit(uchar(argv[i + 1][1]));
            if (expected && !expected->option->get_positional() && (i + 1 == argc || optionNext))
                return usage(needsValue(*expected), subName);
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

    if (helpCmd->parsed()) {
        if (helpTopic.empty()) {
            // app.help() would tell about the help subcommand itself.
            Console::outRaw(QByteArray::fromStdString(
                app.get_formatter()->make_help(&app, "qk4710", CLI::AppFormatMode::Normal)));
            return ExitStatus::Ok;
        }
        const CLI::App *topic = nullptr;
        for (const CLI::App *sub : app.get_subcommands({}))
            if (sub->get_name() == helpTopic && sub != helpCmd)
                topic = sub;
        if (!topic)
            return unknownSubcommand(helpTopic);
        Console::outRaw(QByteArray::fromStdString(topic->help("qk4710")));
        return ExitStatus::Ok;
    }

    const CLI::App *sub = app.get_subcommands().front();
    // An empty value is no value (for all but the field texts), and neither is one of the
    // subcommand's options, which CLI11 takes as the value of an option just before it.
    for (const Expected &e : expectations) {
        if (e.option->get_positional() || e.option->count() == 0)
            continue;
        for (const std::string &value : e.option->results())
            if ((value.empty() && !e.emptyAllowed) ||
                (value.starts_with('-') && sub->get_option_no_throw(value)))
                return usage(needsValue(e), sub->get_name());
    }
    if (given(verbosity.verboseOption) && given(verbosity.quietOption))
        return usage("-v and -q exclude each other", sub->get_name());
    if (given(lock) && given(noLock))
        return usage("--lock and --no-lock exclude each other", sub->get_name());
    int retryCount = 0;
    if (given(writeRetries)) {
        bool ok = false;
        retryCount = qs(retries).toInt(&ok);
        if (!ok || retryCount < 0 || QString::number(retryCount) != qs(retries))
            return usage("--retries: \"" + retries +
                             "\" is not a number of retries, 0 or "
                             "more",
                         sub->get_name());
    }

    // The serial library takes port names as UTF-8 only, and a stand-in path would take another
    // lock file than other programs take for the device.
    for (const std::string &port : ports) {
        const QByteArray raw = QByteArray::fromStdString(port);
        if (QString::fromUtf8(raw).toUtf8() != raw)
            return usage("--port: \"" + port +
                             "\" is not a UTF-8 name, which the serial library cannot "
                             "open; give a symbolic link to it with a UTF-8 name",
                         sub->get_name());
    }

    Console::setLevel(verbosity.verbose ? Console::Level::Verbose
                      : verbosity.quiet ? Console::Level::Quiet
                                        : Console::Level::Normal);
    const PortOptions portOptions{qsl(ports), qsl(bauds), all, json};
    const QString fileName = settingFileArgument(file);

    if (portsCmd->parsed())
        return runPorts(json);
    if (findCmd->parsed())
        return runFind(portOptions);
    if (writeCmd->parsed())
        return runWrite(fileName, portOptions, retryCount);
    if (showCmd->parsed())
        return runShow(fileName, json);
    if (makeCmd->parsed()) {
        MakeOptions m;
        if (given(makeFrom))
            m.from = settingFileArgument(from);
        if (given(makeBaud))
            m.baud = qs(baud);
        if (given(lock))
            m.lock = true;
        if (given(noLock))
            m.lock = false;
        if (given(makeDelimiter))
            m.delimiter = qs(delimiter);
        if (given(makeForm))
            m.form = form;
        if (given(makeCount))
            m.count = count;
        if (given(makePrefix))
            m.prefix = qs(prefix);
        if (given(makePostfix))
            m.postfix = qs(postfix);
        if (given(makeOnRemove))
            m.onRemove = qs(onRemove);
        if (given(makeOutput))
            m.output = outputFileArgument(output);
        return runMake(m);
    }
    if (monitorCmd->parsed()) {
        MonitorOptions m;
        m.port = portOptions;
        m.hex = hex;
        m.timestamps = timestamps;
        m.reconnect = reconnect;
        if (given(monitorExpect))
            m.expect = settingFileArgument(expect);
        if (given(monitorCount))
            m.count = readCount;
        if (given(monitorDuration))
            m.duration = duration;
        return runMonitor(m);
    }
    if (watchCmd->parsed())
        return runWatch({fileName, qsl(watchPorts), json});
    return ExitStatus::Usage;
}
