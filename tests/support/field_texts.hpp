// SPDX-License-Identifier: MIT
// Field texts that every build's conversions are held to: forms that the
// catalogue never holds but a damaged file might, where the C library's
// scanner has rules of its own; and the bytes that the decoder's tests
// damage records with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sao_test {

// Among them: blanks of every kind before and after a number; exponents
// without digits, with signs where none belongs, a tie (1e23), overflow and
// the subnormals; hexadecimal numbers with 'e' as a digit, 'p' exponents and
// points; the words in either case, with signs, payloads and the prefixes of
// "infinity".
inline const std::vector<std::string> odd_syntaxes = {
    "",          " ",      "\t\n\v\f\r ", "-",      "+",      ".",      "-.",     "+.",
    "..5",       "5..",    "5.",          "-0",     "-0.0",   "+0",     "00009",  "-00.00",
    "1e",        "1e+",    "1e-",         "1e5",    "1E-5",   "-1.5e3", "1.5e3x", ".e1",
    "e5",        "0x",     "0X",          "0x1",    "-0x1p3", "0x.8",   "0x.p1",  "0xg",
    "00x1",      "0.x1",   "1x",          "inf",    "-INF",   "infin",  "infini", "Inf",
    "nan",       "-nan",   "NaN",         "nan(",   "nan()",  "nan(1)", "nan(ab", "9,5",
    "1,2.5",     "- 5",    "5 5",         "+-5",    "-+5",    "abc",    "D",      "12.3.4",
    "99.9",      "-1.5",   " 9.5",        "59.999", "00.000", "5\n",    "\n5",    "1.0e",
    "9e99",      "1e-99",  "123456",      "-12345", "999999", "\r5",    "\v-1.5", "\f.5",
    "\r\v\f1e1", "\t0x1p", "5\r",         "-1\v",   "\r-\r5", "5.e",    "5.E+",   "1e+-5",
    "1e5e",      "1e--5",  "1e23",        "-1e-0",  "1e0001", "18e307", "2e308",  "1e308",
    "-1e308",    "1e309",  "-9e999",      "4e-324", "3e-324", "2e-324", "1e-320", "5e-324",
    "1e-999",    "25e-5",  "0x1P-3",      "0XA.8P", "0x1e+5", "0x1p+",  "0x1p-",  "0x.",
    "-0x.",      "0x.e",   "0xfp99",      "-0x0",   "0x1p1e", "0xp1",   "0x1.8",  "0xAbCd",
    "0x.001",    "+0X",    "0x-1",        "0x1p.5", "0x1.p1", "0xF.P9", "infx",   "INFINI",
    "infi",      "-infi",  "+inf",        "-Inf5",  "infity", "nan(x)", "-nan()", "nAn",
    "+NAN",      "na",     "n",           "i",      "in",     "-i",     "nanx",
};

// A string literal's bytes, NULs included.
template <std::size_t size> constexpr std::string_view literal_bytes(const char (&literal)[size]) {
    return {literal, size - 1};
}

// The bytes that a record's byte is changed to, one at a time, in each
// column of a field: each can end, shorten, sign, point or spoil a number
// there.
inline constexpr std::string_view one_byte_damage =
    literal_bytes(" 0159.-+eExi\n\0\t:/A\x80\xA0\xB0\xBA\xFF");

// The bytes that damage records at random: mostly digits and blanks, as in
// the fields, with signs, points, exponents, the words' letters, a line
// feed, a NUL and bytes above 0x7F.
inline constexpr std::string_view random_damage =
    literal_bytes("0123456789      .-+eEx\n\0iInN\x80\xB0\xBA\xFF");

// Every text of 1 to `longest` characters over `alphabet`, in turn, to
// `use`.
template <typename Use>
void for_each_text(const std::string &alphabet, std::size_t longest, Use use) {
    std::string text;
    for (std::size_t width = 1; width <= longest; ++width) {
        std::size_t combinations = 1;
        for (std::size_t i = 0; i < width; ++i) {
            combinations *= alphabet.size();
        }
        for (std::size_t n = 0; n < combinations; ++n) {
            text.clear();
            for (std::size_t k = 0, rest = n; k < width; ++k, rest /= alphabet.size()) {
                text.push_back(alphabet[rest % alphabet.size()]);
            }
            use(text);
        }
    }
}

// Every text of 1 to 4 characters over the alphabet of plain decimals, in
// turn, to `use`.
template <typename Use> void for_each_short_decimal_text(Use use) {
    for_each_text(" -+.0159", 4, use);
}

} // namespace sao_test
