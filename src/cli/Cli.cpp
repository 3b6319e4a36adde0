#include "cli/Cli.h"

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/SignalWatch.h"
#include "reader/Protocol.h"

#include <CLI/CLI.hpp>

#include <QString>
#include <QStringList>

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

struct Verbosity
{
    bool verbose = false;
    bool quiet = false;
};

void addVerbosity(CLI::App *command, Verbosity &v)
{
    auto *verbose = command->add_flag(
        "-v,--verbose", v.verbose,
        "Print every exchange on standard error (time, port, rate, bytes in hex)");
    auto *quiet = command->add_flag("-q,--quiet", v.quiet, "Print only errors");
    verbose->excludes(quiet);
}

CLI::Option *addPorts(CLI::App *command, std::vector<std::string> &ports, bool many)
{
    auto *option = command->add_option(
        "--port", ports,
        many ? "com1..com4 or a device path (/dev/ttyUSB0, a pty, a symlink); may be repeated"
             : "com1..com4 or a device path (/dev/ttyUSB0, a pty, a symlink)");
    option->type_name("P")->allow_extra_args(false)->multi_option_policy(
        CLI::MultiOptionPolicy::TakeAll);
    if (!many)
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    return option;
}

CLI::Option *addBauds(CLI::App *command, std::vector<std::string> &bauds, bool many)
{
    std::string help = "One of the rates";
    for (const char *rate : Protocol::Rates)
        help += std::string(rate == Protocol::Rates.front() ? " " : ", ") + rate;
    auto *option = command->add_option("--baud", bauds, help);
    option->type_name("N")->allow_extra_args(false)->multi_option_policy(
        many ? CLI::MultiOptionPolicy::TakeAll : CLI::MultiOptionPolicy::TakeLast);
    return option;
}

bool given(const CLI::Option *option)
{
    return option && option->count() > 0;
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
    // Only the subcommand asked for gets its options: building them all costs more than the
    // rest of a short run.
    std::string wanted;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') {
            wanted = argv[i];
            break;
        }
    }
    CLI::App app{"Find, configure, verify and watch QK-4710 iButton readers.", "qk4710"};
    app.set_version_flag("--version", std::string("qk4710 ") + QK4710_VERSION);
    app.require_subcommand(1);
    app.fallthrough(false);
    app.footer(std::string(ExitStatus::RuleText) +
               "\nCOM1..COM4 are the devices named by QK4710_COM1..QK4710_COM4 when set.\n");

    Verbosity verbosity;
    std::vector<std::string> ports;
    std::vector<std::string> bauds;
    bool json = false;
    bool all = false;
    std::string file;

    auto *portsCmd = app.add_subcommand("ports", "List the serial ports and whether they can be "
                                                 "opened now (never opens one)");
    if (wanted == "ports") {
        portsCmd->add_flag("--json", json, "An array of objects");
        addVerbosity(portsCmd, verbosity);
    }

    auto *findCmd = app.add_subcommand("find", "Search for readers as the utility does");
    if (wanted == "find") {
        addPorts(findCmd, ports, true);
        addBauds(findCmd, bauds, true);
        findCmd->add_flag("--all", all,
                          "COM1..COM4 as mapped and every USB or ACM adapter, at once");
        findCmd->add_flag("--json", json, "One JSON object");
        addVerbosity(findCmd, verbosity);
    }

    int retries = 0;
    auto *writeCmd = app.add_subcommand("write", "Write a setting file to readers and confirm "
                                                 "that they answer at their new rate");
    if (wanted == "write") {
        writeCmd->add_option("FILE", file, "The setting file (.set); - reads standard input")
            ->required();
        addPorts(writeCmd, ports, true);
        addBauds(writeCmd, bauds, true);
        writeCmd->add_flag("--all", all,
                           "COM1..COM4 as mapped and every USB or ACM adapter, at once");
        writeCmd
            ->add_option("--retries", retries,
                         "Search and write a port again up to N times after a failed write")
            ->type_name("N");
        writeCmd->add_flag("--json", json, "One JSON object");
        addVerbosity(writeCmd, verbosity);
    }

    auto *showCmd = app.add_subcommand("show", "Show the settings of a setting file in words");
    if (wanted == "show") {
        showCmd->add_option("FILE", file, "The setting file (.set); - reads standard input")
            ->required();
        showCmd->add_flag("--json", json, "One JSON object");
        addVerbosity(showCmd, verbosity);
    }

    std::string from, baud, delimiter, prefix, postfix, onRemove, output;
    int form = 0, count = 0;
    CLI::Option *makeBaud = nullptr, *lock = nullptr, *noLock = nullptr, *makeDelimiter = nullptr,
                *makeForm = nullptr, *makeCount = nullptr, *makePrefix = nullptr,
                *makePostfix = nullptr, *makeOnRemove = nullptr;
    auto *makeCmd = app.add_subcommand(
        "make", "Write a setting file as the utility's Save writes the same settings");
    if (wanted == "make") {
        makeCmd->add_option("--from", from, "Start from this setting file's settings")
            ->type_name("FILE");
        makeBaud = makeCmd->add_option("--baud", baud, "The reader's new rate (default 9600)")
                       ->type_name("N");
        lock = makeCmd->add_flag("--lock")->description("Enable the keyboard lock");
        noLock = makeCmd->add_flag("--no-lock")->description("Disable the keyboard lock (default)");
        lock->excludes(noLock);
        makeDelimiter =
            makeCmd->add_option("--delimiter", delimiter, "crlf (default), cr, lf or tab")
                ->type_name("D");
        makeForm =
            makeCmd->add_option("--form", form, "Form character 0..15 (default 0)")->type_name("N");
        makeCount = makeCmd
                        ->add_option("--count", count,
                                     "Number of characters 1..16 "
                                     "(default 16)")
                        ->type_name("N");
        const char *escapes = " (at most 7 characters; escapes \\r \\n \\t \\\\ \\xHH)";
        makePrefix =
            makeCmd->add_option("--prefix", prefix, std::string("Prefix characters") + escapes)
                ->type_name("TEXT");
        makePostfix =
            makeCmd->add_option("--postfix", postfix, std::string("Postfix characters") + escapes)
                ->type_name("TEXT");
        makeOnRemove = makeCmd
                           ->add_option("--on-remove", onRemove,
                                        std::string("Characters sent when the iButton is "
                                                    "taken away") +
                                            escapes)
                           ->type_name("TEXT");
        makeCmd->add_option("-o,--output", output, "The file to write (default: standard output)")
            ->type_name("FILE");
        addVerbosity(makeCmd, verbosity);
    }

    bool hex = false, timestamps = false;
    std::string expect;
    int readCount = 0;
    double duration = 0;
    CLI::Option *monitorCount = nullptr, *monitorDuration = nullptr;
    auto *monitorCmd = app.add_subcommand("monitor", "Print what a reader sends");
    if (wanted == "monitor") {
        addPorts(monitorCmd, ports, true);
        addBauds(monitorCmd, bauds, true);
        monitorCmd->add_flag("--hex", hex, "Byte values in hex (\"30 D A \")");
        monitorCmd->add_flag("--timestamps", timestamps, "Each read starts with the local time");
        monitorCmd->add_option("--expect", expect, "Check each read against this setting file")
            ->type_name("FILE");
        monitorCount =
            monitorCmd->add_option("--count", readCount, "End after K reads")->type_name("K");
        monitorDuration =
            monitorCmd->add_option("--duration", duration, "End after S seconds")->type_name("S");
        monitorCmd->add_flag("--json", json, "One JSON object per read per line");
        addVerbosity(monitorCmd, verbosity);
    }

    std::vector<std::string> watchPorts;
    auto *watchCmd = app.add_subcommand(
        "watch", "Station mode: configure every reader that is plugged in, until Ctrl+C");
    if (wanted == "watch") {
        watchCmd->add_option("FILE", file, "The setting file (.set) to write")->required();
        addPorts(watchCmd, watchPorts, true);
        watchCmd->add_flag("--json", json, "One JSON object per result per line");
        addVerbosity(watchCmd, verbosity);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        if (app.get_subcommands().empty() && argc > 1 && argv[1][0] != '-') {
            Console::error(
                QStringLiteral("unknown subcommand \"%1\"; the subcommands are ports, "
                               "find, write, show, make, monitor, watch (see qk4710 --help)")
                    .arg(QString::fromLocal8Bit(argv[1])));
            return ExitStatus::Usage;
        }
        Console::error(qs(e.what()) + QStringLiteral(" (see qk4710 --help)"));
        return ExitStatus::Usage;
    }

    Console::setLevel(verbosity.verbose ? Console::Level::Verbose
                      : verbosity.quiet ? Console::Level::Quiet
                                        : Console::Level::Normal);
    const PortOptions portOptions{qsl(ports), qsl(bauds), all, json};
    const QString fileName = qs(file);

    if (portsCmd->parsed())
        return runPorts(json);
    if (findCmd->parsed())
        return runFind(portOptions);
    if (writeCmd->parsed())
        return runWrite(fileName, portOptions, retries);
    if (showCmd->parsed())
        return runShow(fileName, json);
    if (makeCmd->parsed()) {
        MakeOptions m;
        m.from = qs(from);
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
        m.output = qs(output);
        return runMake(m);
    }
    if (monitorCmd->parsed()) {
        MonitorOptions m;
        m.port = portOptions;
        m.hex = hex;
        m.timestamps = timestamps;
        m.expect = qs(expect);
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
