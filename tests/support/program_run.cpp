// SPDX-License-Identifier: MIT
#include "program_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

// POSIX leaves this declaration to the program; passing it on gives the child this process's
// environment.
extern char **environ;

namespace sao_test {
namespace {

std::string read_all(std::FILE *file) {
    std::string text;
    // The child wrote through a duplicate that shares this file's offset, which is now at the end;
    // without rewinding, nothing would be read.
    std::rewind(file);
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, n);
    }
    return text;
}

} // namespace

program_result run_program(const std::string &program, const std::vector<std::string> &arguments) {
    // Files, not pipes: the program may write more than a pipe holds to both.
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    if (out == nullptr || err == nullptr) {
        throw std::runtime_error("no temporary files");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(out), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(err), STDERR_FILENO);
    std::vector<char *> argv;
    // The pointers borrow from program and arguments, which must stay unchanged until the spawn.
    // The casts only satisfy the signature.
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawn does not search PATH, so program must be a path. It returns the error number
    // itself.
    int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot run " + program);
    }
    // Waiting first means both files are complete when read. A program killed by a signal yields
    // -1.
    int status = 0;
    waitpid(child, &status, 0);
    program_result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_all(out),
                          read_all(err)};
    std::fclose(out);
    std::fclose(err);
    return result;
}

} // namespace sao_test
