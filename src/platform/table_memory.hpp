// SPDX-License-Identifier: MIT
// Hints about the memory of a freshly allocated star table.
#pragma once

#include <cstddef>

namespace stars_sao {

// Tables at least this large are worth backing with large pages.
inline constexpr std::size_t large_table_bytes = std::size_t{4} << 20;

// Asks the system to back the whole pages inside [block, block + size) with
// large pages where it can, so that filling a table of many megabytes takes
// a few page faults instead of one for every 4 KiB.  Advice only: the bytes,
// their owner and how they are freed (free()) do not change, and a system
// that declines changes nothing.
void prefer_large_pages(void *block, std::size_t size) noexcept;

} // namespace stars_sao
