// SPDX-License-Identifier: MIT
// The AVX-512 path: the 256-bit path (generic/vector256_path.hpp) compiled
// for AVX-512 F, BW and VL besides AVX2 and FMA, its vectors still 256 bits
// wide: the same steps in the instructions' EVEX forms, with three-input
// logic and the 16 more vector registers, which make it faster than the
// AVX2 path.  This file alone is compiled for them (src/CMakeLists.txt);
// decode_table_avx512 is called only where avx512_usable() holds, and, as
// in the AVX2 path, nothing else it compiles is reached from outside.
#include "decode/generic/vector256_path.hpp"
#include "decode/table_decoders.hpp"

#if !defined(__AVX512F__) || !defined(__AVX512BW__) || !defined(__AVX512VL__)
#error "avx512_path.cpp is compiled for AVX-512 F, BW and VL"
#endif

namespace stars_sao {

bool decode_table_avx512(const char *records, std::size_t bytes, std::size_t count,
                         std::size_t stride, orvane_star *stars) noexcept {
    return decode_table_with<vector256_path>(records, bytes, count, stride, stars);
}

} // namespace stars_sao
