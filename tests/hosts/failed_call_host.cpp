// SPDX-License-Identifier: MIT
// A host of the module whose call fails, as the module tests start it: it
// sets up its standard output as its arguments say, loads the module, calls
// it on a directory without a catalogue, and says on standard error what it
// finds afterwards.  Its exit status is 0 when it got that far; a host that
// the call killed says nothing and has no exit status.
//   failed_call_host MODULE DIRECTORY line|full [wide] [sigpipe-blocked]
//                    [sigpipe-pending] [fork] [terminate]
//     line, full       standard output line-buffered or fully buffered (setvbuf)
//     wide             standard output made wide-oriented before the call (POSIX)
//     sigpipe-blocked  SIGPIPE blocked in the calling thread (POSIX)
//     sigpipe-pending  SIGPIPE blocked and already pending before the call (POSIX)
//     fork             a child forked after the call; both end with exit() (POSIX)
//     terminate        the process ended right after the call without a flush
//                      of its streams: TerminateProcess(GetCurrentProcess(), 0)
//                      on Windows, _exit(0) on POSIX
// Standard error (binary mode on Windows), one line each:
//   returned N
//   signal mask unchanged|changed          (POSIX)
//   pending signals unchanged|changed      (POSIX)
//   SIGPIPE pending yes|no                 (POSIX)
//   child exited N | child killed by signal N   (with fork)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#if defined(_WIN32)
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "stars_module.hpp"

namespace {

struct host_options {
    const char *module = nullptr;
    const char *directory = nullptr;
    int buffering = _IOFBF;
    bool wide = false;
    bool sigpipe_blocked = false;
    bool sigpipe_pending = false;
    bool fork_after = false;
    bool terminate = false;
};

bool parse(int argc, char **argv, host_options &options) {
    if (argc < 4) {
        return false;
    }
    options.module = argv[1];
    options.directory = argv[2];
    if (std::strcmp(argv[3], "line") == 0) {
        options.buffering = _IOLBF;
    } else if (std::strcmp(argv[3], "full") != 0) {
        return false;
    }
    for (int i = 4; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "wide") {
            options.wide = true;
        } else if (option == "sigpipe-blocked") {
            options.sigpipe_blocked = true;
        } else if (option == "sigpipe-pending") {
            options.sigpipe_blocked = true;
            options.sigpipe_pending = true;
        } else if (option == "fork") {
            options.fork_after = true;
        } else if (option == "terminate") {
            options.terminate = true;
        } else {
            return false;
        }
    }
#if defined(_WIN32)
    return !options.wide && !options.sigpipe_blocked && !options.fork_after;
#else
    return true;
#endif
}

#if !defined(_WIN32)
bool same_signals(const sigset_t &a, const sigset_t &b) {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&a, signal) != sigismember(&b, signal)) {
            return false;
        }
    }
    return true;
}

// The signals blocked in this thread and those pending for it.
struct signal_state {
    sigset_t mask;
    sigset_t pending;
};

signal_state current_signals() {
    signal_state state;
    sigemptyset(&state.mask);
    sigemptyset(&state.pending);
    sigprocmask(SIG_BLOCK, nullptr, &state.mask);
    sigpending(&state.pending);
    return state;
}
#endif

} // namespace

int main(int argc, char **argv) {
    host_options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: failed_call_host MODULE DIRECTORY line|full [wide] "
                             "[sigpipe-blocked] [sigpipe-pending] [fork] [terminate]\n");
        return 2;
    }
#if defined(_WIN32)
    // The report's lines as they are; standard output keeps the text mode
    // that a host's has.
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    // Before anything is written to it, as setvbuf must be.
    if (std::setvbuf(stdout, nullptr, options.buffering, BUFSIZ) != 0) {
        std::fprintf(stderr, "setvbuf failed\n");
        return 2;
    }
#if !defined(_WIN32)
    // SIGPIPE as a host that has never touched it has it, whatever the
    // process that started this one left behind (exec keeps an ignored
    // signal ignored, and the mask).
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    sigprocmask(options.sigpipe_blocked ? SIG_BLOCK : SIG_UNBLOCK, &sigpipe, nullptr);
    if (options.sigpipe_pending) {
        std::raise(SIGPIPE);
    }
    if (options.wide && std::fwide(stdout, 1) <= 0) {
        std::fprintf(stderr, "standard output did not become wide\n");
        return 2;
    }
#endif

    sao_host::stars_module module;
    std::string error;
    if (!module.load(options.module, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    orvane_stars_table table{};
#if defined(_WIN32)
    std::int32_t result = module.entry_point()(&table, options.directory);
    std::fprintf(stderr, "returned %d\n", static_cast<int>(result));
    if (options.terminate) {
        TerminateProcess(GetCurrentProcess(), 0);
    }
    return 0;
#else
    const signal_state before = current_signals();
    std::int32_t result = module.entry_point()(&table, options.directory);
    const signal_state after = current_signals();
    std::fprintf(stderr, "returned %d\n", static_cast<int>(result));
    std::fprintf(stderr, "signal mask %s\n",
                 same_signals(before.mask, after.mask) ? "unchanged" : "changed");
    std::fprintf(stderr, "pending signals %s\n",
                 same_signals(before.pending, after.pending) ? "unchanged" : "changed");
    std::fprintf(stderr, "SIGPIPE pending %s\n",
                 sigismember(&after.pending, SIGPIPE) == 1 ? "yes" : "no");
    if (options.terminate) {
        _exit(0);
    }
    if (!options.fork_after) {
        return 0;
    }
    // Both processes end through exit(), which flushes standard output:
    // anything still in its buffer would go out twice.
    pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "fork failed\n");
        return 2;
    }
    if (child == 0) {
        return 0;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        std::fprintf(stderr, "waitpid failed\n");
        return 2;
    }
    if (WIFEXITED(status)) {
        std::fprintf(stderr, "child exited %d\n", WEXITSTATUS(status));
    } else {
        std::fprintf(stderr, "child killed by signal %d\n", WTERMSIG(status));
    }
    return 0;
#endif
}
