// SPDX-License-Identifier: MIT
// stars-probe's exit statuses and the ends of a run.

#include "command_line/exit_status.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/printable_text.hpp"
#include "platform/system.hpp"

namespace stars_probe {

namespace {

constexpr exit_status statuses[] = {
    {exit_clean, "done; for check, a clean file (notes only)"},
    {exit_findings, "check found something to fix, or dump was asked with --sao for a star that "
                    "the table does not hold"},
    {exit_trouble, "a failure: a file or directory that cannot be read or written, a module that "
                   "cannot be loaded or refuses the catalogue, output that cannot be written"},
    {exit_usage, "a usage error: an unknown command or option, a missing or extra argument, an "
                 "option's value that is not valid"},
};

// The message is one line whatever it names: a path or a name with a line
// feed or an escape sequence in it is shown escaped.
[[noreturn]] void end_with(const std::string &message, int status) {
    std::fflush(stdout);
    std::fprintf(stderr, "stars-probe: %s\n", printable_text(message).c_str());
    end_program(status);
}

bool ended_by_the_program = false;
std::uint64_t watched_process = 0;

// Run by exit(): after the handlers registered later (a partial file's
// removal), before the C library's own.  A process that the program made
// to call the module in (run_separately) ends as its caller is told.
extern "C" void end_not_the_programs() {
    if (ended_by_the_program || process_id() != watched_process) {
        return;
    }
    std::fflush(stdout);
    std::fputs("stars-probe: the module ended the program before the command was done (it called "
               "exit)\n",
               stderr);
    std::_Exit(exit_trouble);
}

} // namespace

void end_program(int status) {
    ended_by_the_program = true;
    std::exit(status);
}

void watch_for_foreign_exits() {
    watched_process = process_id();
    std::atexit(end_not_the_programs);
}

std::span<const exit_status> exit_statuses() {
    return statuses;
}

void fail(const std::string &message) {
    end_with(message, exit_trouble);
}

void usage_error(const std::string &message) {
    end_with(message, exit_usage);
}

int finished_output(int status) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::string reason = errno != 0 ? std::string(": ") + std::strerror(errno) : "";
        std::fprintf(stderr, "stars-probe: cannot write the output%s\n", reason.c_str());
        return exit_trouble;
    }
    return status;
}

} // namespace stars_probe
