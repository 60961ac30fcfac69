// SPDX-License-Identifier: MIT
#include "ending_signals.hpp"

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace sao_test {

// Tries each signal number in a forked child, which lowers its core limit and raises the signal on
// itself; the parent judges by the wait status.
void no_core_dumps() {
#if !defined(_WIN32)
    rlimit one{1, 1};
    ::setrlimit(RLIMIT_CORE, &one);
#endif
}

std::vector<int> signals_that_end_a_program() {
    std::vector<int> ending;
#if !defined(_WIN32)
    for (int number = 1; number <= SIGRTMAX; ++number) {
        pid_t child = ::fork();
        if (child == 0) {
            no_core_dumps();
            struct sigaction default_action {};
            default_action.sa_handler = SIG_DFL;
            if (::sigaction(number, &default_action, nullptr) != 0) {
                ::_exit(1); // not one that a program may catch
            }
            // The child inherits the caller's signal mask: a blocked signal would stay pending and
            // the child would exit with 0, so the signal would be missed.
            sigset_t just_this;
            sigemptyset(&just_this);
            sigaddset(&just_this, number);
            ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
            ::raise(number);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, WUNTRACED);
        // SIGKILL ends even a stopped child, and the second wait reaps it.
        if (WIFSTOPPED(status)) { // a signal that stops a program
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            continue;
        }
        // A signal ignored by default, such as SIGCHLD, lets the child reach _exit(0) and is left
        // out.
        if (WIFSIGNALED(status) && WTERMSIG(status) == number) {
            ending.push_back(number);
        }
    }
#endif
    return ending;
}

} // namespace sao_test
