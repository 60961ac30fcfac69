// SPDX-License-Identifier: MIT
// The data and types that the decoder's paths share: the fast forms of the
// fields described byte by byte (digits, the point, leading blanks or
// zeros, a magnitude's '-'), the numbers a record in them gives, the
// spectral class codes, a group of records read and waiting for the
// divisions of their right ascensions, and the declaration of the general
// reading of every other form (general_reading.cpp).
//
// Data, types, declarations and functions run by the compiler only
// (consteval).  avx2_path.cpp is compiled for AVX2 and avx512_path.cpp for
// AVX-512: were a function run at run time defined here, one of those
// files' copies of it could be the one the linker keeps, and the SSE2 and
// portable paths would run AVX2 or AVX-512 instructions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orvane_stars_table.h"
#include "sao_layout.hpp"
#include "scan/sign_bit.hpp"

namespace stars_sao {

// ---- The fast forms ----
//
// A field takes the fast path in the form the catalogue writes it: digits,
// the point in its column (F6.3, F5.2, F4.1), a digit in its last column,
// and blanks only before the first digit (Fortran pads " 5" and " 5.123"
// with blanks, other writers with zeros).  For these texts the C library's
// conversion gives the value of the digits with every blank read as a zero,
// which is what the fast paths compute.  The magnitude may start with '-'.

struct fast_field {
    column_span span;
    std::size_t fraction_digits; // after the point; 0 for an integer field
    bool may_be_negative;        // a '-' in the first column
};

inline constexpr fast_field fast_fields[] = {
    {catalogue_number_columns, 0, false}, // I6
    {magnitude_columns, 1, true},         // F4.1
    {ra_hours_columns, 0, false},         // I2
    {ra_minutes_columns, 0, false},       // I2
    {ra_seconds_columns, 3, false},       // F6.3
    {dec_degrees_columns, 0, false},      // I2
    {dec_minutes_columns, 0, false},      // I2
    {dec_seconds_columns, 2, false},      // F5.2
};

// The fast paths look at a record through four windows of 16 bytes, which
// hold every fast field: columns 1-16 (the catalogue number), 81-96 (the
// magnitude and the spectral type) and 147-178 (both coordinates).  Each
// starts at an even column, so that the digit pairs of every field (tens
// in an even column, units in the odd one after it) fall on 16-bit words.
inline constexpr std::size_t window_width = 16;
inline constexpr std::size_t window_count = 4;
inline constexpr std::size_t fast_windows[window_count] = {0, 80, 146, 162};

// The fast paths read this many bytes of a record (the last window ends
// one column after the decoded ones); a record with fewer available bytes
// is read by the general reading.
inline constexpr std::size_t fast_path_bytes = 178;
static_assert(fast_windows[window_count - 1] + window_width == fast_path_bytes);
static_assert(fast_path_bytes <= record_length);

// What each byte of the four windows (one after the other, 64 bytes) may
// hold, and what it adds to its digit pair.
struct fast_form_rules {
    static constexpr std::size_t size = window_count * window_width;
    // The byte is allowed when byte + bias, as a signed byte, is at most
    // limit: one compare for the range [low, low + span] of bytes, which is
    // a digit ('0', 9), the point ('.', 0), any byte but a line feed in the
    // other decoded columns, any byte at all past them.
    unsigned char bias[size];
    unsigned char limit[size];
    unsigned char blank[size];       // 0xFF where a leading blank may stand instead
    unsigned char inner_blank[size]; // 0xFF where that blank needs a blank before it
    unsigned char minus[size];       // 0xFF where a '-' may stand instead
    // The byte's digit in its 16-bit pair: 10 for tens, 1 for units, 0
    // for a byte that is no digit of a field (the point, other columns).
    unsigned char weight[size];
};

inline constexpr std::size_t fast_field_count = sizeof fast_fields / sizeof fast_fields[0];

// The fast field that holds `column`; fast_field_count for none.
consteval std::size_t fast_field_at(std::size_t column) {
    for (std::size_t f = 0; f < fast_field_count; ++f) {
        const column_span &span = fast_fields[f].span;
        if (column >= span.offset && column < span.offset + span.width) {
            return f;
        }
    }
    return fast_field_count;
}

consteval fast_form_rules make_fast_form_rules() {
    fast_form_rules rules{};
    for (std::size_t k = 0; k < fast_form_rules::size; ++k) {
        std::size_t column = fast_windows[k / window_width] + k % window_width;
        unsigned low = column < decoded_columns ? '\n' + 1 : 0;
        unsigned span = column < decoded_columns ? 254 : 255;
        if (std::size_t f = fast_field_at(column); f < fast_field_count) {
            const fast_field &field = fast_fields[f];
            std::size_t at = column - field.span.offset;
            std::size_t width = field.span.width;
            bool fixed = field.fraction_digits != 0;
            std::size_t point = fixed ? width - 1 - field.fraction_digits : width;
            low = at == point ? '.' : '0';
            span = at == point ? 0 : 9;
            bool blank = at < point && at + 1 < width;
            rules.blank[k] = blank ? 0xFF : 0;
            rules.inner_blank[k] = blank && at != 0 ? 0xFF : 0;
            rules.minus[k] = at == 0 && field.may_be_negative ? 0xFF : 0;
            bool tens = column % 2 == 0 && at + 1 < width;
            rules.weight[k] = at == point ? 0 : tens ? 10 : 1;
        }
        rules.bias[k] = static_cast<unsigned char>((0x80 - low) & 0xFF);
        rules.limit[k] = static_cast<unsigned char>((span + 0x80) & 0xFF); // span - 128
    }
    return rules;
}

inline constexpr fast_form_rules fast_rules = make_fast_form_rules();

// Every fast field lies inside one window and starts at an even column.
consteval bool fast_fields_fit_the_windows() {
    for (const fast_field &field : fast_fields) {
        bool inside = false;
        for (std::size_t window : fast_windows) {
            inside |= field.span.offset >= window &&
                      field.span.offset + field.span.width <= window + window_width;
        }
        if (!inside || field.span.offset % 2 != 0) {
            return false;
        }
    }
    return true;
}
static_assert(fast_fields_fit_the_windows());

// Every path takes each field's number from the pairs at these columns
// (0-based), which it names by number.
static_assert(catalogue_number_columns.offset == 0 && catalogue_number_columns.width == 6 &&
              magnitude_columns.offset == 80 && magnitude_columns.width == 4 &&
              ra_hours_columns.offset == 150 && ra_minutes_columns.offset == 152 &&
              ra_seconds_columns.offset == 154 && ra_seconds_columns.width == 6 &&
              dec_degrees_columns.offset == 168 && dec_minutes_columns.offset == 170 &&
              dec_seconds_columns.offset == 172 && dec_seconds_columns.width == 5);

// The 16-bit word (of 32, the four windows' pairs one after the other) that
// holds the digit pair starting at `column`; 32 when no pair starts there.
inline constexpr std::size_t pair_words = window_count * window_width / 2;

consteval std::size_t pair_word_of(std::size_t column) {
    for (std::size_t w = 0; w < window_count; ++w) {
        std::size_t at = column - fast_windows[w];
        if (column >= fast_windows[w] && at < window_width && at % 2 == 0) {
            return w * (window_width / 2) + at / 2;
        }
    }
    return pair_words;
}

template <std::size_t column> consteval std::size_t pair_word() {
    static_assert(pair_word_of(column) < pair_words, "a pair starts at an even column of a window");
    return pair_word_of(column);
}

// Whether the windows and the blocks of `width` bytes at `blocks` together
// hold every column up to 176, which the record test looks at for a line
// feed (column 177 is a digit in every fast form).
template <std::size_t count>
consteval bool hold_the_line(const std::size_t (&blocks)[count], std::size_t width) {
    for (std::size_t column = 0; column + 1 < decoded_columns; ++column) {
        bool held = false;
        for (std::size_t window : fast_windows) {
            held |= column >= window && column < window + window_width;
        }
        for (std::size_t block : blocks) {
            held |= column >= block && column < block + width;
        }
        if (!held) {
            return false;
        }
    }
    return true;
}

// The numbers that a record in its fast forms gives, before the tables: the
// digits of each field as an integer, blanks and the point left out.
struct field_numbers {
    unsigned catalogue_number;
    unsigned magnitude_tenths; // "dd.d" as ddd
    unsigned ra_hours;
    unsigned ra_minutes;
    unsigned ra_thousandths; // "ss.sss" as sssss
    unsigned dec_degrees;
    unsigned dec_minutes;
    unsigned dec_hundredths; // "ss.ss" as ssss
};

// ---- Spectral class codes by the class letter, case-sensitively ----

struct spectral_class_table {
    unsigned char of[256];
    constexpr spectral_class_table() : of() {
        for (unsigned char &code : of) {
            code = ORVANE_SPECTRAL_OTHER;
        }
        of[static_cast<unsigned char>('B')] = ORVANE_SPECTRAL_B;
        of[static_cast<unsigned char>('A')] = ORVANE_SPECTRAL_A;
        of[static_cast<unsigned char>('F')] = ORVANE_SPECTRAL_F;
        of[static_cast<unsigned char>('G')] = ORVANE_SPECTRAL_G;
        of[static_cast<unsigned char>('K')] = ORVANE_SPECTRAL_K;
        of[static_cast<unsigned char>('M')] = ORVANE_SPECTRAL_M;
    }
};
inline constexpr spectral_class_table spectral_class_of;

// ---- Records read, waiting for their right ascensions ----

// Everything of a star but its right ascension, final.
struct star_fields {
    double dec;
    double magnitude;
    std::int32_t catalogue_number;
    std::int32_t spectral_class;
    std::int16_t spectral_subclass;
};

// The divisions of one right ascension depend on each other in a chain
// (seconds over their scale, over 60, over 60, then over 24); taken for a
// group of records after all of them are read, the chains of several
// records run side by side, several to a vector instruction.
inline constexpr std::size_t group_size = 8;

struct record_group {
    // ra = ((ra_base + ra_seconds / ra_seconds_scale / 60 / 60) / 24) * 360
    alignas(32) double ra_base[group_size];          // hours plus minutes / 60
    alignas(32) double ra_seconds[group_size];       // the digits, or the scanned value
    alignas(32) double ra_seconds_scale[group_size]; // 1000 for the digits, 1 for a value
    alignas(32) double ra[group_size];               // the result, in degrees
    star_fields fields[group_size];
};

// Record k of `group` from any bytes: field by field through the general
// scanner (any form it reads, a line cut short by a line feed or by the end
// of the `available` bytes, NUL bytes).  Out of line, in general_reading.cpp.
void read_fields_generally(const char *record, std::size_t available, record_group &group,
                           std::size_t k) noexcept;

} // namespace stars_sao
