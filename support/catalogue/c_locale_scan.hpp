// The C library's own conversions of a field's text, in the "C" locale of
// the calling thread, whatever locale the process has set: the reference
// that the module's conversions must match bit for bit.
#pragma once

#include <optional>
#include <string>

namespace sao_test {

// sscanf(text, "%ld" / "%hd" / "%lf"); empty when nothing was assigned.
std::optional<long> c_scan_long(const std::string &text);
std::optional<short> c_scan_short(const std::string &text);
std::optional<double> c_scan_double(const std::string &text);

} // namespace sao_test
