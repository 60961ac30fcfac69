/*
 * Three thin wrappers each pair a result type with its sscanf format and share one template, which
 * creates a "C" locale, converts under it and frees it on every call.
 */
#include "c_locale_scan.hpp"

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <stdexcept>

namespace sao_test {
namespace {

// The C library's own conversion in the "C" locale: per thread on POSIX,
// through the runtime's _l functions on Windows.
template <typename T>
std::optional<T> scan_in_c_locale(const std::string &text, const char *format) {
#if defined(_WIN32)
    _locale_t c_locale = _create_locale(LC_ALL, "C");
    if (c_locale == nullptr) {
        throw std::runtime_error("no C locale");
    }
    T value{};
    int assigned = _sscanf_l(text.c_str(), format, c_locale, &value);
    _free_locale(c_locale);
    // A blank text gives EOF and "abc" gives 0, so both come back empty, while "12abc" gives 12.
    return assigned == 1 ? std::optional<T>(value) : std::nullopt;
#else
    locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c_locale == static_cast<locale_t>(nullptr)) {
        throw std::runtime_error("no C locale");
    }
    locale_t previous = uselocale(c_locale);
    T value{};
    int assigned = std::sscanf(text.c_str(), format, &value);
    // The thread's earlier locale goes back first, because freeing one still in use is undefined.
    uselocale(previous);
    freelocale(c_locale);
    return assigned == 1 ? std::optional<T>(value) : std::nullopt;
#endif
}

} // namespace

std::optional<long> c_scan_long(const std::string &text) {
    // The format must match the template's type, since sscanf writes through an untyped pointer.
    return scan_in_c_locale<long>(text, "%ld");
}
std::optional<short> c_scan_short(const std::string &text) {
    return scan_in_c_locale<short>(text, "%hd");
}
std::optional<double> c_scan_double(const std::string &text) {
    return scan_in_c_locale<double>(text, "%lf");
}

} // namespace sao_test
