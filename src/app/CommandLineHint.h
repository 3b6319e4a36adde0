#pragma once

#include <string>

// How to start the command line qk4710 from where this program runs, for the advice given
// when no display can be had: "qk4710 --help" when it is on PATH (installed), else its path
// beside this program ("build/src/cli/qk4710 --help" in a build tree), relative to the current
// folder when it lies below it.
std::string commandLineHint();
