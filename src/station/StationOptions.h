#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QCoreApplication;

// What qk4710-station was started with; the meanings are those of qk4710 watch.
struct StationOptions
{
    QString file;      // the setting file, or empty: none chosen yet
    QStringList ports; // --port, as given (COM1, /dev/ttyUSB0, ...)
    bool all = false;
    std::optional<QString> batch;
    std::optional<QString> record; // --record TARGET, not read yet

    // Parses the program's arguments (argv[0] first). False with why for a mistake. answers:
    // --help, --help-all or --version was given, for answer().
    static bool parse(const QStringList &arguments, StationOptions *options, QString *why,
                      bool *answers = nullptr);
    // Prints the help or the version the arguments ask for, as Qt's parser prints them, and
    // ends the program.
    [[noreturn]] static void answer(const QCoreApplication &app);
};
