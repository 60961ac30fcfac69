// SPDX-License-Identifier: MIT
// What the processor that runs the call can do, asked of it directly on
// every call (cpuid, xgetbv).  x86 targets only.
#pragma once

#include <cstdint>

namespace stars_sao {

// True when the processor has AVX2 and FMA (the fused multiply-add that the
// AVX2 path divides with) and the operating system saves the
// 256-bit registers across thread switches (cpuid for the instructions,
// xgetbv for the state the system has enabled).  Asked on every call: the
// module runs no code when it is loaded, so it has nothing to remember the
// answer in (the compiler's own __builtin_cpu_supports would bring libgcc's
// start-up code into the module).
bool avx2_usable() noexcept;

// True when avx2_usable() holds, the processor has AVX-512 F, BW and VL, and
// the operating system saves the mask registers and the upper 16 vector
// registers too (the AVX-512 path uses both, with 256-bit vectors).  Asked
// on every call, as avx2_usable() is; in a file of its own
// (cpu_features_avx512.cpp), so that a module built to take the AVX2 path
// can answer it with "no".
bool avx512_usable() noexcept;

// XCR0: the register states that the operating system saves and restores.
// Only where cpuid says OSXSAVE (avx2_usable() checks it first).
std::uint64_t enabled_register_states() noexcept;

} // namespace stars_sao
