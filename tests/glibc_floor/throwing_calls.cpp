// SPDX-License-Identifier: MIT
#include "throwing_calls.hpp"

#include <cstdlib>

namespace floor_test {

// Only ever counts up in this file, so a caller that checks it must zero it before the throw.
int guards_destroyed = 0;

namespace {

struct guard {
    guard() = default;
    guard(const guard &) = delete;
    guard &operator=(const guard &) = delete;
    ~guard() { ++guards_destroyed; }
};

// File-level because qsort passes its comparison no context argument; sort_with_poison must set it
// before sorting, and overlapping sorts would share it.
int poison_value = 0;

int compare_or_throw(const void *left, const void *right) {
    const int a = *static_cast<const int *>(left);
    const int b = *static_cast<const int *>(right);
    if (a == poison_value || b == poison_value) {
        throw catalogue_fault{poison_value};
    }
    // Yields -1, 0 or 1 without the overflow that a - b could have.
    return (a > b) - (a < b);
}

} // namespace

void throw_through_frames(int depth, int code) {
    guard in_this_frame;
    // Depth 5 recurses through 5, 4, 3, 2, 1 and so leaves five guards to unwind; zero or less
    // still makes one.
    if (depth <= 1) {
        throw catalogue_fault{code};
    }
    throw_through_frames(depth - 1, code);
}

char character_at(const std::string &text, std::size_t index) {
    return text.at(index);
}

void sort_with_poison(int *values, std::size_t count, int poison) {
    poison_value = poison;
    std::qsort(values, count, sizeof *values, compare_or_throw);
}

void rethrow_after_counting(int depth, int code, int &handled) {
    try {
        throw_through_frames(depth, code);
    } catch (const catalogue_fault &) {
        ++handled;
        throw;
    }
}

void call_once_catching_inside(std::once_flag &flag, int code, int &runs, int &caught) {
    std::call_once(flag, [&] {
        ++runs;
        try {
            throw_through_frames(2, code);
        } catch (const catalogue_fault &fault) {
            // Catching here lets the function return normally, which marks the flag done, so later
            // calls skip it.
            caught = fault.code;
        }
    });
}

} // namespace floor_test
