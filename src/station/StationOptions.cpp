/*
 * Turns the program's arguments into a StationOptions and answers help and version requests. One
 * description of the options serves both steps: parse() reports a mistake to its caller instead of
 * ending the program, while answer() lets Qt print and exit. The caller runs parse() first and
 * turns to answer() when answers came back true.
 */
#include "station/StationOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdlib>

namespace {

const QString PortName = QStringLiteral("port");
const QString AllName = QStringLiteral("all");
const QString BatchName = QStringLiteral("batch");
const QString RecordName = QStringLiteral("record");

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Provisioning station for QK-4710 iButton readers: configures every reader plugged\n"
        "in with the settings of one setting file, as qk4710 watch does, and shows each\n"
        "reader's result, the session's counters and the production record."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE.set"),
                                 QStringLiteral("The setting file to write to every reader"),
                                 QStringLiteral("[FILE.set]"));
    parser.addOption({PortName,
                      QStringLiteral("Watch this port (COM1..COM4 or a device path); may be "
                                     "given more than once"),
                      QStringLiteral("P")});
    parser.addOption({AllName, QStringLiteral("Watch every serial adapter as well")});
    parser.addOption({BatchName, QStringLiteral("The batch the results are recorded for"),
                      QStringLiteral("TEXT")});
    parser.addOption({RecordName,
                      QStringLiteral("Where the results go: a SQLite file, off, or a "
                                     "postgresql:// URI"),
                      QStringLiteral("TARGET")});
}

} // namespace

bool StationOptions::parse(const QStringList &arguments, StationOptions *options, QString *why,
                           bool *answers)
{
    QCommandLineParser parser;
    describe(parser);
    // parse(), unlike process(), neither prints nor exits on a mistake; *options is still
    // untouched at this return.
    if (!parser.parse(arguments)) {
        *why = parser.errorText();
        return false;
    }
    // Set before the files are counted, so a request for help is reported even when two files make
    // the parse fail.
    if (answers)
        *answers = parser.isSet(QStringLiteral("help")) ||
                   parser.isSet(QStringLiteral("help-all")) ||
                   parser.isSet(QStringLiteral("version"));
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        *why = QStringLiteral("one setting file at a time, not %1").arg(files.size());
        return false;
    }
    *options = {};
    // Without a file the list is empty and value(0) gives an empty string.
    options->file = files.value(0);
    options->ports = parser.values(PortName);
    options->all = parser.isSet(AllName);
    // An option not given stays nullopt, which keeps it distinct from one given with an empty
    // text.
    if (parser.isSet(BatchName))
        options->batch = parser.value(BatchName);
    if (parser.isSet(RecordName))
        options->record = parser.value(RecordName);
    return true;
}

void StationOptions::answer(const QCoreApplication &app)
{
    QCommandLineParser parser;
    describe(parser);
    parser.process(app); // prints and exits for each of them
    // Reached when the arguments ask for neither help nor version; the exit keeps the [[noreturn]]
    // promise.
    std::exit(0);
}
