#include "field_scan.hpp"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale.h>
#if defined(_WIN32)
#include <stdio.h>
#endif

namespace stars_sao {
namespace {

// isspace() of the "C" locale, which is what the conversions skip.
constexpr bool is_c_space(char c) noexcept {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

const char *skip_space(const char *p, const char *end) noexcept {
    while (p != end && is_c_space(*p)) {
        ++p;
    }
    return p;
}

// Shared by "%ld" and "%hd": optional blanks, an optional sign, decimal
// digits.  Fields are at most six characters wide, so no value can reach
// the limits of long even where long has 32 bits.
bool scan_decimal_integer(field_text field, long &value) noexcept {
    static_assert(max_field_width < 10, "a field's digits must fit a 32-bit long");
    const char *end = field.begin + field.length;
    const char *p = skip_space(field.begin, end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end || !is_digit(*p)) {
        return false;
    }
    long magnitude = 0;
    for (; p != end && is_digit(*p); ++p) {
        magnitude = magnitude * 10 + (*p - '0');
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

// Exact powers of ten: every one is a double without rounding.
constexpr double exact_powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// sscanf "%lf" of `text` in the "C" locale, whatever the process's locale.
#if defined(_WIN32)
int scan_in_c_locale(const char *text, double &value) noexcept {
    _locale_t c_locale = _create_locale(LC_ALL, "C");
    if (c_locale == nullptr) {
        return 0;
    }
    int assigned = _sscanf_l(text, "%lf", c_locale, &value);
    _free_locale(c_locale);
    return assigned;
}
#else
int scan_in_c_locale(const char *text, double &value) noexcept {
    // glibc hands out its built-in "C" locale here without allocating; were
    // it ever to fail, the field would read as holding no number.
    locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c_locale == static_cast<locale_t>(nullptr)) {
        return 0;
    }
    locale_t previous = uselocale(c_locale);
    int assigned = std::sscanf(text, "%lf", &value);
    uselocale(previous);
    freelocale(c_locale);
    return assigned;
}
#endif

// The forms that the plain-decimal path leaves to the C library: exponents,
// hexadecimal numbers, infinities and NaNs.  They do not occur in the
// catalogue, but a damaged file may hold them, and the C library's scanner
// has its own rules for them (it rejects "0x" and "infin", and drops the
// payload of "nan(...)"), so the library itself converts them, in a "C"
// locale that holds for this conversion only.
[[gnu::cold, gnu::noinline]] bool scan_double_with_c_library(field_text field,
                                                             double &value) noexcept {
    char text[max_field_width + 1];
    std::size_t length = field.length < max_field_width ? field.length : max_field_width;
    std::memcpy(text, field.begin, length);
    text[length] = '\0';

    double converted = 0.0;
    int assigned = scan_in_c_locale(text, converted);
    if (assigned != 1) {
        return false;
    }
    value = converted;
    return true;
}

} // namespace

bool scan_long(field_text field, long &value) noexcept {
    return scan_decimal_integer(field, value);
}

bool scan_short(field_text field, short &value) noexcept {
    long wide = 0;
    if (!scan_decimal_integer(field, wide)) {
        return false;
    }
    value = static_cast<short>(wide);
    return true;
}

// Plain decimals ("12", " -4.5", "07.25", "3.") are converted here.  With at
// most 15 digits the digits form an exact integer below 2^53 and the scale is
// an exact power of ten, so one IEEE division gives the correctly rounded
// value, the same bits that strtod gives.
bool scan_double(field_text field, double &value) noexcept {
    const char *end = field.begin + field.length;
    const char *p = skip_space(field.begin, end);
    if (p == end) {
        return false;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t digits_value = 0;
    unsigned digits = 0;
    unsigned fraction_digits = 0;
    for (; p != end && is_digit(*p); ++p, ++digits) {
        digits_value = digits_value * 10 + static_cast<unsigned>(*p - '0');
    }
    if (p != end && *p == '.') {
        for (++p; p != end && is_digit(*p); ++p, ++digits, ++fraction_digits) {
            digits_value = digits_value * 10 + static_cast<unsigned>(*p - '0');
        }
    }
    if (digits == 0) {
        // Only an infinity or a NaN can still begin here.
        bool may_be_word = p != end && (*p == 'i' || *p == 'I' || *p == 'n' || *p == 'N');
        return may_be_word && scan_double_with_c_library(field, value);
    }
    bool plain = digits <= 15 && (p == end || (*p != 'e' && *p != 'E' && *p != 'x' && *p != 'X'));
    if (!plain) {
        return scan_double_with_c_library(field, value);
    }
    double signed_digits = static_cast<double>(digits_value);
    if (negative) {
        signed_digits = -signed_digits;
    }
    value = signed_digits / exact_powers_of_ten[fraction_digits];
    return true;
}

} // namespace stars_sao
