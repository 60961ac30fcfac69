// SPDX-License-Identifier: MIT
// Quotients that the fast paths look up instead of dividing (the minutes
// over 60, the magnitude's tenths over 10, the declination's seconds over
// 100, 60 and 60): every value that the catalogue's digits can give,
// computed when the module is compiled.  Each entry is the double that the
// same divisions give at run time, one IEEE operation after the other in
// the default rounding (the decoder tests compare every entry with them).
#pragma once

#include <cstddef>

namespace stars_sao {

// The quotient for every integer 0 .. entries - 1 of a field's digits.
template <std::size_t entries> struct quotient_table {
    static constexpr std::size_t size = entries;
    double of[entries];
};

template <std::size_t entries, typename Quotient>
constexpr quotient_table<entries> tabulate(Quotient quotient) {
    quotient_table<entries> table{};
    for (std::size_t k = 0; k < entries; ++k) {
        table.of[k] = quotient(static_cast<double>(k));
    }
    return table;
}

// m / 60.0: the part of an hour or a degree that two digits of minutes add.
inline constexpr auto minute_fraction = tabulate<100>([](double m) { return m / 60.0; });

// t / 10.0: the magnitude "dd.d" from its three digits as the integer t.
// A negative magnitude is the entry with its sign bit flipped: round to
// nearest is symmetric, so (-t) / 10.0 is -(t / 10.0), -0 included.
inline constexpr auto magnitude_of_tenths = tabulate<1000>([](double t) { return t / 10.0; });

// s / 100.0 / 60.0 / 60.0: the declination's seconds "ss.ss" (s, the four
// digits as an integer) as the part of a degree they add.
inline constexpr auto arcsecond_fraction =
    tabulate<10000>([](double s) { return s / 100.0 / 60.0 / 60.0; });

} // namespace stars_sao
