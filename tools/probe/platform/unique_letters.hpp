// SPDX-License-Identifier: MIT
// Six letters and digits for a temporary file's name, from what the system
// gives of the moment and the process.
#pragma once

#include <cstdint>
#include <string>

namespace stars_probe {

// Six letters and digits that no other run is likely to pick at the same
// moment: `moment` and `process` (a clock's ticks, the process's id) mixed
// with a count of the calls, through splitmix64's finaliser.
inline std::string unique_letters(std::uint64_t moment, std::uint64_t process) {
    static std::uint64_t counter = 0;
    std::uint64_t x = moment ^ (process << 32) ^ (++counter * 0x9E3779B97F4A7C15u);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    x ^= x >> 31;
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string letters;
    for (int k = 0; k < 6; ++k) {
        letters.push_back(alphabet[x % 62]);
        x /= 62;
    }
    return letters;
}

} // namespace stars_probe
