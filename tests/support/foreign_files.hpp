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

// A fixture file and what it stands for.
struct named_file {
    std::string what;
    std::string bytes;
};

// Files that begin like the catalogue, or are too short to tell, and whose
// records do not all end where the layout puts their line ends, or which
// hold a line feed where no catalogue line has one: what damaged copies,
// odd downloads and crashes leave.  Each must be refused as not in the
// catalogue's format, never read as a table.  `catalogue` is the bytes of
// a catalogue of 1000 records or more; the records of each file are its
// own, so that every other byte would decode.
inline std::vector<named_file> out_of_place_files(const std::string &catalogue) {
    constexpr std::size_t record = 205;
    const std::size_t records = catalogue.size() / record;
    auto with_byte = [&](std::size_t at, char byte) {
        std::string bytes = catalogue;
        bytes[at] = byte;
        return bytes;
    };
    auto line_end_of = [&](std::size_t index) { return index * record + record - 1; };
    const std::size_t inside_500 = 500 * record + 90;
    std::string lost = catalogue.substr(0, inside_500) + catalogue.substr(inside_500 + 1);
    std::string added = catalogue.substr(0, inside_500) + "7" + catalogue.substr(inside_500);
    std::string crlf = crlf_copy(catalogue);
    const std::size_t cr_of_101 = 100 * (record + 1) + record - 1; // line 101 ends in LF alone
    std::string bare_lf = crlf.substr(0, cr_of_101) + crlf.substr(cr_of_101 + 1);
    std::string one_crlf =
        catalogue.substr(0, line_end_of(300)) + "\r" + catalogue.substr(line_end_of(300));
    std::string gzip = gzip_file(catalogue);
    gzip[record - 1] = '\n'; // as one gzip download in 256 has it
    std::string page = "<!DOCTYPE html>\n<html><head><title>403 Forbidden</title></head>"
                       "<body><h1>Forbidden</h1><p>You do not have access.</p></body></html>\n";
    return {
        {"a blank for the line feed of record 500", with_byte(line_end_of(500), ' ')},
        {"a NUL for the line feed of the last record", with_byte(line_end_of(records - 1), '\0')},
        {"a byte lost in record 500", lost},
        {"a byte added in record 500", added},
        {"a CR LF copy whose line 101 ends in a line feed alone", bare_lf},
        {"a CR LF copy whose last line ends in a line feed alone",
         crlf.substr(0, crlf.size() - 2) + "\n" + std::string(record - 1, ' ')},
        {"the catalogue with one line ending in CR LF", one_crlf},
        {"two records, then NUL bytes from a crash",
         catalogue.substr(0, 2 * record) + std::string(3 * record, '\0')},
        {"a gzip download whose byte 205 is a line feed", gzip},
        {"a short web page", page},
        {"a file of one line feed", "\n"},
        {"a record cut short, with its line feed", catalogue.substr(0, 120) + "\n"},
    };
}

} // namespace sao_test
