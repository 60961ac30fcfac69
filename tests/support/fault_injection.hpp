// SPDX-License-Identifier: MIT
// Faults injected into the module's calls from inside the host process: this
// program's own malloc family and pread stand in for the C library's (the
// module takes both from the process, as every shared object does), forward
// to them, and fail or disturb them when a test asks.
//
// Link fault_injection.cpp into a test program of its own: it replaces the
// allocator of everything in that program.  Not thread-safe; for tests that
// call from one thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sao_test::faults {

// Starts counting allocations (malloc, calloc, realloc) and the blocks they
// return.  With fail_at > 0 the allocation of that number (1 for the first
// after this call) returns NULL, as an exhausted allocator does.
void watch_allocations(std::size_t fail_at = 0);

// Stops counting.  Returns the number of allocations seen.
std::size_t stop_watching();

// Blocks allocated while watching and not freed since.
std::size_t blocks_still_allocated();

// Called before each pread with the read's number (1 for the first after it
// was set), its descriptor and its offset; nullptr for none.  It returns 0
// for the read to go ahead, or an errno value for the read to fail with, as
// a bad sector (EIO) or a lost network mount would make it fail.
using read_hook = int (*)(std::size_t read_number, int descriptor, std::int64_t offset);
void before_each_read(read_hook hook);

} // namespace sao_test::faults
