// SPDX-License-Identifier: MIT
// stars-probe's commands: what each one does with the options the command
// line gave it, and how they end.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "module_table.hpp"

namespace stars_probe {

// Exit statuses, as the help and the manual page list them.
inline constexpr int exit_clean = 0;    // done; for check, a clean file
inline constexpr int exit_findings = 1; // check found something to fix; dump
                                        // was asked for a star not there
inline constexpr int exit_trouble = 2;  // a failure: a file, the module, the output
inline constexpr int exit_usage = 64;   // a command line that cannot be run as
                                        // given (sysexits.h's EX_USAGE)

// Prints "stars-probe: MESSAGE" on standard error and ends the program with
// exit_trouble.
[[noreturn]] void fail(const std::string &message);

// The same for a command line that cannot be run as given: an unknown
// command or option, a missing or extra place, an option's value that is
// not valid.  Ends the program with exit_usage.
[[noreturn]] void usage_error(const std::string &message);

// Every run that writes ends here: standard output flushed and checked.
// Returns `status`, or exit_trouble after a one-line message on standard
// error when the output could not be written (a full disk, a closed pipe).
int finished_output(int status = exit_clean);

// What the command line gave; each command reads the fields of its options.
struct command_options {
    std::string source; // install's SOURCE: a file, or "-" for standard input
    std::string directory;
    std::string module = default_module_path();
    std::string format = "csv";
    std::vector<long> sao_numbers;
    std::size_t max_listed = 20;
    std::string output;
    std::optional<double> limit; // chart's --limit; none: the chart's own
    std::size_t count = 258'997;
    std::uint64_t seed = 1;
    bool force = false;
};

// The commands; each returns the program's exit status.
int summary(const command_options &o);
int dump(const command_options &o);
int check(const command_options &o);
int chart(const command_options &o);
int sample(const command_options &o);
int install(const command_options &o);

// The most records a sample holds: the catalogue number has six columns.
inline constexpr std::size_t largest_sample = 999'999;

} // namespace stars_probe
