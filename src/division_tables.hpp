// Quotients that the fast paths look up instead of dividing: every value
// that the catalogue's digits can give, computed when the module is
// compiled.  Each entry is the double that the same divisions give at run
// time, one IEEE operation after the other in the default rounding (the
// decoder tests compare every entry with them).
#pragma once

#include <cstddef>

namespace stars_sao {

// m / 60.0: the part of an hour or a degree that two digits of minutes add.
struct minute_fraction_table {
    static constexpr std::size_t size = 100;
    double of[size];
    constexpr minute_fraction_table() : of() {
        for (std::size_t minutes = 0; minutes < size; ++minutes) {
            of[minutes] = static_cast<double>(minutes) / 60.0;
        }
    }
};
inline constexpr minute_fraction_table minute_fraction;

// t / 10.0: the magnitude "dd.d" from its three digits as the integer t.
// A negative magnitude is the entry with its sign bit flipped: round to
// nearest is symmetric, so (-t) / 10.0 is -(t / 10.0), -0 included.
struct magnitude_table {
    static constexpr std::size_t size = 1000;
    double of[size];
    constexpr magnitude_table() : of() {
        for (std::size_t tenths = 0; tenths < size; ++tenths) {
            of[tenths] = static_cast<double>(tenths) / 10.0;
        }
    }
};
inline constexpr magnitude_table magnitude_of_tenths;

// s / 100.0 / 60.0 / 60.0: the declination's seconds "ss.ss" (s, the four
// digits as an integer) as the part of a degree they add.
struct arcsecond_fraction_table {
    static constexpr std::size_t size = 10000;
    double of[size];
    constexpr arcsecond_fraction_table() : of() {
        for (std::size_t hundredths = 0; hundredths < size; ++hundredths) {
            of[hundredths] = static_cast<double>(hundredths) / 100.0 / 60.0 / 60.0;
        }
    }
};
inline constexpr arcsecond_fraction_table arcsecond_fraction;

} // namespace stars_sao
