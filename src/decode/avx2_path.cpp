// SPDX-License-Identifier: MIT
// The AVX2 path: the 256-bit path (generic/vector256_path.hpp) compiled for
// AVX2 and FMA.  This file alone is compiled for them (src/CMakeLists.txt);
// decode_table_avx2 is called only where avx2_usable() holds.  Everything
// it compiles but that entry point has internal linkage, and it calls no
// function from a standard header, so no AVX2 instruction reaches code
// that the SSE2 or the portable path runs.
#include "decode/generic/vector256_path.hpp"
#include "decode/table_decoders.hpp"

namespace stars_sao {

bool decode_table_avx2(const char *records, std::size_t bytes, std::size_t count,
                       std::size_t stride, orvane_star *stars) noexcept {
    return decode_table_with<vector256_path>(records, bytes, count, stride, stars);
}

} // namespace stars_sao
