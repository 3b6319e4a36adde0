#pragma once

#include "cli/PortArgs.h"
#include "cli/RecordArgs.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class Option;
}
class CommandOptions;

// The subcommands. Each has its values as CLI11 binds them, a setup function that declares its
// options (help texts, what a missing value should be) and a run function that checks what
// CLI11 cannot and does the work; run gives the program's exit status.

// --port, --baud, --all and --json of find, write and monitor.
struct PortOptions
{
    std::vector<std::string> ports;
    std::vector<std::string> bauds;
    bool all = false;
    bool json = false;
};

// The ports and rates of find, write and monitor checked as all three check them; std::nullopt
// once a bad one is told (exit status 2). A bad --port or --baud value is told with the pointer
// to the subcommand's help when hintBadValue is set.
std::optional<PortArgs::Selection> selectPorts(const PortOptions &options,
                                               const QString &subcommand, bool hintBadValue);

struct PortsArgs
{
    bool json = false;
};
void setupPorts(CommandOptions &options, PortsArgs &args);
int runPorts(const PortsArgs &args);

void setupFind(CommandOptions &options, PortOptions &args);
int runFind(const PortOptions &args);

struct WriteArgs
{
    std::string file;
    PortOptions port;
    std::optional<std::string> retries;
    RecordArgs record;
};
void setupWrite(CommandOptions &options, WriteArgs &args);
int runWrite(const WriteArgs &args);

struct ShowArgs
{
    std::string file;
    bool json = false;
};
void setupShow(CommandOptions &options, ShowArgs &args);
int runShow(const ShowArgs &args);

struct MakeArgs
{
    std::optional<std::string> from;
    std::optional<std::string> baud;
    CLI::Option *lock = nullptr;
    CLI::Option *noLock = nullptr;
    std::optional<std::string> delimiter;
    std::optional<int> form;
    std::optional<int> count;
    std::optional<std::string> prefix;
    std::optional<std::string> postfix;
    std::optional<std::string> onRemove;
    std::optional<std::string> output;
};
void setupMake(CommandOptions &options, MakeArgs &args);
int runMake(const MakeArgs &args);

struct MonitorArgs
{
    PortOptions port;
    bool hex = false;
    bool timestamps = false;
    std::optional<std::string> expect;
    bool reconnect = false; // wait for a vanished reader to come back
    std::optional<int> count;
    std::optional<double> duration;
};
void setupMonitor(CommandOptions &options, MonitorArgs &args);
int runMonitor(const MonitorArgs &args);

struct WatchArgs
{
    std::string file;
    std::vector<std::string> ports;
    bool json = false;
    RecordArgs record;
};
void setupWatch(CommandOptions &options, WatchArgs &args);
int runWatch(const WatchArgs &args);

// record list, summary, forward and where: their options, and the one that runs.
struct RecordListArgs
{
    std::optional<std::string> record;
    std::optional<std::string> since;
    std::optional<std::string> until;
    std::optional<std::string> status;
    std::optional<std::string> batch;
    std::optional<std::string> station;
    std::optional<std::string> by;
    std::optional<int> limit;
    bool json = false;
    bool csv = false;
};
struct RecordCommandArgs
{
    RecordListArgs values;
    int (*run)(const RecordListArgs &) = nullptr;
};
void setupRecord(CommandOptions &options, RecordCommandArgs &args);
int runRecord(const RecordCommandArgs &args);

// One line of the table of subcommands: its name, its line in the program's help, and what
// declares its options and gives what runs it with their values.
struct Subcommand
{
    const char *name;
    const char *about;
    std::function<int()> (*setup)(CommandOptions &options);
};

// A subcommand's values, its setup and its run as one Subcommand::setup.
template <class Args, void (*setup)(CommandOptions &, Args &), int (*run)(const Args &)>
std::function<int()> withOptions(CommandOptions &options)
{
    auto args = std::make_shared<Args>();
    setup(options, *args);
    return [args] { return run(*args); };
}
