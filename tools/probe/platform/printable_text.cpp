// SPDX-License-Identifier: MIT
#include "platform/printable_text.hpp"

#include <cstddef>

namespace stars_probe {

namespace {

// The length of the UTF-8 character that starts `text`, 0 when it does not
// start one (a stray continuation byte, an overlong form, a surrogate, a
// sequence cut short).
std::size_t utf8_length(std::string_view text) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(0);
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would pass U+10FFFF, so
    // they get length 0 along with ASCII and continuation bytes.
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    // This comes before any later byte is read, so a sequence cut short is never indexed past its
    // end.
    if (length == 0 || text.size() < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            return 0;
        }
    }
    unsigned char second = byte(1);
    // The second byte decides what the lead leaves open: E0 80 to 9F and F0 80 to 8F are overlong,
    // ED A0 and up are surrogates, F4 90 and up lie beyond U+10FFFF.
    bool overlong_or_beyond = (lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
                              (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90);
    return overlong_or_beyond ? 0 : length;
}

void append_hex(std::string &out, const char *prefix, unsigned char value) {
    constexpr char digits[] = "0123456789abcdef";
    out += prefix;
    out += digits[value >> 4];
    out += digits[value & 0xF];
}

} // namespace

std::string printable_text(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t k = 0; k < text.size();) {
        auto byte = static_cast<unsigned char>(text[k]);
        if (std::size_t length = byte >= 0x80 ? utf8_length(text.substr(k)) : 0) {
            auto second = static_cast<unsigned char>(text[k + 1]);
            if (byte == 0xC2 && second < 0xA0) {
                append_hex(shown, "\\u00", second); // a C1 control
            } else {
                shown.append(text.substr(k, length));
            }
            k += length;
            continue;
        }
        switch (byte) {
        case '\t': shown += "\\t"; break;
        case '\n': shown += "\\n"; break;
        case '\r': shown += "\\r"; break;
        default:
            if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte < 0xA0)) {
                append_hex(shown, "\\x", byte);
            } else {
                shown += static_cast<char>(byte);
            }
        }
        // A byte that starts no valid character advances by one only, so what follows is examined
        // afresh: in E2 1B the E2 is copied and the 1B still becomes \x1b.
        ++k;
    }
    return shown;
}

} // namespace stars_probe
