// SPDX-License-Identifier: MIT
// How stars-probe ends: its exit statuses, as the help and the manual page
// list them, and the one-line failures that end a run.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace stars_probe {

inline constexpr int exit_clean = 0;    // done; for check, a clean file
inline constexpr int exit_findings = 1; // check found something to fix; dump
                                        // was asked for a star not there
inline constexpr int exit_trouble = 2;  // a failure: a file, the module, the output
inline constexpr int exit_usage = 64;   // a command line that cannot be run as
                                        // given (sysexits.h's EX_USAGE)

// An exit status and what it means, for the program's help and the manual.
struct exit_status {
    int status;
    std::string_view meaning;
};

// Every exit status, in the order the help lists them.
std::span<const exit_status> exit_statuses();

// Prints "stars-probe: MESSAGE" on standard error, its control characters
// escaped (printable_text), and ends the program with exit_trouble.
[[noreturn]] void fail(const std::string &message);

// The same for a command line that cannot be run as given: an unknown
// command or option, a missing or extra place, an option's value that is
// not valid.  Ends the program with exit_usage.
[[noreturn]] void usage_error(const std::string &message);

// The end of every run, the program's own: exits with `status`.
[[noreturn]] void end_program(int status);

// From here on an exit() that is not the program's own (end_program's),
// one that the module or a library it loaded made before the command was
// done, ends the program as a failure: one line and exit_trouble, never
// the status that the module gave.  Called once, first thing.  (A module
// that ends the process otherwise, by _exit or a signal, cannot be stopped
// here: install calls the module in a process of its own.)
void watch_for_foreign_exits();

// Every run that writes ends here: standard output flushed and checked.
// Returns `status`, or exit_trouble after a one-line message on standard
// error when the output could not be written (a full disk, a closed pipe).
int finished_output(int status = exit_clean);

} // namespace stars_probe
