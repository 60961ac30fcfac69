// SPDX-License-Identifier: MIT
// Large pages on Windows: none to ask for.
#include "platform/table_memory.hpp"

namespace stars_sao {

// The C runtime's heap gives no say over page sizes: nothing to advise.
void prefer_large_pages(void *, std::size_t) noexcept {}

} // namespace stars_sao
