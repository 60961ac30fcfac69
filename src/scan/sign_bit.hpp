// SPDX-License-Identifier: MIT
// with_sign: a double's sign bit set without a branch, for every reading of
// a field or a record (the field conversions, the fast paths and the
// general reading alike), each file with its own copy.
#pragma once

#include <cstdint>

namespace stars_sao {
namespace {

// The sign bit of a double where `negative`, and a double with it set so
// (-0 for a zero, as the C library gives "-0" and "-0.0"; a NaN's sign bit
// too), with no branch:
// the signs of a catalogue's declinations and of damaged fields follow no
// pattern that a branch could learn.  In the unnamed namespace, so that
// every file compiles its own copy for its own instruction set (the AVX2
// or the AVX-512 path's copy must never be the one that the SSE2 or the
// portable path calls).
[[gnu::always_inline]] inline std::uint64_t sign_bit_if(bool negative) noexcept {
    return static_cast<std::uint64_t>(negative) << 63;
}

[[gnu::always_inline]] inline double with_sign(double value, bool negative) noexcept {
    return __builtin_bit_cast(double,
                              __builtin_bit_cast(std::uint64_t, value) ^ sign_bit_if(negative));
}

} // namespace
} // namespace stars_sao
