// SPDX-License-Identifier: MIT
// The failure line's writer on its own, in a child process whose standard
// output is set up for each case: errno afterwards is the caller's, whatever
// the write and the flush did to it.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ostream>
#include <string>
#include <unistd.h>

#include "host_checks.hpp"
#include "platform/message_line.hpp"

namespace {

struct errno_case {
    const char *name;
    // Points standard output somewhere; false when it cannot.
    bool (*set_up_output)();
};

// A pipe whose reader has gone: the write fails with EPIPE.
bool closed_pipe() {
    int ends[2];
    if (pipe(ends) != 0) {
        return false;
    }
    close(ends[0]);
    bool redirected = dup2(ends[1], STDOUT_FILENO) == STDOUT_FILENO;
    close(ends[1]);
    return redirected;
}

// A device that is always full: the write fails with ENOSPC, no signal.
bool full_device() {
    return std::freopen("/dev/full", "w", stdout) != nullptr;
}

const errno_case errno_cases[] = {
    {"ClosedPipe", closed_pipe},
    {"FullDevice", full_device},
};

void PrintTo(const errno_case &output, std::ostream *out) {
    *out << output.name;
}

class MessageLineErrno : public ::testing::TestWithParam<errno_case> {};

TEST_P(MessageLineErrno, IsTheCallersAfterTheLine) {
    const errno_case &output = GetParam();
    std::string after = sao_test::run_in_child([&] {
        std::signal(SIGPIPE, SIG_DFL);
        if (!output.set_up_output()) {
            return std::string("standard output could not be set up");
        }
        errno = EDOM;
        stars_sao::report(stars_sao::open_error);
        return std::to_string(errno);
    });
    EXPECT_EQ(after, std::to_string(EDOM));
}

std::string case_name(const ::testing::TestParamInfo<errno_case> &output) {
    return output.param.name;
}

INSTANTIATE_TEST_SUITE_P(Outputs, MessageLineErrno, ::testing::ValuesIn(errno_cases), case_name);

} // namespace
