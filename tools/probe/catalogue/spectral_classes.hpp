// SPDX-License-Identifier: MIT
// The spectral classes as stars-probe shows them: the header's lettered
// classes B, A, F, G, K, M and one group, "other", for every other code.
// The one list of their labels, for the summary, the dump and the chart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "orvane_stars_table.h"

namespace stars_probe {

// How many groups the classes fall into: the six lettered classes and
// ORVANE_SPECTRAL_OTHER, the last code, which takes every code the header
// does not name as well.
inline constexpr std::size_t spectral_class_groups = ORVANE_SPECTRAL_OTHER + 1;

// The group of a star's spectral_class: the code itself for B to M, which
// run from 0 up to ORVANE_SPECTRAL_OTHER; ORVANE_SPECTRAL_OTHER for the
// rest, codes outside the enum included.
constexpr std::size_t class_group(std::int32_t spectral_class) {
    return spectral_class >= ORVANE_SPECTRAL_B && spectral_class < ORVANE_SPECTRAL_OTHER
               ? static_cast<std::size_t>(spectral_class)
               : static_cast<std::size_t>(ORVANE_SPECTRAL_OTHER);
}

// A label for each group, indexed by class_group.
inline constexpr std::array<const char *, spectral_class_groups> class_labels = [] {
    std::array<const char *, spectral_class_groups> labels{};
    labels[ORVANE_SPECTRAL_B] = "B";
    labels[ORVANE_SPECTRAL_A] = "A";
    labels[ORVANE_SPECTRAL_F] = "F";
    labels[ORVANE_SPECTRAL_G] = "G";
    labels[ORVANE_SPECTRAL_K] = "K";
    labels[ORVANE_SPECTRAL_M] = "M";
    labels[ORVANE_SPECTRAL_OTHER] = "other";
    return labels;
}();

// The label of a star's spectral_class.
constexpr const char *class_label(std::int32_t spectral_class) {
    return class_labels[class_group(spectral_class)];
}

} // namespace stars_probe
