// Field texts that every build's conversions are held to: forms that the
// catalogue never holds but a damaged file might, where the C library's
// scanner has rules of its own.
#pragma once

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

} // namespace sao_test
