// SPDX-License-Identifier: MIT
// The layout of the SAO catalogue file: the record lengths, the recognition
// of a file's layout by its first line end (the reader's, and stars-probe's
// check and install), the columns of the fields that the reader uses, the
// unknown magnitude.  Columns count from 1 in the catalogue's own
// description; the offsets here count from 0.
#pragma once

#include <cstddef>

namespace stars_sao {

// Every record takes 205 bytes of the file: 204 columns and a line feed.
// Record i starts at byte 205 * i; records are found by this stride alone.
inline constexpr std::size_t record_length = 205;

// The same catalogue with carriage return and line feed ending each line
// (what a text-mode download or a Windows copy makes): 206 bytes a record,
// the fields in the same columns.
inline constexpr std::size_t crlf_record_length = 206;

// Where the first record's line ends tells the two apart: column 205 holds
// the line feed of the catalogue's own layout, or the carriage return of
// the CR LF one.
inline constexpr std::size_t line_end_column = 204;

// The layouts a file can have, as the first record's line end tells them.
enum class record_layout {
    line_feed,       // the catalogue's own: 205-byte records
    crlf,            // its CR LF copy: 206-byte records
    not_a_catalogue, // anything else: gzip, zip, a web page, another record length
};

// The layout that a file's bytes from line_end_column on say: `line_end`
// holds the byte in column 205 and, where the file goes on past it, the one
// after (`available` is 1 or 2).  A line feed in column 205 is the
// catalogue's own layout; a carriage return there and a line feed after it,
// the CR LF copy; anything else is not a catalogue the reader decodes.  The
// reader and the tools that check or install catalogues all recognise a
// file by this.
constexpr record_layout recognise_layout(const char *line_end, std::size_t available) noexcept {
    if (available >= 1 && line_end[0] == '\n') {
        return record_layout::line_feed;
    }
    if (available >= 2 && line_end[0] == '\r' && line_end[1] == '\n') {
        return record_layout::crlf;
    }
    return record_layout::not_a_catalogue;
}

// The distance from one record to the next in each layout (0: none).
constexpr std::size_t record_stride(record_layout layout) noexcept {
    switch (layout) {
    case record_layout::line_feed: return record_length;
    case record_layout::crlf: return crlf_record_length;
    case record_layout::not_a_catalogue: return 0;
    }
    return 0;
}

// Columns 1 to 177 hold every field the reader uses.
inline constexpr std::size_t decoded_columns = 177;

// The magnitude the catalogue gives a star whose magnitude is unknown; a
// record without a magnitude (deleted stars have blank fields) gets it too.
inline constexpr double unknown_magnitude = 99.9;

// Where a field stands: 0-based offset into the line and width.
struct column_span {
    std::size_t offset;
    std::size_t width;
};

inline constexpr column_span catalogue_number_columns{0, 6};   // columns 1-6
inline constexpr std::size_t deleted_flag_column = 6;          // 7: "D" for a deleted star
inline constexpr column_span magnitude_columns{80, 4};         // 81-84
inline constexpr std::size_t spectral_class_column = 84;       // 85
inline constexpr column_span spectral_subclass_columns{85, 1}; // 86
inline constexpr column_span ra_hours_columns{150, 2};         // 151-152
inline constexpr column_span ra_minutes_columns{152, 2};       // 153-154
inline constexpr column_span ra_seconds_columns{154, 6};       // 155-160
inline constexpr std::size_t dec_sign_column = 167;            // 168
inline constexpr column_span dec_degrees_columns{168, 2};      // 169-170
inline constexpr column_span dec_minutes_columns{170, 2};      // 171-172
inline constexpr column_span dec_seconds_columns{172, 5};      // 173-177

static_assert(dec_seconds_columns.offset + dec_seconds_columns.width == decoded_columns);

} // namespace stars_sao
