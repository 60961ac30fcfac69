// SPDX-License-Identifier: MIT
// What the processor that runs the call can do, asked of it directly.
#pragma once

namespace stars_sao {

// True when the processor has AVX2 and FMA (the fused multiply-add that the
// AVX2 path divides with) and the operating system saves the
// 256-bit registers across thread switches (cpuid for the instructions,
// xgetbv for the state the system has enabled).  Asked on every call: the
// module runs no code when it is loaded, so it has nothing to remember the
// answer in (the compiler's own __builtin_cpu_supports would bring libgcc's
// start-up code into the module).
bool avx2_usable() noexcept;

} // namespace stars_sao
