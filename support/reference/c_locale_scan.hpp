// SPDX-License-Identifier: MIT
// The C library's own conversions of a field's text by the rules of glibc's
// sscanf in the "C" locale, whatever locale the process has set: the
// reference that the module's conversions must match bit for bit.
#pragma once

#include <optional>
#include <string>

namespace sao_reference {

// sscanf(text, "%ld" / "%hd" / "%lf"); empty when nothing was assigned.  On
// Linux glibc's own sscanf, in a "C" locale of the calling thread; on
// Windows mingw-w64's C99 scanner (see c_locale_scan.cpp).
std::optional<long> c_scan_long(const std::string &text);
std::optional<short> c_scan_short(const std::string &text);
std::optional<double> c_scan_double(const std::string &text);

} // namespace sao_reference
