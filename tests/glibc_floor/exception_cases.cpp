// SPDX-License-Identifier: MIT
// A program linked with the glibc floor (support/glibc_floor/) as
// stars-probe is, that throws and catches.  libgcc's unwinder, linked in
// with the C++ runtime, finds the unwind tables of every frame it passes
// through the floor's _dl_find_object (dl_iterate_phdr over the loaded
// objects), in the program and in libc.so.6 alike, and std::call_once runs
// through the floor's pthread_once.  Each case throws in throwing_calls.cpp
// and catches here (the one inside std::call_once catches there too), and
// every case runs twice: the first exception of the process sets up what
// the unwinder keeps, the second uses it.
// Exit status 0 when every case caught what it threw, 1 with a line on
// standard error for each that did not; an unwinder that finds no tables
// for a frame ends the program in std::terminate (SIGABRT).
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

#include "throwing_calls.hpp"

namespace {

using floor_test::catalogue_fault;

// What went wrong in a case; empty when it caught what it threw.
using outcome = std::string;

outcome code_differs(const catalogue_fault &fault, int expected) {
    if (fault.code != expected) {
        return "caught code " + std::to_string(fault.code) + ", not " + std::to_string(expected);
    }
    return {};
}

outcome through_guarded_frames() {
    floor_test::guards_destroyed = 0;
    try {
        floor_test::throw_through_frames(5, 2017);
    } catch (const catalogue_fault &fault) {
        if (floor_test::guards_destroyed != 5) {
            return std::to_string(floor_test::guards_destroyed) + " of the 5 guards destroyed";
        }
        return code_differs(fault, 2017);
    }
    return "nothing thrown";
}

outcome from_the_cxx_runtime() {
    try {
        static_cast<void>(floor_test::character_at("SAO", 7));
    } catch (const std::out_of_range &error) {
        if (std::string(error.what()).find("(which is 7)") == std::string::npos) {
            return std::string("out_of_range says \"") + error.what() + "\", not the index 7";
        }
        return {};
    }
    return "nothing thrown";
}

outcome through_glibc_qsort() {
    int values[] = {5, 3, 9, 1, 7, 2};
    try {
        floor_test::sort_with_poison(values, sizeof values / sizeof values[0], 9);
    } catch (const catalogue_fault &fault) {
        return code_differs(fault, 9);
    }
    return "nothing thrown";
}

outcome rethrown_by_a_handler() {
    floor_test::guards_destroyed = 0;
    int handled = 0;
    try {
        floor_test::rethrow_after_counting(3, 1950, handled);
    } catch (const catalogue_fault &fault) {
        if (handled != 1 || floor_test::guards_destroyed != 3) {
            return "handled " + std::to_string(handled) + " times on the way, " +
                   std::to_string(floor_test::guards_destroyed) + " of the 3 guards destroyed";
        }
        return code_differs(fault, 1950);
    }
    return "nothing thrown";
}

// Three calls of std::call_once on one flag: the function runs once, and
// the exception it throws and catches inside comes back whole.
outcome inside_call_once() {
    std::once_flag flag;
    int runs = 0;
    int caught = 0;
    for (int call = 0; call < 3; ++call) {
        floor_test::call_once_catching_inside(flag, 1776, runs, caught);
    }
    if (runs != 1) {
        return "the function ran " + std::to_string(runs) + " times in three calls, not once";
    }
    if (caught != 1776) {
        return "caught code " + std::to_string(caught) + ", not 1776";
    }
    return {};
}

struct exception_case {
    const char *name;
    outcome (*run)();
};

constexpr exception_case cases[] = {
    {"thrown and caught inside the function of std::call_once, run through pthread_once",
     inside_call_once},
    {"the program's own exception through five frames that each destroy a guard",
     through_guarded_frames},
    {"std::out_of_range thrown by the static C++ runtime", from_the_cxx_runtime},
    {"thrown by a comparison through glibc's qsort, frames of libc.so.6 between",
     through_glibc_qsort},
    {"rethrown by a handler on the way", rethrown_by_a_handler},
};

} // namespace

int main() {
    int failed = 0;
    for (int round = 1; round <= 2; ++round) {
        for (const exception_case &c : cases) {
            const outcome wrong = c.run();
            if (!wrong.empty()) {
                std::fprintf(stderr, "round %d, %s: %s\n", round, c.name, wrong.c_str());
                ++failed;
            }
        }
    }
    if (failed != 0) {
        return 1;
    }
    std::printf("%zu cases caught what they threw, twice each\n", sizeof cases / sizeof cases[0]);
    return 0;
}
