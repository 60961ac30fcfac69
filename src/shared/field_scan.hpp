// SPDX-License-Identifier: MIT
// Conversion of one fixed-width catalogue field, by the rules of glibc's
// formatted input ("%ld", "%hd", "%lf") in the "C" locale, whatever locale
// the host process has set, on every build: the module's own code, with no
// call into the C library's scanners and no locale.
#pragma once

#include <cstddef>

namespace stars_sao {

// The widest field the reader converts (the right ascension seconds).
inline constexpr std::size_t max_field_width = 6;

// The text of one field: the bytes of its columns, cut short where the line
// ends or where a NUL byte stands.  Not NUL-terminated.
struct field_text {
    const char *begin;
    std::size_t length;
};

// A field's text is at most max_field_width bytes: the integer scanners
// rely on it to stay far from the limits of long, and scan_double reads no
// more of a longer text than that.
//
// Each returns true and stores the value when the text holds a number, as
// glibc's sscanf would convert it (scan_double correctly rounded, with
// exponents, hexadecimal numbers, infinities and NaNs).  When it holds none
// (blank, letters, a lone sign, "0x", "infi"), each returns false and leaves
// `value` as it was.
bool scan_long(field_text field, long &value) noexcept;
bool scan_short(field_text field, short &value) noexcept;
bool scan_double(field_text field, double &value) noexcept;

} // namespace stars_sao
