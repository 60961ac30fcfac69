// SPDX-License-Identifier: MIT
// The one list of commands.  Each is defined in its own file here, beside
// its code: a new command is its file, its test in tests/probe/, and its
// line in this list.

#include "commands/command_list.hpp"

namespace stars_probe {

extern const command install_command;
extern const command summary_command;
extern const command dump_command;
extern const command check_command;
extern const command chart_command;
extern const command sample_command;

namespace {

constexpr const command *commands[] = {
    &install_command, &summary_command, &dump_command,
    &check_command,   &chart_command,   &sample_command,
};

} // namespace

command_list all_commands() {
    return commands;
}

} // namespace stars_probe
