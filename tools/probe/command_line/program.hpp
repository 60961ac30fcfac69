// SPDX-License-Identifier: MIT
// The program's command line as a whole: the command it names, run with its
// options, or the help, the version or the manual asked for.
#pragma once

#include <string>
#include <vector>

#include "command_line/help.hpp"

namespace stars_probe {

// Runs what `arguments` (those after the program's name) ask for, from
// `commands`, and returns the exit status.  Besides the commands: --help
// and -h, help [COMMAND], --version, and for the build --manual-page
// [DATE] and --manual-markdown, the manual in its two renderings.
int run_program(command_list commands, const std::vector<std::string> &arguments);

} // namespace stars_probe
