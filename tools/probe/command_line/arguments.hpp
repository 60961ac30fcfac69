// SPDX-License-Identifier: MIT
// The program's arguments, as the user meant them.
#pragma once

#include <string>
#include <vector>

namespace stars_probe {

// The arguments after the program's name.  On Linux, argv as it is.  On
// Windows, the command line read as the C runtime reads it, but for one
// case: a backslash before a closing quote that ends an argument
// ("C:\Sky Two\", as cmd and Explorer's "copy as path" give a folder) is the
// folder's trailing backslash, not a quote inside the argument; the C
// runtime would give C:\Sky Two" and take the rest of the line with it.
std::vector<std::string> command_line_arguments(int argc, char **argv);

// The Windows reading of `line`, the whole command line, program name
// first (which is left out of the result).  Built on every platform, so
// that every build compiles it.
std::vector<std::string> windows_arguments(const std::string &line);

} // namespace stars_probe
