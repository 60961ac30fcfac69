// SPDX-License-Identifier: MIT
// One record of a catalogue checked field by field, as the module reads
// its fields: what `check` reports of each record whose line end is in
// place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/check.hpp"
#include "sao_layout.hpp"

namespace stars_probe {

// The catalogue number of the line that starts at `line`, `length` bytes
// long (its line end included), if it holds one.
std::optional<long> catalogue_number_of(const char *line, std::size_t length);

// Whether `line` (a record's text without its line end, shorter than a
// record) is what stripping trailing blanks leaves of one: it ends where
// one of the catalogue's fields after column 177 ends, and every field that
// the module decodes stands where the layout puts it, written as the
// catalogue writes it (the catalogue number's digits, two-column numbers,
// the points of the magnitude and the seconds in their columns).  A line
// cut short, or one that lost or gained a byte, does not.
bool fields_in_their_columns(std::string_view line);

// Whether `line` reads as a record flagged deleted: a catalogue number in
// columns 1-6 and "D" in column 7 (the rest of such a record is blank).
bool reads_as_deleted_record(std::string_view line);

// Adds the findings of each record it checks to a report.
class record_checker {
public:
    explicit record_checker(check_report &report) : report_(report) {}

    // Checks a record whose line end is in place, record `number` of the
    // file (counting from 1); returns its catalogue number, if it holds one.
    std::optional<long> check(const char *record, std::size_t stride, std::size_t number);

private:
    // The spectral type is text as the catalogue's sources gave it: a
    // class letter and a digit (K0), a letter alone, a letter in column 86
    // (Ap, Ma, Oe), a class the code table does not name (O, R, N, S, C,
    // WC, WN), a blank type, or any other bytes.  Whatever it holds, the
    // module gives the star a defined class and subclass, so no form is a
    // finding: the forms given class other or subclass 0 are counted, by
    // their text, as notes.
    void check_spectral_type(const char *record, std::size_t stride, std::size_t line_length);
    void add(finding_kind kind, std::string text);
    void no_number(const char *name, stars_sao::column_span span);

    check_report &report_;
    std::size_t number_ = 0;
};

} // namespace stars_probe
