// SPDX-License-Identifier: MIT
// No <unistd.h> here: it renames pread for 64-bit offsets on 32-bit builds,
// and this file defines both names itself.
#include "fault_injection.hpp"

#include <cerrno>
#include <dlfcn.h>
#include <malloc.h>
#include <sys/types.h>

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *block, std::size_t size);
void __libc_free(void *block);
}

namespace sao_test::faults {
namespace {

bool watching = false;
std::size_t allocations = 0;
std::size_t failing_allocation = 0;

// The blocks allocated while watching: few, so a small table will do.
constexpr std::size_t max_watched = 256;
void *watched[max_watched];

void remember(void *block) {
    for (void *&slot : watched) {
        if (slot == nullptr) {
            slot = block;
            return;
        }
    }
}

void forget(void *block) {
    for (void *&slot : watched) {
        if (slot == block) {
            slot = nullptr;
            return;
        }
    }
}

// True when this allocation is the one to fail.
bool counted_allocation_fails() {
    if (!watching) {
        return false;
    }
    ++allocations;
    return allocations == failing_allocation;
}

void *allocated(void *block) {
    if (watching && block != nullptr) {
        remember(block);
    }
    return block;
}

read_hook current_hook = nullptr;
std::size_t reads = 0;

using pread64_fn = ssize_t (*)(int, void *, std::size_t, std::int64_t);
pread64_fn real_pread64 = nullptr;

// Looked up before any watching starts, so that the lookup's own
// allocations are never counted.
void find_real_pread() {
    if (real_pread64 == nullptr) {
        real_pread64 = reinterpret_cast<pread64_fn>(dlsym(RTLD_NEXT, "pread64"));
    }
}

ssize_t forward_read(int descriptor, void *buffer, std::size_t size, std::int64_t offset) {
    find_real_pread();
    if (current_hook != nullptr) {
        if (int error = current_hook(++reads, descriptor, offset); error != 0) {
            errno = error;
            return -1;
        }
    }
    return real_pread64(descriptor, buffer, size, offset);
}

} // namespace

void watch_allocations(std::size_t fail_at) {
    find_real_pread();
    for (void *&slot : watched) {
        slot = nullptr;
    }
    allocations = 0;
    failing_allocation = fail_at;
    watching = true;
}

std::size_t stop_watching() {
    watching = false;
    return allocations;
}

std::size_t blocks_still_allocated() {
    std::size_t blocks = 0;
    for (void *slot : watched) {
        blocks += slot != nullptr;
    }
    return blocks;
}

void before_each_read(read_hook hook) {
    find_real_pread();
    current_hook = hook;
    reads = 0;
}

} // namespace sao_test::faults

using namespace sao_test::faults;

extern "C" {

void *malloc(std::size_t size) {
    return counted_allocation_fails() ? nullptr : allocated(__libc_malloc(size));
}

void *calloc(std::size_t count, std::size_t size) {
    return counted_allocation_fails() ? nullptr : allocated(__libc_calloc(count, size));
}

void *realloc(void *block, std::size_t size) {
    if (counted_allocation_fails()) {
        return nullptr;
    }
    void *moved = __libc_realloc(block, size);
    if (watching && (moved != nullptr || size == 0)) {
        forget(block);
        allocated(moved);
    }
    return moved;
}

void free(void *block) {
    if (watching) {
        forget(block);
    }
    __libc_free(block);
}

// pread with 64-bit offsets, which 32-bit code built for large files calls,
// and plain pread, which 64-bit code calls (its offsets are 64-bit already).
ssize_t injected_pread64(int descriptor, void *buffer, std::size_t size,
                         std::int64_t offset) __asm__("pread64");
ssize_t injected_pread64(int descriptor, void *buffer, std::size_t size, std::int64_t offset) {
    return forward_read(descriptor, buffer, size, offset);
}

ssize_t injected_pread(int descriptor, void *buffer, std::size_t size,
                       long offset) __asm__("pread");
ssize_t injected_pread(int descriptor, void *buffer, std::size_t size, long offset) {
    return forward_read(descriptor, buffer, size, offset);
}

} // extern "C"
