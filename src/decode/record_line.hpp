// SPDX-License-Identifier: MIT
// A record's line as the decoder reads it outside the fast paths: where it
// ends and whether a NUL byte stands in it, found in one look, and a field
// of it cut short where it ends and at a NUL.  The decoder's own, for the
// general reading of a record and for line_length and line_field
// (sao_record.hpp), which record_line.cpp defines.
#pragma once

#include <cstddef>
#include <cstring>

#include "field_scan.hpp"
#include "sao_layout.hpp"

namespace stars_sao {

// A line of a record: its length, and whether a NUL byte stands in it.
struct record_line {
    std::size_t length;
    bool holds_nul;
};

// The line of the record that starts at `record`, of which `available`
// bytes exist: up to its first line feed within the decoded columns, or up
// to the end of the bytes.
record_line line_of(const char *record, std::size_t available) noexcept;

// The field in `span` of a line of `length` bytes: its columns, cut short
// where the line ends and at a NUL byte.  Here, in line, for the general
// reading of a record; line_field is the same out of line.
inline field_text field_of_line(const char *record, std::size_t length, column_span span) noexcept {
    if (span.offset >= length) {
        return {record, 0};
    }
    std::size_t width = length - span.offset < span.width ? length - span.offset : span.width;
    const char *begin = record + span.offset;
    if (const void *nul = std::memchr(begin, '\0', width)) {
        width = static_cast<std::size_t>(static_cast<const char *>(nul) - begin);
    }
    return {begin, width};
}

} // namespace stars_sao
