// SPDX-License-Identifier: MIT
// Reads a catalogue file record by record with the reader's own decoder and
// lists what a user must know before trusting it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sao_layout.hpp"

namespace stars_probe {

// The kinds of finding, in the order they are reported.
enum class finding_kind {
    not_a_catalogue,    // in neither layout: gzip, zip, a web page, ...
    no_whole_record,    // shorter than one record
    carriage_returns,   // 206-byte records: lines end in CR LF
    trailing_bytes,     // bytes after the last whole record
    misplaced_line_end, // a record's line does not end in column 205
    line_feed_inside,   // a line feed within the first 177 columns
    nul_inside,         // a NUL byte within the first 177 columns
    deleted,            // "D" in column 7
    no_number,          // a field the reader converts holds no number
    out_of_range,       // a value no real star has
    unknown_magnitude,  // 99.9, the catalogue's mark for an unknown magnitude
    out_of_order,       // catalogue number not the record's place in the file
};
inline constexpr std::size_t finding_kinds = 12;

// Deleted records and unknown magnitudes are the catalogue's own marks, not
// damage, and the module reads CR LF lines as they are: these are listed as
// notes and leave the file clean.
constexpr bool is_note(finding_kind kind) {
    return kind == finding_kind::deleted || kind == finding_kind::unknown_magnitude ||
           kind == finding_kind::carriage_returns;
}

// A heading for each kind.
const char *kind_title(finding_kind kind);

struct finding {
    finding_kind kind;
    std::size_t record; // 1-based; 0 for the file as a whole
    std::string text;   // what is wrong and in which columns
};

struct check_report {
    // The layout the decoder's own recognition gives the file; for a file
    // shorter than one record, the catalogue's own.
    stars_sao::record_layout layout = stars_sao::record_layout::line_feed;
    std::size_t stride = 0;         // bytes a record (0: not a catalogue)
    std::size_t records = 0;        // whole records
    std::size_t trailing_bytes = 0; // after the last whole record
    std::vector<finding> findings;  // in file order within each kind

    std::size_t count(finding_kind kind) const;
    std::size_t faults() const; // findings that are not notes
};

// Checks the whole file's bytes.
check_report check_catalogue(std::string_view bytes);

} // namespace stars_probe
