// SPDX-License-Identifier: MIT
// The table decoder of each path, as sao_record.hpp describes them; the
// decoder's own: the list of paths in path_choice.cpp names them, and
// nothing outside the decoder calls one but through that list.
//
// decode_table_portable is built for every target (portable_path.cpp) and
// is the table decoder of every target but x86.  The x86 paths are built
// for x86 targets alone: decode_table_sse2 runs on every x86 processor the
// module is built for, decode_table_avx2 only where avx2_usable() holds and
// decode_table_avx512 only where avx512_usable() does
// (platform/cpu_features.hpp).
#pragma once

#include <cstddef>

#include "orvane_stars_table.h"
#include "sao_record.hpp"

namespace stars_sao {

[[nodiscard]] bool decode_table_portable(const char *records, std::size_t bytes, std::size_t count,
                                         std::size_t stride, orvane_star *stars) noexcept;
#if STARS_SAO_X86_PATHS
[[nodiscard]] bool decode_table_sse2(const char *records, std::size_t bytes, std::size_t count,
                                     std::size_t stride, orvane_star *stars) noexcept;
[[nodiscard]] bool decode_table_avx2(const char *records, std::size_t bytes, std::size_t count,
                                     std::size_t stride, orvane_star *stars) noexcept;
[[nodiscard]] bool decode_table_avx512(const char *records, std::size_t bytes, std::size_t count,
                                       std::size_t stride, orvane_star *stars) noexcept;
#endif

} // namespace stars_sao
