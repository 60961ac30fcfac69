// SPDX-License-Identifier: MIT
// SIGPIPE kept from the host for the length of a write to its standard
// output: blocked in the calling thread, the one that the write raises
// taken away again, and every SIGPIPE that the host had pending, for the
// process or for the thread, left exactly as it was.
#pragma once

#include <csignal>

namespace stars_sao {

// Standard output is the host's descriptor, and may be a pipe whose reader
// has gone: a write to it then raises SIGPIPE, which by default ends the
// whole process.  For the guard's life SIGPIPE is blocked in this thread.
// The kernel raises the write's SIGPIPE for the thread that wrote (its own
// pending set), and a second SIGPIPE for the same set merges with the
// first; the process has a pending set of its own beside it.  So the guard
// learns, before the write, whether the thread's own set already holds a
// SIGPIPE of the host's; at its end it takes the thread's SIGPIPE away only
// where it did not, and never touches the process's.  The host's mask is
// then put back.
class sigpipe_guard {
public:
    sigpipe_guard() noexcept;
    ~sigpipe_guard();
    sigpipe_guard(const sigpipe_guard &) = delete;
    sigpipe_guard &operator=(const sigpipe_guard &) = delete;

private:
    sigset_t host_mask_;
    bool blocked_ = false;
    bool thread_had_one_ = false;
};

} // namespace stars_sao
