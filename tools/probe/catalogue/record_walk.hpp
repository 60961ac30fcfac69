// SPDX-License-Identifier: MIT
// The records of a catalogue's content found one line after the other, as
// its bytes come block by block: each record checked field by field and
// handed on repaired (its line end the catalogue's, its trailing blanks
// put back), a line that is no record named once and not once for every
// record after it, what follows the last record, the catalogue numbers in
// order, and whether the catalogue is whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/check.hpp"
#include "catalogue/number_order.hpp"
#include "catalogue/record_check.hpp"

namespace stars_probe {

class catalogue_check::walk {
public:
    walk(const check_settings &settings, record_sink *sink);

    bool take(std::string_view block);
    check_report finish();
    std::size_t records() const { return report_.records; }

private:
    // The lines of the buffer from `at_`, as far as they are whole (all of
    // them at the end of the content).
    void run(bool at_end);
    // The first bytes: another kind of file is named and the walk stops.
    bool starts_as_another_kind();
    // One line, `text` its bytes without the line feed, `ended` whether it
    // had one.
    void line(std::string_view text, bool ended);
    void classify(std::string_view text, bool ended);
    void end_long_line(bool ended);
    // A record's columns, repaired to 204 and a line feed, and checked.
    void record(std::string_view cols, bool ended);
    // A record as the module reads it, by its layout's stride, with a line
    // feed inside it.
    void record_with_line_feed(std::string_view bytes);
    void check_record(const char *record, std::size_t length);
    // A line that is no record: counted into the run of such lines, which
    // is named once when a record follows or the content ends.
    void bad_line(std::size_t length, bool ended, bool joined);
    void end_bad_run(bool at_end);
    void add_padding(std::size_t bytes, std::size_t lines, std::size_t nuls, std::size_t ctrl_z);
    void end_padding_between_records();
    void number_seen(std::optional<long> number, bool in_record);
    std::string padding_text() const;
    void report_end();
    void report_no_record();
    void report_completeness();

    check_settings settings_;
    record_sink *sink_;
    check_report report_;
    record_checker checker_;
    std::string head_;   // the content's first bytes, to tell what it is
    std::string buffer_; // the content not yet walked, from at_
    std::size_t at_ = 0;
    std::size_t position_ = 0; // records and lines out of step so far
    bool started_ = false;
    bool stopped_ = false;
    bool layout_known_ = false;

    // A line longer than any record, still coming: its length so far, its
    // NUL bytes and whether every byte of it is padding.
    std::size_t long_line_ = 0;
    std::size_t long_line_nuls_ = 0;
    bool long_line_padding_ = true;

    // Lines that are no record, one after the other.
    struct bad_run {
        std::size_t lines = 0;
        std::size_t bytes = 0;
        std::size_t first_record = 0;
        std::size_t only_length = 0; // the first line's, with its line end
        bool only_ended = true;
        bool only_joined = false; // two records' columns in one line
    } bad_;

    // Padding (blank lines, NUL bytes, Ctrl-Z marks) after the last record
    // so far: dropped at the end, a fault between records.
    struct padding {
        std::size_t bytes = 0;
        std::size_t lines = 0;
        std::size_t nul_bytes = 0;
        std::size_t ctrl_z = 0;
    } padding_;

    number_order numbers_;
};

} // namespace stars_probe
