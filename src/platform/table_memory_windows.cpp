// SPDX-License-Identifier: MIT
#include "platform/table_memory.hpp"

namespace stars_sao {

// The C runtime's heap gives no say over page sizes: nothing to advise.
void prefer_large_pages(void *, std::size_t) noexcept {}

} // namespace stars_sao
