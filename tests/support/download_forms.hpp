// SPDX-License-Identifier: MIT
// Archives and compressed files that a download of the catalogue can be,
// besides gzip: a tar archive made whole, and the first bytes of bzip2, xz
// and compress data, which is all that names them.  Built byte by byte, so
// that every build's tests (under Wine too) use the same ones.
#pragma once

#include <cstdio>
#include <string>

namespace sao_test {

// A tar archive holding `content` as its one member `name`, as tar -cf
// makes it: a ustar header, the content padded to 512 bytes, and the two
// blocks of zeros that end an archive.
inline std::string tar_file(const std::string &content, const std::string &name = "sao.dat") {
    std::string header(512, '\0');
    auto put = [&](std::size_t at, const std::string &text) {
        header.replace(at, text.size(), text);
    };
    auto octal = [](unsigned long long value, int digits) {
        char text[32];
        std::snprintf(text, sizeof text, "%0*llo", digits, value);
        return std::string(text);
    };
    put(0, name);
    put(100, octal(0644, 7));
    put(108, octal(0, 7));
    put(116, octal(0, 7));
    put(124, octal(content.size(), 11));
    put(136, octal(0, 11));
    put(148, std::string(8, ' ')); // counted as spaces in its own sum
    header[156] = '0';             // a regular file
    put(257, std::string("ustar\0"
                         "00",
                         8));
    unsigned sum = 0;
    for (unsigned char byte : header) {
        sum += byte;
    }
    put(148, octal(sum, 6) + std::string("\0 ", 2));
    std::string archive = header + content;
    archive.resize((archive.size() + 511) / 512 * 512, '\0');
    return archive + std::string(1024, '\0');
}

// The start of bzip2 data: its magic, block size and first block's magic.
inline std::string bzip2_start(const std::string &rest) {
    return "BZh91AY&SY" + rest;
}

// The start of xz data: its magic and stream flags.
inline std::string xz_start(const std::string &rest) {
    return std::string("\xFD"
                       "7zXZ\0\0\x04",
                       8) +
           rest;
}

// The start of data made by compress (.Z): its magic and flags.
inline std::string compress_start(const std::string &rest) {
    return std::string("\x1f\x9d\x90", 3) + rest;
}

} // namespace sao_test
