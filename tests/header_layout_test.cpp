// SPDX-License-Identifier: MIT
// The records' layout is the host's binary contract: the C and the C++
// compiler must both place every field where the contract says.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "header_layout.h"
#include "orvane_stars_table.h"

namespace {

header_layout layout_from_cpp() {
    return {sizeof(orvane_star),
            offsetof(orvane_star, ra),
            offsetof(orvane_star, dec),
            offsetof(orvane_star, magnitude),
            offsetof(orvane_star, catalogue_number),
            offsetof(orvane_star, spectral_class),
            offsetof(orvane_star, spectral_subclass),
            sizeof(orvane_stars_table),
            offsetof(orvane_stars_table, stars),
            offsetof(orvane_stars_table, count),
            offsetof(orvane_stars_table, name),
            sizeof(orvane_stars_table::name),
            offsetof(orvane_stars_table, epoch)};
}

// The contract, written out for each pointer width.
header_layout contract() {
    if (sizeof(void *) == 4) {
        return {80, 0, 8, 16, 40, 44, 48, 32, 0, 4, 8, 16, 24};
    }
    return {80, 0, 8, 16, 40, 44, 48, 32, 0, 8, 12, 12, 24};
}

void expect_same(const header_layout &actual, const header_layout &expected) {
    EXPECT_EQ(actual.star_size, expected.star_size);
    EXPECT_EQ(actual.ra, expected.ra);
    EXPECT_EQ(actual.dec, expected.dec);
    EXPECT_EQ(actual.magnitude, expected.magnitude);
    EXPECT_EQ(actual.catalogue_number, expected.catalogue_number);
    EXPECT_EQ(actual.spectral_class, expected.spectral_class);
    EXPECT_EQ(actual.spectral_subclass, expected.spectral_subclass);
    EXPECT_EQ(actual.table_size, expected.table_size);
    EXPECT_EQ(actual.stars, expected.stars);
    EXPECT_EQ(actual.count, expected.count);
    EXPECT_EQ(actual.name, expected.name);
    EXPECT_EQ(actual.name_size, expected.name_size);
    EXPECT_EQ(actual.epoch, expected.epoch);
}

TEST(HeaderLayout, CAndCppCompilersBothFollowTheContract) {
    header_layout from_c{};
    header_layout_from_c(&from_c);
    expect_same(from_c, contract());
    expect_same(layout_from_cpp(), contract());
}

// Field widths and byte order: each value lands in exactly its bytes,
// little-endian, and the reserved bytes around it stay as they were.
TEST(HeaderLayout, StarFieldsOccupyExactlyTheirBytes) {
    orvane_star star;
    std::memset(&star, 0xEE, sizeof star);
    star.catalogue_number = 0x01020304;
    star.spectral_class = 0x05060708;
    star.spectral_subclass = 0x090A;
    star.magnitude = 1.0; // 0x3FF0000000000000

    unsigned char bytes[sizeof star];
    std::memcpy(bytes, &star, sizeof star);
    const unsigned char expected_numbers[] = {0x04, 0x03, 0x02, 0x01, 0x08,
                                              0x07, 0x06, 0x05, 0x0A, 0x09};
    EXPECT_EQ(0, std::memcmp(bytes + 40, expected_numbers, sizeof expected_numbers));
    EXPECT_EQ(bytes[16 + 7], 0x3F);
    EXPECT_EQ(bytes[16 + 6], 0xF0);
    for (std::size_t offset :
         {std::size_t{24}, std::size_t{39}, std::size_t{50}, std::size_t{79}}) {
        EXPECT_EQ(bytes[offset], 0xEE) << "reserved byte " << offset;
    }
}

// The pointer type that hosts call through carries the entry point's own
// calling convention: on 32-bit Windows the two would differ in type if
// either lost its __cdecl under a compiler whose default is another.
static_assert(std::is_same_v<decltype(&orvane_stars_table_read), orvane_stars_table_read_fn>,
              "orvane_stars_table_read_fn is the entry point's type");

} // namespace
