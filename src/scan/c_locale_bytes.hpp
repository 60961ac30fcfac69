// SPDX-License-Identifier: MIT
// The classes of a byte as the C library's "C" locale has them, for the
// field conversions and the two-column table: what they skip, what they
// take as a digit, and how they fold letters.  Compile-time code only.
#pragma once

namespace stars_sao {

// isspace() of the "C" locale, which is what the conversions skip.
constexpr bool is_c_space(char c) noexcept {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// isdigit() of the "C" locale.
constexpr bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// tolower() of the "C" locale.
constexpr char lower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace stars_sao
