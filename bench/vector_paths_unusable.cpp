// SPDX-License-Identifier: MIT
// For stars_SAO_baseline alone: the processor's answers about AVX-512 and
// AVX2 replaced by "no", so that the module built from the same objects
// always takes the SSE2 path.  Defined here, these keep the decoder
// archive's cpu_features objects out.
#include "platform/cpu_features.hpp"

bool stars_sao::avx512_usable() noexcept {
    return false;
}

bool stars_sao::avx2_usable() noexcept {
    return false;
}
