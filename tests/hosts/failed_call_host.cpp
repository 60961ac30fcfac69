// SPDX-License-Identifier: MIT
// A host of the module whose call fails, as the module tests start it: it
// sets up its standard output and its signals as its arguments say, loads
// the module, calls it on a directory without a catalogue, and says on
// standard error what it finds afterwards.  Its exit status is 0 when it
// got that far; a host that the call killed says nothing and has no exit
// status.
//   failed_call_host MODULE DIRECTORY line|full [OPTION]...
//     line, full       standard output line-buffered or fully buffered (setvbuf)
//     wide             standard output made wide-oriented before the call (POSIX)
//     mode=MODE        standard output's descriptor set to _O_U16TEXT, _O_WTEXT,
//                      _O_U8TEXT or _O_BINARY (u16text, wtext, u8text, binary)
//                      before the call (Windows)
//     text             "host text;" written to standard output before the
//                      call and left in its buffer (wprintf where the stream
//                      is wide, printf elsewhere)
//     stdout-error     standard output's error indicator set before the call:
//                      by a read from the write-only stream on POSIX, by a
//                      write to a descriptor open only for reading on Windows
//     indicators       standard output's error and end-of-file indicators
//                      told after the call
//     full-pipe        standard output a non-blocking pipe of the host's own,
//                      filled until it takes no more; after the call the host
//                      empties it, then flushes stdout and reads it again (POSIX)
//     to-file=PATH     after the call, standard output's descriptor pointed at
//                      the new file PATH, stdout flushed and the file read back
//     sigpipe-blocked  SIGPIPE blocked in the calling thread (POSIX)
//     sigpipe-pending  SIGPIPE blocked and already pending for the thread (POSIX)
//     pending=KIND     SIGPIPE blocked and already pending before the call
//                      (POSIX), as KIND sends it: process (kill), process-queued
//                      (sigqueue, value 31), thread (raise), thread-queued
//                      (pthread_sigqueue, value 32); the option may be repeated
//     deliveries       after the call, every pending SIGPIPE delivered: first to
//                      another thread that unblocks it (a signal for the process),
//                      then to the calling thread (one for the thread) (POSIX)
//     fork             a child forked after the call; both end with exit() (POSIX)
//     terminate        the process ended right after the call without a flush
//                      of its streams: TerminateProcess(GetCurrentProcess(), 0)
//                      on Windows, _exit(0) on POSIX
// Standard error (binary mode on Windows), one line each:
//   returned N
//   signal mask unchanged|changed          (POSIX)
//   pending signals unchanged|changed      (POSIX)
//   SIGPIPE pending yes|no                 (POSIX)
//   stdout indicators: error set|clear, end-of-file set|clear   (with indicators)
//   SIGPIPE delivered to another thread: HOW      (with deliveries, one each;
//   SIGPIPE delivered to the calling thread: HOW   "SIGPIPE delivered: none"
//                                                  when there was none)
//   pipe at once: TEXT                     (with full-pipe: what the call wrote
//   pipe after the host's flush: TEXT       past the filling, and what followed)
//   stdout then carried: TEXT              (with to-file)
//   child exited N | child killed by signal N   (with fork)
// HOW is "queued N" for a SIGPIPE queued with the value N, "sent" for any
// other; TEXT has its line ends written as \n and \r.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>
#if defined(_WIN32)
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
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
    int descriptor_mode = 0; // Windows: _setmode's mode; 0 leaves it as it is
    bool text = false;
    bool stdout_error = false;
    bool indicators = false;
    bool full_pipe = false;
    std::string to_file;
    bool sigpipe_blocked = false;
    std::vector<std::string> pending; // how each pending SIGPIPE is sent
    bool deliveries = false;
    bool fork_after = false;
    bool terminate = false;
};

bool starts_with(const std::string &text, const char *prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool parse_mode(const std::string &name, host_options &options) {
#if defined(_WIN32)
    const struct {
        const char *name;
        int mode;
    } modes[] = {
        {"u16text", _O_U16TEXT}, {"wtext", _O_WTEXT}, {"u8text", _O_U8TEXT}, {"binary", _O_BINARY}};
    for (const auto &mode : modes) {
        if (name == mode.name) {
            options.descriptor_mode = mode.mode;
            options.wide = mode.mode != _O_BINARY;
            return true;
        }
    }
#else
    static_cast<void>(name);
    static_cast<void>(options);
#endif
    return false;
}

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
    bool posix_only = false;
    for (int i = 4; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "wide") {
            options.wide = true;
            posix_only = true;
        } else if (starts_with(option, "mode=")) {
            if (!parse_mode(option.substr(5), options)) {
                return false;
            }
        } else if (option == "text") {
            options.text = true;
        } else if (option == "stdout-error") {
            options.stdout_error = true;
        } else if (option == "indicators") {
            options.indicators = true;
        } else if (option == "full-pipe") {
            options.full_pipe = true;
            posix_only = true;
        } else if (starts_with(option, "to-file=")) {
            options.to_file = option.substr(8);

        } else if (option == "sigpipe-blocked") {
            options.sigpipe_blocked = true;
            posix_only = true;
        } else if (option == "sigpipe-pending") {
            options.sigpipe_blocked = true;
            options.pending.push_back("thread");
            posix_only = true;
        } else if (starts_with(option, "pending=")) {
            options.sigpipe_blocked = true;
            options.pending.push_back(option.substr(8));
            posix_only = true;
        } else if (option == "deliveries") {
            options.deliveries = true;
            posix_only = true;
        } else if (option == "fork") {
            options.fork_after = true;
            posix_only = true;
        } else if (option == "terminate") {
            options.terminate = true;
        } else {
            return false;
        }
    }
#if defined(_WIN32)
    return !posix_only;
#else
    static_cast<void>(posix_only);
    return true;
#endif
}

// Line ends and other control bytes written out, so that a text is one line.
std::string escaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned>(c));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

void write_host_text(const host_options &options) {
    if (options.wide) {
        std::wprintf(L"host text;");
    } else {
        std::printf("host text;");
    }
}

// Standard output's error indicator set as a failed write sets it.  glibc
// sets it for a read from a stream open only for writing; msvcrt (Wine's
// among them) for a write that its descriptor refuses.
bool set_stdout_error() {
#if defined(_WIN32)
    std::fflush(stdout);
    const int descriptor = _fileno(stdout);
    const int saved = _dup(descriptor);
    const int read_only = _open("NUL", _O_RDONLY);
    if (saved < 0 || read_only < 0 || _dup2(read_only, descriptor) != 0) {
        return false;
    }
    std::fputc('x', stdout);
    std::fflush(stdout);
    _dup2(saved, descriptor);
    _close(saved);
    _close(read_only);
#else
    std::fgetc(stdout);
#endif
    return std::ferror(stdout) != 0;
}

void report_indicators() {
    std::fprintf(stderr, "stdout indicators: error %s, end-of-file %s\n",
                 std::ferror(stdout) != 0 ? "set" : "clear",
                 std::feof(stdout) != 0 ? "set" : "clear");
}

// Standard output's descriptor pointed at the new file `path`; stdout flushed
// into it, and what reached the file told.
bool report_what_stdout_then_carries(const std::string &path) {
#if defined(_WIN32)
    int file = _open(path.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, 0600);
    if (file < 0 || _dup2(file, _fileno(stdout)) != 0) {
        return false;
    }
    _close(file);
#else
    int file = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    if (file < 0 || dup2(file, STDOUT_FILENO) < 0) {
        return false;
    }
    close(file);
#endif
    std::fflush(stdout);
    std::string carried;
    if (std::FILE *in = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
            carried.append(buffer, n);
        }
        std::fclose(in);
    }
    std::fprintf(stderr, "stdout then carried: %s\n", escaped(carried).c_str());
    return true;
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

sigset_t sigpipe_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

// A SIGPIPE made pending as `kind` says; false for a kind not known.
bool make_pending(const std::string &kind) {
    sigval value{};
    if (kind == "process") {
        return kill(getpid(), SIGPIPE) == 0;
    }
    if (kind == "process-queued") {
        value.sival_int = 31;
        return sigqueue(getpid(), SIGPIPE, value) == 0;
    }
    if (kind == "thread") {
        return std::raise(SIGPIPE) == 0;
    }
    if (kind == "thread-queued") {
        value.sival_int = 32;
        return pthread_sigqueue(pthread_self(), SIGPIPE, value) == 0;
    }
    return false;
}

// The SIGPIPEs delivered after the call, in the order they came.
struct delivery {
    bool calling_thread;
    int code;
    int value;
};
delivery deliveries[8];
std::atomic<int> delivered{0};
thread_local bool is_calling_thread = false;

void record_delivery(int, siginfo_t *info, void *) {
    int slot = delivered.fetch_add(1);
    if (slot < 8) {
        deliveries[slot] = {is_calling_thread, info->si_code, info->si_value.sival_int};
    }
}

// A queued SIGPIPE by the value it carries; any other (kill, raise, the
// kernel's for a write) as sent, since kernels differ in the code that
// they give a signal sent to a thread.
std::string description(const delivery &d) {
    return d.code == SI_QUEUE ? "queued " + std::to_string(d.value) : "sent";
}

// Every SIGPIPE still pending is delivered: a signal for the process goes
// to the first thread that unblocks it, here one of its own, before the
// calling thread unblocks it and takes the ones for itself.
bool deliver_pending_sigpipes() {
    struct sigaction action {};
    action.sa_sigaction = record_delivery;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGPIPE, &action, nullptr) != 0) {
        return false;
    }
    is_calling_thread = true;
    const sigset_t sigpipe = sigpipe_set();
    std::thread other([&] { pthread_sigmask(SIG_UNBLOCK, &sigpipe, nullptr); });
    other.join();
    pthread_sigmask(SIG_UNBLOCK, &sigpipe, nullptr);
    int count = delivered.load();
    if (count == 0) {
        std::fprintf(stderr, "SIGPIPE delivered: none\n");
    }
    for (int i = 0; i < count && i < 8; ++i) {
        std::fprintf(stderr, "SIGPIPE delivered to %s: %s\n",
                     deliveries[i].calling_thread ? "the calling thread" : "another thread",
                     description(deliveries[i]).c_str());
    }
    return true;
}

// Standard output a pipe of this host's own whose writing end does not
// block, filled until it takes no more; its reading end returned (-1 when
// it cannot be made).
int full_pipe_as_stdout() {
    int ends[2];
    if (pipe(ends) != 0) {
        return -1;
    }
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    if (dup2(ends[1], STDOUT_FILENO) < 0 || fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK) != 0) {
        return -1;
    }
    close(ends[1]);
    const std::string filling(4096, 'x');
    for (std::size_t size = filling.size(); size > 0; size /= 2) {
        while (write(STDOUT_FILENO, filling.data(), size) > 0) {
        }
    }
    return ends[0];
}

// Everything that the pipe holds now, the filling ('x') left out.
std::string empty_pipe(int reading_end) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(reading_end, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text.substr(std::min(text.find_first_not_of('x'), text.size()));
}
#endif

} // namespace

int main(int argc, char **argv) {
    host_options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: failed_call_host MODULE DIRECTORY line|full [OPTION]...\n");
        return 2;
    }
#if defined(_WIN32)
    // The report's lines as they are; standard output keeps the text mode
    // that a host's has, unless the options set another.
    _setmode(_fileno(stderr), _O_BINARY);
    if (options.descriptor_mode != 0) {
        _setmode(_fileno(stdout), options.descriptor_mode);
    }
#else
    int pipe_reader = -1;
    if (options.full_pipe && (pipe_reader = full_pipe_as_stdout()) < 0) {
        std::fprintf(stderr, "the full pipe could not be made\n");
        return 2;
    }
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
    const sigset_t sigpipe = sigpipe_set();
    sigprocmask(options.sigpipe_blocked ? SIG_BLOCK : SIG_UNBLOCK, &sigpipe, nullptr);
    for (const std::string &kind : options.pending) {
        if (!make_pending(kind)) {
            std::fprintf(stderr, "SIGPIPE could not be made pending as %s\n", kind.c_str());
            return 2;
        }
    }
    if (options.wide && std::fwide(stdout, 1) <= 0) {
        std::fprintf(stderr, "standard output did not become wide\n");
        return 2;
    }
#endif
    if (options.stdout_error && !set_stdout_error()) {
        std::fprintf(stderr, "standard output's error indicator could not be set\n");
        return 2;
    }
    if (options.text) {
        write_host_text(options);
    }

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
#endif
    if (options.indicators) {
        report_indicators();
    }
#if !defined(_WIN32)
    if (options.deliveries && !deliver_pending_sigpipes()) {
        std::fprintf(stderr, "SIGPIPE's handler could not be set\n");
        return 2;
    }
    if (options.full_pipe) {
        std::fprintf(stderr, "pipe at once: %s\n", escaped(empty_pipe(pipe_reader)).c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "pipe after the host's flush: %s\n",
                     escaped(empty_pipe(pipe_reader)).c_str());
    }
#endif
    if (!options.to_file.empty() && !report_what_stdout_then_carries(options.to_file)) {
        std::fprintf(stderr, "standard output could not be pointed at %s\n",
                     options.to_file.c_str());
        return 2;
    }
    if (options.terminate) {
#if defined(_WIN32)
        TerminateProcess(GetCurrentProcess(), 0);
#else
        _exit(0);
#endif
    }
#if defined(_WIN32)
    return 0;
#else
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
