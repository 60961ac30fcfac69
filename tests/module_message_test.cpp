// SPDX-License-Identifier: MIT
// The line that a failed call prints, met as a host meets it: the module
// loaded by a host program of its own (tests/hosts/failed_call_host.cpp),
// run as a process with its standard output a pipe whose reader has gone, a
// pipe that is read, or a file; the host buffering that output by line or
// fully, forking after the call, or ending without flushing anything.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>
#if !defined(_WIN32)
#include <cstring>
#endif

#include "host_checks.hpp"
#include "module_host.hpp"
#include "program_run.hpp"
#include "scratch_directory.hpp"

namespace {

using sao_process::output_target;

// The line as the host's standard output carries it: in text mode, which
// on Windows ends a line with CR LF.
#if defined(_WIN32)
constexpr char error_line[] = "SAO open Error\r\n";
#else
constexpr char error_line[] = "SAO open Error\n";
#endif

// What the host says on standard error after a call that returned 0 and
// left its signals as they were (on Windows, the first line alone).
std::string host_report(bool sigpipe_pending) {
#if defined(_WIN32)
    static_cast<void>(sigpipe_pending);
    return "returned 0\n";
#else
    return std::string("returned 0\nsignal mask unchanged\npending signals unchanged\n") +
           "SIGPIPE pending " + (sigpipe_pending ? "yes" : "no") + "\n";
#endif
}

struct host_case {
    const char *name;
    std::vector<std::string> host_options; // the buffering first, see the host
    output_target output;
    // What the case needs that only POSIX has; nullptr when nothing.
    const char *posix_only;
    // What reaches standard output's reader (nothing when it has none).
    std::string output_read;
    std::string report;
};

// What each case needs that Windows does not have.
constexpr char sigpipe[] = "SIGPIPE";
constexpr char wide_sigpipe[] = "SIGPIPE and glibc's wide streams";
constexpr char forking[] = "fork";
constexpr char wide_fork[] = "fork and glibc's wide streams";

const std::string lived = host_report(false);
const std::string kept_pending = host_report(true);
const std::string both_lived = host_report(false) + "child exited 0\n";

constexpr output_target closed_pipe = output_target::closed_pipe;
constexpr output_target read_pipe = output_target::pipe;
constexpr output_target file = output_target::file;

const host_case host_cases[] = {
    // The write fails with EPIPE, and SIGPIPE would end the host.
    {"ClosedPipeLineBuffered", {"line"}, closed_pipe, sigpipe, "", lived},
    {"ClosedPipeFullyBuffered", {"full"}, closed_pipe, sigpipe, "", lived},
    {"ClosedPipeWide", {"line", "wide"}, closed_pipe, wide_sigpipe, "", lived},
    // A host that blocks SIGPIPE finds none pending that it did not raise,
    // and one that it had raised still there.
    {"SigpipeBlocked", {"line", "sigpipe-blocked"}, closed_pipe, sigpipe, "", lived},
    {"SigpipeAlreadyPending", {"line", "sigpipe-pending"}, closed_pipe, sigpipe, "", kept_pending},
    // A line left in the host's buffer would go out once from each process.
    {"ForkedFullyBuffered", {"full", "fork"}, read_pipe, forking, error_line, both_lived},
    {"ForkedWide", {"full", "wide", "fork"}, read_pipe, wide_fork, error_line, both_lived},
    // A line left in the host's buffer would never go out.
    {"TerminatedWritingToAFile", {"full", "terminate"}, file, nullptr, error_line, lived},
    {"TerminatedWritingToAPipe", {"full", "terminate"}, read_pipe, nullptr, error_line, lived},
};

// Named in the test's name and its messages, not dumped as bytes.
void PrintTo(const host_case &host, std::ostream *out) {
    *out << host.name;
}

class FailedCallHost : public ::testing::TestWithParam<host_case> {
protected:
    sao_scratch::scratch_directory scratch;
};

TEST_P(FailedCallHost, TheLineIsOutWhenTheCallReturnsAndTheHostLivesOn) {
    const host_case &host = GetParam();
#if defined(_WIN32)
    if (host.posix_only != nullptr) {
        GTEST_SKIP() << "needs " << host.posix_only << ", which Windows does not have";
    }
#endif
    std::vector<std::string> arguments{sao_test::built_module_path(),
                                       scratch.prefix() + "missing/"};
    arguments.insert(arguments.end(), host.host_options.begin(), host.host_options.end());
    std::string program = FAILED_CALL_HOST_PATH;
#if defined(STARS_SAO_PROGRAM_EMULATOR)
    // A cross build's host runs under the same emulator as this program,
    // with the emulator's own arguments first.
    const std::vector<std::string> emulator{STARS_SAO_PROGRAM_EMULATOR};
    arguments.insert(arguments.begin(), program);
    arguments.insert(arguments.begin(), emulator.begin() + 1, emulator.end());
    program = emulator.front();
#endif
    sao_process::run_settings settings;
    settings.output = host.output;

    sao_process::program_result result = sao_process::run_program(program, arguments, settings);

#if !defined(_WIN32)
    EXPECT_EQ(result.signal, 0) << "the host was killed by " << strsignal(result.signal);
#endif
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, host.report);
    EXPECT_EQ(result.out, host.output_read);
}

std::string case_name(const ::testing::TestParamInfo<host_case> &host) {
    return host.param.name;
}

INSTANTIATE_TEST_SUITE_P(Hosts, FailedCallHost, ::testing::ValuesIn(host_cases), case_name);

} // namespace
