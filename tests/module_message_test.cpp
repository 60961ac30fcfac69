// SPDX-License-Identifier: MIT
// The line that a failed call prints, met as a host meets it: the module
// loaded by a host program of its own (tests/hosts/failed_call_host.cpp),
// run as a process with its standard output a pipe whose reader has gone, a
// pipe that is read, a full pipe that does not block, or a file; the host
// buffering that output by line or fully, forking after the call, or ending
// without flushing anything; with SIGPIPE pending for the process or for
// the thread before the call; with text of its own still in stdout's
// buffer; and on Windows with stdout's descriptor in a wide mode.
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
    // The buffering first, see the host.  "to-file" is given the path of a
    // file in the test's scratch directory.
    std::vector<std::string> host_options;
    output_target output;
    // What the case needs that only POSIX has; nullptr when nothing.
    const char *posix_only;
    // What reaches standard output's reader (nothing when it has none).
    std::string output_read;
    std::string report;
    // What the case needs that only Windows has; nullptr when nothing.
    const char *windows_only = nullptr;
};

// What each case needs that Windows does not have.
constexpr char sigpipe[] = "SIGPIPE";
constexpr char wide_sigpipe[] = "SIGPIPE and glibc's wide streams";
constexpr char forking[] = "fork";
constexpr char wide_fork[] = "fork and glibc's wide streams";
constexpr char nonblocking_pipe[] = "a pipe that does not block";
constexpr char wide_stream[] = "glibc's wide streams";

const std::string lived = host_report(false);
const std::string kept_pending = host_report(true);
const std::string both_lived = host_report(false) + "child exited 0\n";

constexpr output_target closed_pipe = output_target::closed_pipe;
constexpr output_target read_pipe = output_target::pipe;
constexpr output_target file = output_target::file;

// Named in the test's name and its messages, not dumped as bytes.
void PrintTo(const host_case &host, std::ostream *out) {
    *out << host.name;
}

std::string case_name(const ::testing::TestParamInfo<host_case> &host) {
    return host.param.name;
}

class HostProcess : public ::testing::TestWithParam<host_case> {
protected:
    // Runs the host as the case says and holds it to what the case expects.
    void run_host() {
        const host_case &host = GetParam();
#if defined(_WIN32)
        if (host.posix_only != nullptr) {
            GTEST_SKIP() << "needs " << host.posix_only << ", which Windows does not have";
        }
#else
        if (host.windows_only != nullptr) {
            GTEST_SKIP() << "needs " << host.windows_only << ", which only Windows has";
        }
#endif
        std::vector<std::string> arguments{sao_test::built_module_path(),
                                           scratch.prefix() + "missing/"};
        for (const std::string &option : host.host_options) {
            arguments.push_back(option == "to-file" ? "to-file=" + scratch.prefix() + "carried"
                                                    : option);
        }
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

    sao_scratch::scratch_directory scratch;
};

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

class FailedCallHost : public HostProcess {};

TEST_P(FailedCallHost, TheLineIsOutWhenTheCallReturnsAndTheHostLivesOn) {
    run_host();
}

INSTANTIATE_TEST_SUITE_P(Hosts, FailedCallHost, ::testing::ValuesIn(host_cases), case_name);

// The SIGPIPEs that the host had pending before the call, for the process
// (kill, sigqueue) or for the calling thread (raise, pthread_sigqueue), are
// the ones it has after it: each delivered once, where it was sent, with
// what it carried; the one that the line's write raised on a closed pipe is
// gone, and none is taken away where the write raised none.
std::string delivered(const std::vector<std::string> &deliveries) {
    std::string lines;
    for (const std::string &delivery : deliveries) {
        lines += "SIGPIPE delivered to " + delivery + "\n";
    }
    return kept_pending + (deliveries.empty() ? "SIGPIPE delivered: none\n" : lines);
}
const std::string for_the_process = "another thread: sent";
const std::string queued_for_the_process = "another thread: queued 31";
const std::string for_the_thread = "the calling thread: sent";
const std::string queued_for_the_thread = "the calling thread: queued 32";

const host_case pending_cases[] = {
    {"NoneBeforeAClosedPipe",
     {"line", "sigpipe-blocked", "deliveries"},
     closed_pipe,
     sigpipe,
     "",
     lived + "SIGPIPE delivered: none\n"},
    {"ForTheProcessBeforeAClosedPipe",
     {"line", "pending=process", "deliveries"},
     closed_pipe,
     sigpipe,
     "",
     delivered({for_the_process})},
    {"QueuedForTheProcessBeforeAClosedPipe",
     {"line", "pending=process-queued", "deliveries"},
     closed_pipe,
     sigpipe,
     "",
     delivered({queued_for_the_process})},
    {"ForTheThreadBeforeAClosedPipe",
     {"line", "pending=thread", "deliveries"},
     closed_pipe,
     sigpipe,
     "",
     delivered({for_the_thread})},
    {"QueuedForTheThreadBeforeAClosedPipe",
     {"line", "pending=thread-queued", "deliveries"},
     closed_pipe,
     sigpipe,
     "",
     delivered({queued_for_the_thread})},
    {"ForBothBeforeAClosedPipe",
     {"line", "pending=process-queued", "pending=thread-queued", "deliveries"},
     closed_pipe,
     sigpipe,
     "",
     delivered({queued_for_the_process, queued_for_the_thread})},
    {"WideForTheProcessBeforeAClosedPipe",
     {"line", "wide", "pending=process-queued", "deliveries"},
     closed_pipe,
     wide_sigpipe,
     "",
     delivered({queued_for_the_process})},
    {"ForTheProcessBeforeAReadPipe",
     {"line", "pending=process-queued", "deliveries"},
     read_pipe,
     sigpipe,
     error_line,
     delivered({queued_for_the_process})},
    {"ForTheThreadBeforeAReadPipe",
     {"line", "pending=thread-queued", "deliveries"},
     read_pipe,
     sigpipe,
     error_line,
     delivered({queued_for_the_thread})},
};

class HostSignals : public HostProcess {};

TEST_P(HostSignals, ThePendingSigpipesAreExactlyTheHostsOwn) {
    run_host();
}

INSTANTIATE_TEST_SUITE_P(Pending, HostSignals, ::testing::ValuesIn(pending_cases), case_name);

// The host's own text, still in stdout's buffer when the call is made, goes
// out before the line and is never thrown away with it: where stdout cannot
// take anything at once (a full pipe that does not block) both stay in the
// buffer and go out with the host's next flush; where the write fails for
// good (a closed pipe) the host's text stays for the host to do with as it
// will, and the line is dropped.  Stdout's error and end-of-file indicators
// are as the host left them, set or clear.
const std::string indicators_clear = "stdout indicators: error clear, end-of-file clear\n";
const std::string error_set = "stdout indicators: error set, end-of-file clear\n";
const std::string drained = lived + indicators_clear + "pipe at once: \n" +
                            "pipe after the host's flush: host text;SAO open Error\\n\n";
const std::string text_kept = lived + indicators_clear + "stdout then carried: host text;\n";

const host_case stdout_cases[] = {
    {"TheHostsTextThenTheLine",
     {"full", "text", "indicators"},
     read_pipe,
     nullptr,
     std::string("host text;") + error_line,
     lived + indicators_clear},
    {"AFullPipeFullyBuffered",
     {"full", "text", "indicators", "full-pipe"},
     file,
     nonblocking_pipe,
     "",
     drained},
    {"AFullPipeLineBuffered",
     {"line", "text", "indicators", "full-pipe"},
     file,
     nonblocking_pipe,
     "",
     drained},
    {"AFullPipeWide",
     {"full", "wide", "text", "indicators", "full-pipe"},
     file,
     wide_stream,
     "",
     drained},
    {"AClosedPipe", {"full", "text", "indicators", "to-file"}, closed_pipe, nullptr, "", text_kept},
    {"AClosedPipeLineBuffered",
     {"line", "text", "indicators", "to-file"},
     closed_pipe,
     nullptr,
     "",
     text_kept},
    {"AClosedPipeWide",
     {"full", "wide", "text", "indicators", "to-file"},
     closed_pipe,
     wide_sigpipe,
     "",
     text_kept},
    {"ErrorIndicatorAlreadySet",
     {"line", "stdout-error", "indicators"},
     read_pipe,
     nullptr,
     error_line,
     lived + error_set},
    {"ErrorIndicatorAlreadySetOnAClosedPipe",
     {"line", "stdout-error", "indicators"},
     closed_pipe,
     nullptr,
     "",
     lived + error_set},
};

class HostStdout : public HostProcess {};

TEST_P(HostStdout, TheHostsBytesAndIndicatorsAreKept) {
    run_host();
}

INSTANTIATE_TEST_SUITE_P(Buffered, HostStdout, ::testing::ValuesIn(stdout_cases), case_name);

// On Windows the host may set stdout's descriptor to a wide mode, in which
// the C runtime takes wide characters alone: the line comes in that mode,
// after the host's own wide text, as UTF-16 (_O_U16TEXT, _O_WTEXT) or
// UTF-8 (_O_U8TEXT), and the mode is the one the host set: the host's text
// comes in it too, though the C runtime writes the buffer only after the
// call.  In binary mode the line's line feed stays bare.
std::string utf16(const std::string &text) {
    std::string bytes;
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}
constexpr char windows_modes[] = "the C runtime's descriptor modes";
const std::string host_and_line_crlf = "host text;SAO open Error\r\n";

const host_case mode_cases[] = {
    {"U16Text",
     {"full", "mode=u16text", "text"},
     file,
     nullptr,
     utf16(host_and_line_crlf),
     lived,
     windows_modes},
    {"WText",
     {"full", "mode=wtext", "text"},
     file,
     nullptr,
     utf16(host_and_line_crlf),
     lived,
     windows_modes},
    {"U8Text",
     {"full", "mode=u8text", "text"},
     file,
     nullptr,
     host_and_line_crlf,
     lived,
     windows_modes},
    {"U16TextLineBuffered",
     {"line", "mode=u16text", "text"},
     file,
     nullptr,
     utf16(host_and_line_crlf),
     lived,
     windows_modes},
    {"Binary",
     {"full", "mode=binary", "text"},
     file,
     nullptr,
     "host text;SAO open Error\n",
     lived,
     windows_modes},
};

class HostStdoutMode : public HostProcess {};

TEST_P(HostStdoutMode, TheLineComesInTheDescriptorsMode) {
    run_host();
}

INSTANTIATE_TEST_SUITE_P(Modes, HostStdoutMode, ::testing::ValuesIn(mode_cases), case_name);

} // namespace
