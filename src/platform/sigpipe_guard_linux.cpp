// SPDX-License-Identifier: MIT
// The SIGPIPE guard on Linux: sigprocmask for the thread's mask,
// sigtimedwait to take a SIGPIPE off the pending sets, and a SIGPIPE of the
// module's own queued to the thread (rt_tgsigqueueinfo) to tell the
// thread's pending set from the process's without losing either.
#include "platform/sigpipe_guard_linux.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

namespace stars_sao {
namespace {

sigset_t sigpipe_only() noexcept {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool sigpipe_pending() noexcept {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

// The SIGPIPE that the module queues to its own thread, told from every
// other by the address that it carries.
const char own_signal_tag = 0;

siginfo_t own_signal() noexcept {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    info.si_signo = SIGPIPE;
    info.si_code = SI_QUEUE;
    info.si_pid = ::getpid();
    info.si_uid = ::getuid();
    info.si_value.sival_ptr = const_cast<char *>(&own_signal_tag);
    return info;
}

bool is_own_signal(const siginfo_t &info) noexcept {
    return info.si_code == SI_QUEUE && info.si_pid == ::getpid() &&
           info.si_value.sival_ptr == &own_signal_tag;
}

// Queues `info` to this thread's own pending set, where a SIGPIPE already
// there absorbs it.  glibc's pthread_sigqueue carries too new a symbol
// version (it moved into libc in 2.34): the system call itself.
bool queue_to_this_thread(siginfo_t info) noexcept {
    return ::syscall(SYS_rt_tgsigqueueinfo, ::getpid(), ::syscall(SYS_gettid), SIGPIPE, &info) == 0;
}

// Takes one pending SIGPIPE without waiting, and what it carried: the
// thread's own if it has one, else the process's (the kernel looks at the
// thread's set first).
bool take_one(const sigset_t &sigpipe, siginfo_t &info) noexcept {
    const timespec no_wait{0, 0};
    int taken;
    do {
        taken = sigtimedwait(&sigpipe, &info, &no_wait);
    } while (taken < 0 && errno == EINTR);
    return taken == SIGPIPE;
}

// Whether the thread's own set holds a SIGPIPE, with SIGPIPE pending for
// the thread or the process.  The module's own is queued to the thread and
// one is taken: its own back means the thread had none, and nothing of the
// host's was touched; anything else is the host's, queued again to the
// thread as it came.  True where it cannot tell, so that nothing of the
// host's is taken on a guess.
bool thread_holds_sigpipe(const sigset_t &sigpipe) noexcept {
    siginfo_t taken;
    if (!queue_to_this_thread(own_signal()) || !take_one(sigpipe, taken)) {
        return true;
    }
    if (is_own_signal(taken)) {
        return false;
    }
    queue_to_this_thread(taken);
    return true;
}

// Takes away the SIGPIPE in the thread's own set, the write's, and leaves
// the process's: the module's own is queued first, so that the thread's
// set is not empty and the one taken is from it.
void take_thread_sigpipe(const sigset_t &sigpipe) noexcept {
    siginfo_t taken;
    queue_to_this_thread(own_signal());
    take_one(sigpipe, taken);
}

} // namespace

// sigprocmask, not pthread_sigmask: on Linux glibc's sigprocmask sets the
// mask of the calling thread alone (it is the rt_sigprocmask system call),
// which is what pthread_sigmask does, and it carries an old symbol version
// where pthread_sigmask has GLIBC_2.32 since it moved into libc.
sigpipe_guard::sigpipe_guard() noexcept {
    const sigset_t sigpipe = sigpipe_only();
    blocked_ = sigprocmask(SIG_BLOCK, &sigpipe, &host_mask_) == 0;
    thread_had_one_ = blocked_ && sigpipe_pending() && thread_holds_sigpipe(sigpipe);
}

sigpipe_guard::~sigpipe_guard() {
    if (!blocked_) {
        return; // cannot happen with a valid set: nothing was changed
    }
    const sigset_t sigpipe = sigpipe_only();
    if (!thread_had_one_ && sigpipe_pending()) {
        take_thread_sigpipe(sigpipe);
    }
    sigprocmask(SIG_SETMASK, &host_mask_, nullptr);
}

} // namespace stars_sao
