/*
 * Points descriptor 1 at a temporary file around a call, then restores it and returns what was
 * written.
 */
#include "stdout_capture.hpp"

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace sao_test {

std::string capture_stdout(const std::function<void()> &call) {
    // Sends earlier buffered text to the real output, not the sink.
    std::fflush(stdout);
    std::FILE *sink = std::tmpfile();
    int saved = dup(STDOUT_FILENO);
    if (sink == nullptr || saved < 0 || dup2(fileno(sink), STDOUT_FILENO) < 0) {
        throw std::runtime_error("cannot redirect standard output");
    }
    call();
    // Must precede the restoring dup2, or buffered text would miss the sink.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::string written;
    std::rewind(sink);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, sink)) > 0;) {
        written.append(buffer, n);
    }
    std::fclose(sink);
    return written;
}

} // namespace sao_test
