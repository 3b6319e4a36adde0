#pragma once

// Parses the command line and runs the subcommand; gives the exit status.
int runCli(int argc, char *argv[]);

#include <QString>

// A usage error on standard error, pointing to the subcommand's help; gives the exit status 2.
int usageError(const QString &line, const QString &subcommand);
