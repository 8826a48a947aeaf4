#pragma once

#include "program_options.h"

namespace contestant {

// Contest mode: explores the maze to a centre cell (and, for further runs, back to the start
// cell and again to the centre). Returns the exit code; reports on standard output and error.
int run_contest(const Options& options);

}  // namespace contestant
