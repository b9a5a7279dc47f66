#pragma once

#include "app/options.h"

namespace snapfit {

/// Runs the game with these options; returns the process exit status
/// (0 after an orderly quit, 2 for bad options or bad data).
int RunProgram(const Options& options);

/// The program's entry: parses the command line, reports a bad one, runs.
int Main(int argc, char** argv);

} // namespace snapfit
