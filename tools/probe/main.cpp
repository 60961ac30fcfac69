// SPDX-License-Identifier: MIT
// stars-probe: installs, shows, checks and charts what a stars module makes
// of a catalogue.  It is a host like any other: it loads the module by its
// path, calls orvane_stars_table_read on a header of its own and frees the
// table.  README.md says where each command, option and check lives.

#include "command_line/arguments.hpp"
#include "command_line/exit_status.hpp"
#include "command_line/program.hpp"
#include "commands/command_list.hpp"
#include "platform/system.hpp"

int main(int argc, char **argv) {
    stars_probe::fail_writes_to_a_closed_output();
    stars_probe::use_binary_standard_streams();
    stars_probe::watch_for_foreign_exits();
    stars_probe::end_program(stars_probe::run_program(
        stars_probe::all_commands(), stars_probe::command_line_arguments(argc, argv)));
}
