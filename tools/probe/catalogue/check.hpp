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
    byte_order_mark,    // a UTF-8 byte-order mark before the first record
    carriage_returns,   // 206-byte records: lines end in CR LF
    misplaced_line_end, // a record that does not end where its layout puts the line end
    trailing_bytes,     // bytes after the last whole record
    blank_lines_at_end, // empty lines after the last record, shorter than one
    line_feed_inside,   // a line feed within the first 177 columns
    nul_inside,         // a NUL byte within the first 177 columns
    deleted,            // "D" in column 7
    no_number,          // a field the reader converts holds no number
    out_of_range,       // a value no real star has
    unknown_magnitude,  // 99.9, the catalogue's mark for an unknown magnitude
    unnamed_class,      // a class the code table does not name: class other
    no_subclass_digit,  // no digit in column 86: subclass 0
    missing_numbers,    // catalogue numbers that no record has
    out_of_order,       // catalogue number not the one the records before lead to
};
inline constexpr std::size_t finding_kinds = 17;

// The catalogue's own marks and forms are not damage: deleted records,
// unknown magnitudes, the spectral types that have no class letter of the
// code table or no subclass digit (the module gives them their defined
// values, class other and subclass 0).  Nor are CR LF lines, which the
// module reads as they are, or blank lines after the last record, which it
// does not read.  These are listed as notes and leave the file clean.
constexpr bool is_note(finding_kind kind) {
    switch (kind) {
    case finding_kind::carriage_returns:
    case finding_kind::blank_lines_at_end:
    case finding_kind::deleted:
    case finding_kind::unknown_magnitude:
    case finding_kind::unnamed_class:
    case finding_kind::no_subclass_digit: return true;
    default: return false;
    }
}

// A heading for each kind.
const char *kind_title(finding_kind kind);

struct finding {
    finding_kind kind;
    std::size_t record; // 1-based; 0 for the file as a whole
    std::string text;   // what is wrong and in which columns
};

struct check_report {
    // The layout the decoder's own recognition gives the file (after a
    // byte-order mark, if it has one); for a file shorter than one record,
    // the catalogue's own.
    stars_sao::record_layout layout = stars_sao::record_layout::line_feed;
    std::size_t stride = 0;         // bytes a record (0: not a catalogue)
    std::size_t records = 0;        // whole records, as the module counts them
    std::size_t trailing_bytes = 0; // after the last whole record
    // The records found one line after the other, where a byte lost or
    // added shifts the ones after it: `records` when none is shifted.
    std::size_t records_found = 0;
    // Whether the module reads the file, or refuses it ("SAO format
    // Error"): it reads `records` stars when it does.
    bool module_reads = false;
    std::vector<finding> findings; // in file order within each kind

    std::size_t count(finding_kind kind) const;
    std::size_t faults() const; // findings that are not notes
    // The first finding that is not a note, in the order of the report;
    // null when there is none.
    const finding *first_fault() const;
};

// Checks the whole file's bytes.
check_report check_catalogue(std::string_view bytes);

} // namespace stars_probe
