// SPDX-License-Identifier: MIT
// The field conversions against the C library's own sscanf in the "C"
// locale, bit for bit, while the process runs under a German locale.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "c_locale_scan.hpp"
#include "field_scan.hpp"
#include "field_texts.hpp"
#include "scan/two_column_table.hpp"

namespace {

using stars_sao::field_text;

field_text text_of(const std::string &text) {
    return {text.data(), text.size()};
}

std::string shown(const std::string &text) {
    return "field \"" + text + "\"";
}

void expect_double_as_c_library(const std::string &text) {
    constexpr double untouched = -12345.678;
    double value = untouched;
    bool found = stars_sao::scan_double(text_of(text), value);
    std::optional<double> expected = sao_reference::c_scan_double(text);
    ASSERT_EQ(found, expected.has_value()) << shown(text);
    if (expected) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(*expected))
            << shown(text) << ": " << value << " vs " << *expected;
    } else {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(untouched))
            << shown(text);
    }
}

void expect_integers_as_c_library(const std::string &text) {
    long wide = -777;
    bool found = stars_sao::scan_long(text_of(text), wide);
    std::optional<long> expected = sao_reference::c_scan_long(text);
    ASSERT_EQ(found, expected.has_value()) << shown(text);
    ASSERT_EQ(wide, expected.value_or(-777)) << shown(text);

    short narrow = -77;
    found = stars_sao::scan_short(text_of(text), narrow);
    std::optional<short> expected_short = sao_reference::c_scan_short(text);
    ASSERT_EQ(found, expected_short.has_value()) << shown(text);
    ASSERT_EQ(narrow, expected_short.value_or(-77)) << shown(text);
}

using sao_test::odd_syntaxes;

TEST(FieldScan, OddSyntaxesConvertAsTheCLibraryDoes) {
    for (const std::string &text : odd_syntaxes) {
        ASSERT_LE(text.size(), stars_sao::max_field_width) << shown(text);
        expect_double_as_c_library(text);
        expect_integers_as_c_library(text);
    }
}

// Every text of up to four characters over the alphabet of plain decimals.
TEST(FieldScan, AllShortDecimalTextsConvertAsTheCLibraryDoes) {
    sao_test::for_each_short_decimal_text([](const std::string &text) {
        expect_double_as_c_library(text);
        expect_integers_as_c_library(text);
    });
}

// Every text up to a length over alphabets aimed at the forms that the
// plain-decimal path hands on: exponents, hexadecimal numbers, infinities and
// NaNs, with every kind of blank.  The first alphabet holds a character of
// every form; the others go further over the characters of fewer forms.
struct text_family {
    const char *forms;
    std::string alphabet;
    std::size_t longest;
};

const text_family text_families[] = {
    {"every form", "019+-.eExXpPaAfFiInNtTyY() \t\r\v\f", 4},
    {"exponents and hexadecimal numbers", "019+-.eExXpPaF \r\v", 5},
    {"infinities and NaNs", "iInNaAfFtTyY()+-01 \f", 5},
    {"decimal numbers as wide as the widest field", "05.eE+- ", 6},
    {"hexadecimal numbers as wide as the widest field", "01a.xXpP-", 6},
};

TEST(FieldScan, EveryShortTextOfTheOddFormsConvertsAsTheCLibraryDoes) {
    for (const text_family &family : text_families) {
        SCOPED_TRACE(family.forms);
        sao_test::for_each_text(family.alphabet, family.longest, [](const std::string &text) {
            if (!::testing::Test::HasFatalFailure()) {
                expect_double_as_c_library(text);
                expect_integers_as_c_library(text);
            }
        });
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
    }
}

// Every pair of bytes but NUL: the two-column fields (hours, minutes,
// degrees) have a reading of their own, and one that gives 0 for no number
// (and its value over 60, for the minutes).
TEST(FieldScan, EveryTwoColumnTextConvertsAsTheCLibraryDoes) {
    std::string text(2, ' ');
    for (int first = 1; first < 256; ++first) {
        for (int second = 1; second < 256; ++second) {
            text[0] = static_cast<char>(first);
            text[1] = static_cast<char>(second);
            expect_double_as_c_library(text);
            const double expected = sao_reference::c_scan_double(text).value_or(0.0);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(stars_sao::two_columns_or_zero(text.data())),
                      std::bit_cast<std::uint64_t>(expected))
                << shown(text);
            const double over_sixty = expected / 60.0;
            ASSERT_EQ(
                std::bit_cast<std::uint64_t>(stars_sao::two_column_sixtieths_or_zero(text.data())),
                std::bit_cast<std::uint64_t>(over_sixty))
                << shown(text) << " over 60";
        }
    }
}

// Random texts of every field width: mostly number-like, some of anything.
TEST(FieldScan, RandomTextsConvertAsTheCLibraryDoes) {
    const std::string number_like = "0123456789 .-+\t\r\v\f";
    const std::string anything = "0123456789 .-+eExXpPaAfFiInNtTyY(),_\t\n\r\v\f";
    std::mt19937 random(20261222);
    std::string text;
    for (int round = 0; round < 200000; ++round) {
        const std::string &alphabet = round % 4 == 0 ? anything : number_like;
        std::size_t width = 1 + random() % stars_sao::max_field_width;
        text.clear();
        for (std::size_t k = 0; k < width; ++k) {
            text.push_back(alphabet[random() % alphabet.size()]);
        }
        expect_double_as_c_library(text);
        expect_integers_as_c_library(text);
    }
}

// The catalogue's own formats, every value: F6.3 seconds, F5.2 arcseconds,
// F4.1 magnitudes, I2 hours and degrees.
TEST(FieldScan, EveryCatalogueFormattedValueConvertsAsTheCLibraryDoes) {
    char text[16];
    for (int thousandths = 0; thousandths < 60000; ++thousandths) {
        std::snprintf(text, sizeof text, "%06.3f", thousandths / 1000.0);
        expect_double_as_c_library(text);
    }
    for (int hundredths = 0; hundredths < 6000; ++hundredths) {
        std::snprintf(text, sizeof text, "%05.2f", hundredths / 100.0);
        expect_double_as_c_library(text);
    }
    for (int tenths = -99; tenths < 1000; ++tenths) {
        std::snprintf(text, sizeof text, "%4.1f", tenths / 10.0);
        expect_double_as_c_library(text);
    }
    for (int whole = 0; whole < 100; ++whole) {
        std::snprintf(text, sizeof text, "%02d", whole);
        expect_double_as_c_library(text);
        expect_integers_as_c_library(text);
    }
}

} // namespace
