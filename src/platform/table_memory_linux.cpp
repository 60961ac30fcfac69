// SPDX-License-Identifier: MIT
// Linux's transparent huge pages for a large table: madvise(MADV_HUGEPAGE)
// on the whole pages inside it.
#include "platform/table_memory.hpp"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace stars_sao {

void prefer_large_pages(void *block, std::size_t size) noexcept {
#ifdef MADV_HUGEPAGE
    long page_size = sysconf(_SC_PAGESIZE);
    if (page_size <= 0) {
        return;
    }
    auto page = static_cast<std::uintptr_t>(page_size);
    auto begin = reinterpret_cast<std::uintptr_t>(block);
    std::uintptr_t first = (begin + page - 1) / page * page;
    std::uintptr_t end = (begin + size) / page * page;
    if (first < end) {
        madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
    }
#else
    (void)block;
    (void)size;
#endif
}

} // namespace stars_sao
