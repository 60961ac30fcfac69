// SPDX-License-Identifier: MIT
// Whether the processor has AVX2 and FMA and the system saves their
// registers, and which register states the system saves.
#include "platform/cpu_features.hpp"

#if !defined(__x86_64__) && !defined(__i386__)
#error "cpu_features.cpp asks an x86 processor: it is built for x86 targets only"
#endif

#include <cpuid.h>
#include <cstdint>

namespace stars_sao {
namespace {

constexpr std::uint64_t sse_state = 1u << 1;
constexpr std::uint64_t avx_state = 1u << 2;

} // namespace

std::uint64_t enabled_register_states() noexcept {
    std::uint32_t low, high;
    // xgetbv by its bytes: assemblers that predate it still take them.
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t{high} << 32) | low;
}

bool avx2_usable() noexcept {
    unsigned eax, ebx, ecx, edx;
    if (__get_cpuid_max(0, nullptr) < 7 || !__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    // xgetbv exists only where the system has turned XSAVE on (OSXSAVE).
    if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0 || (ecx & bit_FMA) == 0) {
        return false;
    }
    if ((enabled_register_states() & (sse_state | avx_state)) != (sse_state | avx_state)) {
        return false;
    }
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & bit_AVX2) != 0;
}

} // namespace stars_sao
