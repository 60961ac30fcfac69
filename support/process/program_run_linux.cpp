// SPDX-License-Identifier: MIT
// Running a program on Linux: fork and execv, its standard input a file or
// /dev/null, its standard output a file, a pipe (pipe2), a closed pipe or
// /dev/full; and /proc/self/exe, the path that starts the running program
// again.
#include "program_run.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace sao_process {
namespace {

std::string read_all(std::FILE *file) {
    std::string text;
    std::rewind(file);
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, n);
    }
    return text;
}

} // namespace

program_result run_program(const std::string &program, const std::vector<std::string> &arguments,
                           const run_settings &settings) {
    // Files, not pipes: the program may write more than a pipe holds to both.
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    if (out == nullptr || err == nullptr) {
        throw std::runtime_error("no temporary files");
    }
    // Opened here: the child only duplicates descriptors before exec.
    const char *input =
        settings.standard_input.empty() ? "/dev/null" : settings.standard_input.c_str();
    int input_descriptor = ::open(input, O_RDONLY | O_CLOEXEC);
    int full_descriptor = settings.output_fails ? ::open("/dev/full", O_WRONLY | O_CLOEXEC) : -1;
    if (input_descriptor < 0 || (settings.output_fails && full_descriptor < 0)) {
        throw std::runtime_error("cannot open the program's standard input or /dev/full");
    }
    // A pipe as standard output: the child gets its writing end.  Its
    // reading end is read here until every writer has gone, or, for a pipe
    // that nobody reads, closed before the child starts.
    const bool piped = !settings.output_fails && settings.output != output_target::file;
    int output_pipe[2] = {-1, -1};
    if (piped) {
        if (::pipe2(output_pipe, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot create a pipe for the program's standard output");
        }
        if (settings.output == output_target::closed_pipe) {
            ::close(output_pipe[0]);
            output_pipe[0] = -1;
        }
    }
    int output_descriptor = settings.output_fails ? full_descriptor
                            : piped               ? output_pipe[1]
                                                  : fileno(out);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments) {
        argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("cannot run " + program);
    }
    if (child == 0) {
        // Only async-signal-safe calls from here to exec.
        ::dup2(input_descriptor, STDIN_FILENO);
        ::dup2(output_descriptor, STDOUT_FILENO);
        ::dup2(fileno(err), STDERR_FILENO);
        if (settings.file_size_limit != 0) {
            rlimit limit{static_cast<rlim_t>(settings.file_size_limit),
                         static_cast<rlim_t>(settings.file_size_limit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(input_descriptor);
    if (full_descriptor >= 0) {
        ::close(full_descriptor);
    }
    if (output_pipe[1] >= 0) {
        ::close(output_pipe[1]);
    }
    std::string through_pipe;
    if (output_pipe[0] >= 0) {
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(output_pipe[0], buffer, sizeof buffer);
            if (n > 0) {
                through_pipe.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
        ::close(output_pipe[0]);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    program_result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                          piped ? through_pipe : read_all(out), read_all(err),
                          WIFSIGNALED(status) ? WTERMSIG(status) : 0};
    std::fclose(out);
    std::fclose(err);
    return result;
}

std::string this_program_path() {
    return "/proc/self/exe";
}

} // namespace sao_process
