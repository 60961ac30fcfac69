// SPDX-License-Identifier: MIT
// sscanf in the "C" locale for one field's text: on Linux glibc's own, in a
// "C" locale of the calling thread (uselocale); on Windows mingw-w64's C99
// scanner, with the one text where it differs from glibc mended.
#include "c_locale_scan.hpp"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <stdexcept>

namespace sao_reference {
namespace {

#if defined(_WIN32)
// There is no glibc on Windows, and the runtime's own sscanf (msvcrt) reads
// exponents, hexadecimal numbers, infinities and NaNs by rules of its own or
// not at all.  mingw-w64's C99 scanner, linked into the test programs,
// follows glibc's rules: compared over every short text of those forms it
// differs in one place only, "0x" followed straight by the exponent's 'p',
// which it reads as 0 and glibc as no number.
bool glibc_finds_no_number(const std::string &text) {
    std::size_t k = text.find_first_not_of(" \t\n\v\f\r");
    if (k != std::string::npos && (text[k] == '+' || text[k] == '-')) {
        ++k;
    }
    return k != std::string::npos && k + 3 <= text.size() && text[k] == '0' &&
           (text[k + 1] == 'x' || text[k + 1] == 'X') && (text[k + 2] == 'p' || text[k + 2] == 'P');
}

// The scanner reads the text by the process's locale (a German one in the
// tests): its decimal point, and its classes of characters, where some bytes
// above 0x7F are blanks or digits.  In the "C" locale every such byte, and
// the locale's own point (a comma), ends a number and begins none; so does '~'
// in any locale.  The text goes to the scanner with those bytes made '~' and
// its points made the locale's, which reads there as the text reads in the
// "C" locale.
template <typename T>
std::optional<T> scan_in_c_locale(const std::string &text, const char *format) {
    const char *point = std::localeconv()->decimal_point;
    if (std::strlen(point) != 1) {
        throw std::runtime_error("the process's locale has a decimal point of more than one byte");
    }
    std::string translated = text;
    for (char &c : translated) {
        bool c_blank = std::strchr(" \t\n\v\f\r", c) != nullptr && c != '\0';
        bool printable = c > ' ' && c < '\x7F';
        if (c == '.') {
            c = point[0];
        } else if ((!c_blank && !printable) || c == point[0]) {
            c = '~';
        }
    }
    T value{};
    int assigned = __mingw_sscanf(translated.c_str(), format, &value);
    return assigned == 1 ? std::optional<T>(value) : std::nullopt;
}
#else
// glibc's own conversion, in a "C" locale for the calling thread alone.
template <typename T>
std::optional<T> scan_in_c_locale(const std::string &text, const char *format) {
    locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c_locale == static_cast<locale_t>(nullptr)) {
        throw std::runtime_error("no C locale");
    }
    locale_t previous = uselocale(c_locale);
    T value{};
    int assigned = std::sscanf(text.c_str(), format, &value);
    uselocale(previous);
    freelocale(c_locale);
    return assigned == 1 ? std::optional<T>(value) : std::nullopt;
}
#endif

} // namespace

std::optional<long> c_scan_long(const std::string &text) {
    return scan_in_c_locale<long>(text, "%ld");
}
std::optional<short> c_scan_short(const std::string &text) {
    return scan_in_c_locale<short>(text, "%hd");
}
std::optional<double> c_scan_double(const std::string &text) {
#if defined(_WIN32)
    if (glibc_finds_no_number(text)) {
        return std::nullopt;
    }
#endif
    return scan_in_c_locale<double>(text, "%lf");
}

} // namespace sao_reference
