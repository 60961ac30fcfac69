// SPDX-License-Identifier: MIT
// The decoder's tables of quotients, entry by entry against the divisions
// they stand for, done at run time one IEEE operation after the other.
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "decode/division_tables.hpp"

namespace {

std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// Volatile, so that each division is done when the test runs, not folded
// by the compiler.
volatile double ten = 10.0;
volatile double sixty = 60.0;
volatile double hundred = 100.0;

double minutes_over_60(double m) {
    return m / sixty;
}
double tenths_over_10(double t) {
    return t / ten;
}
double hundredths_over_100_60_60(double s) {
    return s / hundred / sixty / sixty;
}

struct table_case {
    const char *name;
    const double *entries;
    std::size_t size;
    double (*division)(double);
};

TEST(DivisionTables, EveryEntryIsItsDivisionChainAtRunTime) {
    const table_case cases[] = {
        {"minutes / 60", stars_sao::minute_fraction.of, stars_sao::minute_fraction.size,
         minutes_over_60},
        {"tenths / 10", stars_sao::magnitude_of_tenths.of, stars_sao::magnitude_of_tenths.size,
         tenths_over_10},
        {"hundredths / 100 / 60 / 60", stars_sao::arcsecond_fraction.of,
         stars_sao::arcsecond_fraction.size, hundredths_over_100_60_60},
    };
    for (const table_case &c : cases) {
        for (std::size_t k = 0; k < c.size; ++k) {
            ASSERT_EQ(bits(c.entries[k]), bits(c.division(static_cast<double>(k))))
                << c.name << ", entry " << k;
        }
    }
}

// A negative magnitude is its table entry with the sign bit flipped: the
// same bits as dividing the negative digits, -0 for "-0.0" included.
TEST(DivisionTables, ANegativeMagnitudeIsTheEntryWithItsSignFlipped) {
    for (std::size_t k = 0; k < stars_sao::magnitude_of_tenths.size; ++k) {
        double flipped = std::bit_cast<double>(bits(stars_sao::magnitude_of_tenths.of[k]) ^
                                               (std::uint64_t{1} << 63));
        ASSERT_EQ(bits(flipped), bits(tenths_over_10(-static_cast<double>(k)))) << "entry " << k;
    }
}

} // namespace
