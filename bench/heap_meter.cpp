// SPDX-License-Identifier: MIT
#include "heap_meter.hpp"

#include <atomic>
#include <cstdlib>
#include <malloc.h>

extern "C" {
// The C library's own entry points to its allocator. The replacements below must forward to these:
// calling malloc or free by name would come back to themselves.
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *block, std::size_t size);
void __libc_free(void *block);
}

namespace {

// Signed: blocks from allocation calls that are not metered (aligned ones)
// are still freed through free(), which subtracts them.
std::atomic<long long> live_bytes{0};
std::atomic<long long> base_bytes{0};
std::atomic<long long> peak_bytes{0};

void count_allocated(void *block) noexcept {
    if (block == nullptr) {
        return;
    }
    // The usable size, not the requested one, because count_freed can ask for the same figure
    // again when the block goes.
    long long now = live_bytes += static_cast<long long>(malloc_usable_size(block));
    long long peak = peak_bytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this thread has stored its value or
    // another has stored one at least as high.
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
    }
}

void count_freed(void *block) noexcept {
    if (block != nullptr) {
        live_bytes -= static_cast<long long>(malloc_usable_size(block));
    }
}

} // namespace

extern "C" {

void *malloc(std::size_t size) {
    void *block = __libc_malloc(size);
    count_allocated(block);
    return block;
}

void *calloc(std::size_t count, std::size_t size) {
    void *block = __libc_calloc(count, size);
    count_allocated(block);
    return block;
}

void *realloc(void *block, std::size_t size) {
    // Asked beforehand, as the old block may be gone after the call.
    std::size_t before = block != nullptr ? malloc_usable_size(block) : 0;
    void *moved = __libc_realloc(block, size);
    // A null result for a nonzero size leaves the old block live, so the count stays. Otherwise
    // the old size goes before the new one comes: growing from 100 to 300 usable bytes raises the
    // count by 200.
    if (moved != nullptr || size == 0) {
        live_bytes -= static_cast<long long>(before);
        count_allocated(moved);
    }
    return moved;
}

void free(void *block) {
    // Counted first, since the size cannot be asked of a freed block.
    count_freed(block);
    __libc_free(block);
}

} // extern "C"

namespace sao_bench {

void heap_meter_reset() {
    // One snapshot serves both, so the peak starts exactly at the base.
    long long now = live_bytes.load();
    base_bytes = now;
    peak_bytes = now;
}

std::size_t heap_meter_peak() {
    // Reset at 1,000 live bytes, a rise to 1,600 and a fall to 1,200 give 600.
    long long above = peak_bytes.load() - base_bytes.load();
    return above > 0 ? static_cast<std::size_t>(above) : 0;
}

} // namespace sao_bench
