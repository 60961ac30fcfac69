// Field texts that every build's conversions are held to: forms that the
// catalogue never holds but a damaged file might, where the C library's
// scanner has rules of its own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sao_test {

inline const std::vector<std::string> odd_syntaxes = {
    "",       " ",      "\t\n\v\f\r ", "-",      "+",      ".",      "-.",     "+.",   "..5",
    "5..",    "5.",     "-0",          "-0.0",   "+0",     "00009",  "-00.00", "1e",   "1e+",
    "1e-",    "1e5",    "1E-5",        "-1.5e3", "1.5e3x", ".e1",    "e5",     "0x",   "0X",
    "0x1",    "-0x1p3", "0x.8",        "0x.p1",  "0xg",    "00x1",   "0.x1",   "1x",   "inf",
    "-INF",   "infin",  "infini",      "Inf",    "nan",    "-nan",   "NaN",    "nan(", "nan()",
    "nan(1)", "nan(ab", "9,5",         "1,2.5",  "- 5",    "5 5",    "+-5",    "-+5",  "abc",
    "D",      "12.3.4", "99.9",        "-1.5",   " 9.5",   "59.999", "00.000", "5\n",  "\n5",
    "1.0e",   "9e99",   "1e-99",       "123456", "-12345", "999999",
};

// Every text of 1 to 4 characters over the alphabet of plain decimals, in
// turn, to `use`.
template <typename Use> void for_each_short_decimal_text(Use use) {
    const std::string alphabet = " -+.0159";
    std::string text;
    for (std::size_t width = 1; width <= 4; ++width) {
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

} // namespace sao_test
