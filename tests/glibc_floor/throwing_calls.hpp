// SPDX-License-Identifier: MIT
// The calls that throw, in a translation unit apart from the handlers that
// catch what they throw (exception_cases.cpp), so that every exception
// leaves the frames of one object file for those of another.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

namespace floor_test {

// An exception of the program's own, of no standard type.
struct catalogue_fault {
    int code;
};

// How many guards the unwinding has destroyed: one in each frame that
// throw_through_frames passes.
extern int guards_destroyed;

// Throws catalogue_fault{code} from `depth` frames down, each holding a
// guard.
void throw_through_frames(int depth, int code);

// text.at(index): the C++ runtime's own throw of std::out_of_range.
char character_at(const std::string &text, std::size_t index);

// Sorts values with glibc's qsort, whose comparison throws
// catalogue_fault{poison} when it meets poison: glibc's frames lie between
// the throw and the handler.
void sort_with_poison(int *values, std::size_t count, int poison);

// throw_through_frames(depth, code), whose catalogue_fault a handler here
// counts in `handled` and throws on.
void rethrow_after_counting(int depth, int code, int &handled);

// std::call_once(flag, ...), whose function counts its runs in `runs` and
// throws catalogue_fault{code} through two guarded frames and catches it,
// keeping its code in `caught`.  std::call_once calls the function through
// pthread_once, the floor's and then glibc's.  (An exception that left the
// function would have to unwind glibc's pthread_once, whose cleanup
// handler's personality routine is libgcc_s.so.1's, not that of the
// libgcc linked in; that unwinding aborts with -static-libgcc.)
void call_once_catching_inside(std::once_flag &flag, int code, int &runs, int &caught);

} // namespace floor_test
