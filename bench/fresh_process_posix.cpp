// SPDX-License-Identifier: MIT
#include "first_call.hpp"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs this program again with the given arguments, collects its standard output through a pipe
// and succeeds only when the child exits with status 0.
extern char **environ;

namespace sao_bench {

bool output_of_this_program(const std::vector<std::string> &arguments, std::string &output) {
    static constexpr char self[] = "/proc/self/exe";
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    std::vector<char *> argv;
    std::string program = self;
    argv.push_back(program.data());
    // argv needs writable strings. The copies are complete before their addresses are taken and
    // outlive the spawn.
    std::vector<std::string> copies = arguments;
    for (std::string &argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this end open, the read loop would never see the end of the output.
    // After a failed spawn it leaves no writer, so the loop ends at once.
    close(pipe_ends[1]);
    output.clear();
    char buffer[256];
    for (;;) {
        ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipe_ends[0]);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    // Waiting comes after the pipe is drained: a child blocked on a full pipe would never exit.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace sao_bench
