// SPDX-License-Identifier: MIT
// Whether the processor has AVX-512 F, BW and VL as well, and the system
// saves the mask and the upper vector registers.  A file of its own, so
// that the benchmark's AVX2 copy of the module can answer "no" instead.
#include "platform/cpu_features.hpp"

#if !defined(__x86_64__) && !defined(__i386__)
#error "cpu_features_avx512.cpp asks an x86 processor: it is built for x86 targets only"
#endif

#include <cpuid.h>
#include <cstdint>

namespace stars_sao {
namespace {

// The mask registers, the upper halves of the first 16 vector registers
// and the upper 16 registers whole: the states that AVX-512 code needs,
// whatever the width of its vectors.
constexpr std::uint64_t avx512_states = (1u << 5) | (1u << 6) | (1u << 7);

} // namespace

bool avx512_usable() noexcept {
    // AVX2, FMA, OSXSAVE (so xgetbv exists) and the 256-bit state first.
    if (!avx2_usable() || (enabled_register_states() & avx512_states) != avx512_states) {
        return false;
    }
    unsigned eax, ebx, ecx, edx;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    const unsigned wanted = bit_AVX512F | bit_AVX512BW | bit_AVX512VL;
    return (ebx & wanted) == wanted;
}

} // namespace stars_sao
