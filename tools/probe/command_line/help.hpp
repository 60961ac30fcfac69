// SPDX-License-Identifier: MIT
// The program's help and each command's, made from the commands' entries.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "command_line/command.hpp"

namespace stars_probe {

// The commands in the order the help lists them.
using command_list = std::span<const command *const>;

// What the program is, the opening of its help and of its manual page.
inline constexpr std::string_view program_description =
    "Installs the SAO catalogue file for a stars module, and shows what the module\n"
    "makes of it.\n";

// The help command's line in the program's help.
inline constexpr std::string_view help_purpose =
    "this help, or with a COMMAND, that command's help";

// `text` wrapped at word breaks to lines of at most `width` columns, its
// first line starting at column `indent`, every line after it indented by
// as many spaces.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width);

// A command's help after its usage line: its own text, and the --module
// line that every command loading the module shares.
std::string command_details(const command &c);

// The program's help: usage, what it is, the commands, the exit statuses.
void print_program_help(std::FILE *to, command_list commands);

// A command's help on standard output, and the end of the program.
[[noreturn]] void show_command_help_and_end(const command &c);

} // namespace stars_probe
