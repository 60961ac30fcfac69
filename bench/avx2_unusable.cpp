// SPDX-License-Identifier: MIT
// For stars_SAO_baseline alone: the processor's answer replaced by "no", so
// that the module built from the same objects always takes the baseline
// path.  Defined here, this keeps the decoder archive's cpu_features.o out.
#include "platform/cpu_features.hpp"

bool stars_sao::avx2_usable() noexcept {
    return false;
}
