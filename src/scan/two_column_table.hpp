// SPDX-License-Identifier: MIT
// The two-column fields (hours, minutes, degrees) as one table.  In two
// columns no exponent digit, hexadecimal digit or word can follow a number,
// so what they hold is at most a sign or a point and two digits: few enough
// kinds of byte that every reading of two columns is in a table, made when
// the module is compiled, each entry what glibc's sscanf ("%lf", "C"
// locale) gives.  A reading is two lookups, with no branch for a catalogue
// of mixed forms to defeat; in a header, so that the general reading of a
// record looks up in line, with no call.
#pragma once

#include "scan/c_locale_bytes.hpp"

namespace stars_sao {
namespace two_column_detail {

// A first byte is one of the ten digits (kinds 0 to 9), a blank, a sign,
// a point or anything else; a second byte a digit, an x or anything else.
constexpr unsigned first_blank = 10;
constexpr unsigned first_plus = 11;
constexpr unsigned first_minus = 12;
constexpr unsigned first_point = 13;
constexpr unsigned first_other = 14;
constexpr unsigned first_kinds = 15;
constexpr unsigned second_x = 10;
constexpr unsigned second_other = 11;
constexpr unsigned second_kinds = 12;

struct two_column_table {
    unsigned char first_kind[256];
    unsigned char second_kind[256];
    // By first kind * second_kinds + second kind: whether the two bytes
    // hold a number, the number (0 where none), and the number over 60.
    bool number[first_kinds * second_kinds];
    double value[first_kinds * second_kinds];
    double sixtieths[first_kinds * second_kinds];

    constexpr two_column_table() : first_kind(), second_kind(), number(), value(), sixtieths() {
        for (unsigned c = 0; c < 256; ++c) {
            const char byte = static_cast<char>(c);
            const unsigned digit = c - '0';
            first_kind[c] = static_cast<unsigned char>(is_digit(byte)     ? digit
                                                       : is_c_space(byte) ? first_blank
                                                       : byte == '+'      ? first_plus
                                                       : byte == '-'      ? first_minus
                                                       : byte == '.'      ? first_point
                                                                          : first_other);
            second_kind[c] = static_cast<unsigned char>(is_digit(byte)       ? digit
                                                        : lower(byte) == 'x' ? second_x
                                                                             : second_other);
        }
        for (unsigned first = 0; first < first_kinds; ++first) {
            for (unsigned second = 0; second < second_kinds; ++second) {
                const unsigned at = first * second_kinds + second;
                const bool second_digit = second < 10;
                if (first < 10) {
                    // A digit first is a number, but for "0x", which scanf
                    // refuses for want of a hexadecimal digit.
                    number[at] = !(first == 0 && second == second_x);
                    value[at] = second_digit ? 10.0 * first + second : first;
                } else if (second_digit && first != first_other) {
                    // A digit second is one after a blank, a sign or a point.
                    number[at] = true;
                    value[at] = first == first_point   ? second / 10.0
                                : first == first_minus ? -static_cast<double>(second)
                                                       : second;
                }
                sixtieths[at] = value[at] / 60.0;
            }
        }
    }
};
inline constexpr two_column_table two_columns;

// Where the two bytes at `text` stand in the table.
inline unsigned two_column_entry(const char *text) noexcept {
    return two_columns.first_kind[static_cast<unsigned char>(text[0])] * second_kinds +
           two_columns.second_kind[static_cast<unsigned char>(text[1])];
}

} // namespace two_column_detail

// The number in the two bytes at `text` as scan_double reads them, or 0
// where they hold none: for a caller whose value without a number is 0.
inline double two_columns_or_zero(const char *text) noexcept {
    using namespace two_column_detail;
    return two_columns.value[two_column_entry(text)];
}

// The same over 60, as the division gives it (minutes as a part of an hour
// or a degree).
inline double two_column_sixtieths_or_zero(const char *text) noexcept {
    using namespace two_column_detail;
    return two_columns.sixtieths[two_column_entry(text)];
}

} // namespace stars_sao
