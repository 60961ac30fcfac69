// SPDX-License-Identifier: MIT
#include "program_run.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace sao_test {
namespace {

std::string read_all(std::FILE *file) {
    std::string text;
    // Parent and child share one file offset, left after the last byte written.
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
    // The close-on-exec flag drops the originals at exec; the copies dup2 makes on 0, 1 and 2 do
    // not inherit it and stay open.
    int input_descriptor = ::open(input, O_RDONLY | O_CLOEXEC);
    // Every write to /dev/full fails with ENOSPC. The -1 marks it as not opened.
    int full_descriptor = settings.output_fails ? ::open("/dev/full", O_WRONLY | O_CLOEXEC) : -1;
    if (input_descriptor < 0 || (settings.output_fails && full_descriptor < 0)) {
        throw std::runtime_error("cannot open the program's standard input or /dev/full");
    }
    // Built before the fork because allocating memory is not async-signal-safe.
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
    // When exec fails, the child ends with 127, so a missing program shows as that exit status and
    // not as an exception.
    if (child == 0) {
        // Only async-signal-safe calls from here to exec.
        ::dup2(input_descriptor, STDIN_FILENO);
        ::dup2(settings.output_fails ? full_descriptor : fileno(out), STDOUT_FILENO);
        ::dup2(fileno(err), STDERR_FILENO);
        // Zero leaves the limit as inherited. Setting soft and hard alike keeps an unprivileged
        // program from raising it. The limit also covers the temporary files behind its output;
        // passing it raises SIGXFSZ, which by default kills the program and gives -1.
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
    int status = 0;
    // A signal handled in the parent can interrupt the wait; giving up then would leave status at
    // 0, which reads as success.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    program_result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_all(out),
                          read_all(err)};
    std::fclose(out);
    std::fclose(err);
    return result;
}

} // namespace sao_test
