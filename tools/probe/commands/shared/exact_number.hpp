// SPDX-License-Identifier: MIT
// A double as the commands print it where it must read back exactly.
#pragma once

#include <charconv>
#include <string>

namespace stars_probe {

// The shortest text that reads back to the same double.
inline std::string exact(double value) {
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

} // namespace stars_probe
