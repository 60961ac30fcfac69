// SPDX-License-Identifier: MIT
// One record of a catalogue checked field by field, as the module reads
// its fields: what `check` reports of each record whose line end is in
// place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "catalogue/check.hpp"
#include "sao_layout.hpp"

namespace stars_probe {

// The catalogue number of the line that starts at `line`, `length` bytes
// long (its line end included), if it holds one.
std::optional<long> catalogue_number_of(const char *line, std::size_t length);

// Adds the findings of each record it checks to a report.
class record_checker {
public:
    explicit record_checker(check_report &report) : report_(report) {}

    // Checks a record whose line end is in place, record `number` of the
    // file (counting from 1); returns its catalogue number, if it holds one.
    std::optional<long> check(const char *record, std::size_t stride, std::size_t number);

private:
    // The catalogue's spectral types as its sources gave them: a class
    // letter and a digit (K0), or a letter alone, a letter in column 86
    // (Ap, Ma, Oe), a class the code table does not name (O, R, N, S, C,
    // WC, WN), a blank type.  The module gives every one its defined
    // values, and the forms without a named class or a digit are noted.
    // Only a subclass column holding neither a digit, a letter nor a blank
    // is worth a look.
    void check_spectral_type(const char *record, std::size_t stride, std::size_t line_length);
    void add(finding_kind kind, std::string text);
    void no_number(const char *name, stars_sao::column_span span);

    check_report &report_;
    std::size_t number_ = 0;
};

} // namespace stars_probe
