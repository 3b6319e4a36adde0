#pragma once

// Parses the command line and runs the subcommand; gives the exit status.
int runCli(int argc, char *argv[]);
