// SPDX-License-Identifier: MIT
// Runs a program as a user runs it (its arguments, its standard input, its
// standard output a file, a pipe or a closed pipe) and tells what it
// printed and how it ended: the tests' programs and hosts, and the
// benchmark's fresh processes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sao_process {

struct program_result {
    int exit_status; // -1 when the program did not exit normally
    std::string out;
    std::string err;
    int signal = 0; // POSIX: the signal that ended the program, 0 when it exited
};

// Where the program's standard output goes.
enum class output_target {
    file,        // a file, read into program_result::out after the program ends
    pipe,        // a pipe, read to its end (every writer gone) into program_result::out
    closed_pipe, // a pipe whose reading end is closed before the program starts
};

// How the program's process is set up besides its arguments.
struct run_settings {
    // A file that the program reads as its standard input; empty: none
    // (the null device).
    std::string standard_input;
    // Standard output a device where every write fails: /dev/full on
    // Linux, a pipe whose reading end is closed on Windows.
    bool output_fails = false;
    // Where standard output goes when it is not made to fail.
    output_target output = output_target::file;
    // The largest file the program may write, in bytes (RLIMIT_FSIZE, the
    // shell's ulimit -f); 0 for no limit.  POSIX only.
    std::uint64_t file_size_limit = 0;
    // Windows only: the arguments are UTF-8, passed to the program as the
    // characters they spell (CreateProcessW) rather than in this process's
    // code page.
    bool utf8_arguments = false;
    // Windows only: the arguments joined by spaces as they are, with no
    // quoting added, as a user types them into cmd.
    bool typed_command_line = false;
};

// Throws std::runtime_error where the program cannot be started (or its
// output cannot be captured); a program that starts and fails gives its
// exit status.
program_result run_program(const std::string &program, const std::vector<std::string> &arguments,
                           const run_settings &settings = {});

// A path that starts the running program again: /proc/self/exe on Linux,
// the module file name of the process on Windows.
std::string this_program_path();

} // namespace sao_process
