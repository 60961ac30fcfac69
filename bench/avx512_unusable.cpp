// SPDX-License-Identifier: MIT
// For stars_SAO_avx2 alone: the processor's answer about AVX-512 replaced
// by "no", so that the module built from the same objects takes the AVX2
// path where the processor has AVX2 (and the SSE2 path where it has
// not).  Defined here, this keeps the decoder archive's
// cpu_features_avx512 object out.
#include "platform/cpu_features.hpp"

bool stars_sao::avx512_usable() noexcept {
    return false;
}
