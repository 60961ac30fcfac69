// SPDX-License-Identifier: MIT
// The failure line on Linux: written in the orientation of the host's
// standard output and flushed, what a failed flush leaves dropped with
// glibc's __fpurge, SIGPIPE blocked around the write and one that it raised
// taken away, the thread's signal mask and errno left as the host had
// them.
#include "platform/message_line.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <stdio_ext.h>

namespace stars_sao {
namespace {

// The line in the orientation the host's standard output has: a host that
// has written to it with wprintf has made it wide, and glibc then drops
// whatever puts would write.
//
// A flush that fails leaves nothing in the buffer.  glibc drops the bytes of
// a narrow stream whose write fails, but keeps a wide stream's characters,
// and every later flush would write them again: the host's own at exit,
// with SIGPIPE no longer blocked, would end it.
void write_and_flush(const message &line) noexcept {
    if (std::fwide(stdout, 0) > 0) {
        std::fputws(line.wide, stdout);
    } else {
        std::puts(line.narrow);
    }
    if (std::fflush(stdout) != 0) {
        __fpurge(stdout);
    }
}

} // namespace

// Standard output is the host's descriptor, and may be a pipe whose reader
// has gone: the write then raises SIGPIPE, which by default ends the whole
// process.  SIGPIPE is blocked in this thread for the write and the flush;
// one that they raised is then taken off the pending set, one that the host
// already had pending is left there, and the thread's mask is restored.
//
// sigprocmask, not pthread_sigmask: on Linux glibc's sigprocmask sets the
// mask of the calling thread alone (it is the rt_sigprocmask system call),
// which is what pthread_sigmask does, and it carries an old symbol version
// where pthread_sigmask has GLIBC_2.32 since it moved into libc.  The
// SIGPIPE that a write raises is directed at the thread that wrote, so the
// sigtimedwait in the same thread is the one that receives it.
void report(const message &line) noexcept {
    const int saved_errno = errno;

    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    sigset_t host_mask;
    if (sigprocmask(SIG_BLOCK, &sigpipe, &host_mask) != 0) {
        write_and_flush(line); // cannot happen with a valid set; write all the same
        errno = saved_errno;
        return;
    }
    sigset_t pending;
    sigemptyset(&pending);
    const bool pending_before = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;

    write_and_flush(line);

    if (!pending_before) {
        sigemptyset(&pending);
        if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec no_wait{0, 0};
            while (sigtimedwait(&sigpipe, nullptr, &no_wait) < 0 && errno == EINTR) {
            }
        }
    }
    sigprocmask(SIG_SETMASK, &host_mask, nullptr);
    errno = saved_errno;
}

} // namespace stars_sao
