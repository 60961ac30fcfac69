// SPDX-License-Identifier: MIT
// Files that a user may find named SAO and that are not the catalogue in a
// layout the module reads: what a failed or half-finished download leaves,
// and catalogues with another record length.  Built here byte by byte, so
// that every build's tests (the DLLs' under Wine too) use the same ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sao_test {

// The catalogue's CR LF copy: each record's 204 columns followed by a
// carriage return and a line feed, bytes after the last whole record kept.
inline std::string crlf_copy(const std::string &catalogue) {
    constexpr std::size_t record = 205;
    std::string copy;
    std::size_t whole = catalogue.size() / record;
    for (std::size_t i = 0; i < whole; ++i) {
        copy.append(catalogue, i * record, record - 1);
        copy += "\r\n";
    }
    copy.append(catalogue, whole * record, std::string::npos);
    return copy;
}

// The CRC-32 of gzip's trailer (the reflected polynomial 0xEDB88320).
inline std::uint32_t gzip_crc32(const std::string &bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// `content` as a gzip file, its deflate stream made of stored blocks: a
// valid .gz that gunzip expands back to `content`.
inline std::string gzip_file(const std::string &content) {
    auto little_endian = [](std::string &out, std::uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k) {
            out.push_back(static_cast<char>(value >> (8 * k) & 0xFF));
        }
    };
    std::string gz = {'\x1f', '\x8b', '\x08', '\0', '\0', '\0', '\0', '\0', '\0', '\x03'};
    constexpr std::size_t block = 65535;
    std::size_t at = 0;
    do {
        std::size_t size = content.size() - at < block ? content.size() - at : block;
        gz.push_back(at + size == content.size() ? '\x01' : '\x00'); // last block?
        little_endian(gz, static_cast<std::uint32_t>(size), 2);
        little_endian(gz, static_cast<std::uint32_t>(~size & 0xFFFF), 2);
        gz.append(content, at, size);
        at += size;
    } while (at < content.size());
    little_endian(gz, gzip_crc32(content), 4);
    little_endian(gz, static_cast<std::uint32_t>(content.size()), 4);
    return gz;
}

// The start of a zip archive holding the catalogue, its one member stored.
inline std::string zip_file(const std::string &content) {
    std::string zip = "PK\x03\x04";
    zip += std::string("\x0a\0\0\0\0\0\0\0\0\0", 10);
    zip += std::string(12, '\0'); // CRC, sizes: not needed to be recognised
    zip += std::string("\x03\0\0\0", 4);
    zip += "SAO";
    return zip + content;
}

// The page a failed download saves under the file's name.
inline std::string html_error_page() {
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\">"
                       "<title>404 Not Found</title></head>\n<body>\n<h1>Not Found</h1>\n"
                       "<p>The requested URL was not found on this server.  Check the address "
                       "of the catalogue and try again, or go back to the archive's front "
                       "page.</p>\n";
    while (page.size() < 2000) {
        page += "<p>&nbsp;</p>\n";
    }
    return page + "</body>\n</html>\n";
}

// The catalogue's records with `columns` columns each, then a line feed.
inline std::string other_record_length(const std::string &catalogue, std::size_t columns) {
    constexpr std::size_t record = 205;
    std::string bytes;
    for (std::size_t i = 0; i + record <= catalogue.size(); i += record) {
        std::string line = catalogue.substr(i, record - 1);
        line.resize(columns, ' ');
        bytes += line + "\n";
    }
    return bytes;
}

} // namespace sao_test
