// SPDX-License-Identifier: MIT
// A catalogue judged by what the module reads: its findings, each of one
// kind, and what each kind means for the module and for install.  The
// content is taken block by block, so that a file of any size is checked
// in bounded memory: every finding is counted, and the first of each kind
// are kept to be listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/foreign_file.hpp"
#include "sao_layout.hpp"

namespace stars_probe {

// The kinds of finding, in the order they are reported.
enum class finding_kind {
    not_a_catalogue,    // another kind of file: gzip inside tar, zip, a web page, ...
    no_whole_record,    // shorter than one record
    incomplete,         // ends before the published catalogue's last record
    too_many_records,   // more records than six-column numbers allow
    misplaced_line_end, // lines that are not records and cannot be put back
    trailing_bytes,     // a record cut short after the last whole one
    line_feed_inside,   // a line feed within the first 177 columns
    nul_inside,         // a NUL byte within the first 177 columns
    gzip_compressed,    // the content is gzip data: install decompresses it
    utf16_text,         // text saved as UTF-16: install decodes it
    byte_order_mark,    // a UTF-8 byte-order mark before the first record
    mixed_line_ends,    // lines of 204 columns with the other layout's line end
    stripped_blanks,    // lines whose trailing blanks were stripped
    last_line_end_lost, // the last record without its line end
    padding_at_end,     // blank lines, NUL bytes or a Ctrl-Z the module would take for records
    no_number,          // a field the reader converts holds no number
    out_of_range,       // a value no real star has
    missing_numbers,    // catalogue numbers that no record has
    out_of_order,       // a catalogue number not the one the records before lead to
    carriage_returns,   // 206-byte records: the lines end in CR LF
    blank_lines_at_end, // blank lines, NUL bytes or a Ctrl-Z after the last record
    partial_catalogue,  // incomplete, as --partial says is meant
    deleted,            // "D" in column 7
    unknown_magnitude,  // 99.9, the catalogue's mark for an unknown magnitude
    unnamed_class,      // a spectral type whose class the code table does not name
    no_subclass_digit,  // a spectral type without a digit in column 86
};
inline constexpr std::size_t finding_kinds = 26;

// What a kind means:
// - refused: install refuses the file, for it would give the host no table
//   or stars that differ from the file's text;
// - repaired: the module refuses the file as it is, or reads it otherwise
//   than its text says, and install repairs it exactly;
// - erratum: a field the module reads into its defined value, or numbers
//   out of step; reported, and install installs the file;
// - note: what the catalogue holds anyway (and what --partial means); the
//   file is clean.
enum class severity { refused, repaired, erratum, note };
severity severity_of(finding_kind kind);

// A heading for each kind.
const char *kind_title(finding_kind kind);

// The catalogue as published: 258,997 records numbered 1 to 258,997.
inline constexpr long published_records = 258'997;

// More records than this cannot be the catalogue: its numbers have six
// columns.  It bounds what install holds, too.
inline constexpr std::size_t most_records = 999'999;

struct finding {
    finding_kind kind;
    std::size_t record; // 1-based; 0 for the file as a whole
    std::string text;   // what is wrong and in which columns
};

// The findings of one kind: how many, the first of them, and for the
// spectral types the forms counted by their text.
struct finding_tally {
    std::size_t count = 0;
    std::vector<finding> first;               // at most check_settings::kept of them
    std::map<std::string, std::size_t> forms; // spectral kinds only
};

struct check_settings {
    std::size_t kept = 20;      // findings of each kind kept to be listed
    bool partial_meant = false; // a catalogue that ends early is a note, not refused
    next_step_names names;      // how next steps name the file and the directory
};

struct check_report {
    check_settings settings;
    // The layout of the records (the line end of the first of them); for a
    // file shorter than one record, the catalogue's own.
    stars_sao::record_layout layout = stars_sao::record_layout::line_feed;
    std::size_t stride = 0;         // bytes a record (0: not a catalogue)
    std::size_t records = 0;        // records found, repaired as install repairs them
    std::size_t content_bytes = 0;  // what was checked, decompressed and decoded
    std::size_t trailing_bytes = 0; // after the last record: padding, which install drops
    std::size_t padding_lines = 0;  // of it: blank lines, NUL bytes, Ctrl-Z marks
    std::size_t padding_nul_bytes = 0;
    std::size_t padding_ctrl_z = 0;
    long first_number = 0; // the first and the last catalogue number read; 0: none
    long last_number = 0;
    // The file as the module reads it, before any repair: whether it reads
    // it or refuses it ("SAO format Error"), and how many stars it reads.
    bool module_reads = false;
    std::size_t module_records = 0;
    std::uint64_t file_bytes = 0;

    std::vector<finding_tally> tallies = std::vector<finding_tally>(finding_kinds);

    const finding_tally &of(finding_kind kind) const {
        return tallies[static_cast<std::size_t>(kind)];
    }
    std::size_t count(finding_kind kind) const { return of(kind).count; }
    std::size_t count(severity which) const; // findings of that severity
    std::size_t faults() const;              // findings that are not notes
    bool installable() const { return count(severity::refused) == 0; }
    // The first finding of the most serious kind there is, refused before
    // repaired before erratum; null when there are only notes.
    const finding *first_fault() const;

    void add(finding_kind kind, std::size_t record, std::string text);
    // A spectral type's form, counted under its text.
    void add_form(finding_kind kind, const std::string &form);
};

// Where the records go as the check finds them, each as install writes it:
// 204 columns and a line feed.
class record_sink {
public:
    virtual ~record_sink() = default;
    // False to stop: more than the sink can hold.
    virtual bool take(std::string_view record) = 0;
};

// The check of a catalogue's content, given block by block in file order
// (decompressed and decoded: see catalogue/source.hpp).  When `sink` is
// given, each record is passed to it, repaired.
class catalogue_check {
public:
    explicit catalogue_check(const check_settings &settings, record_sink *sink = nullptr);
    ~catalogue_check();
    catalogue_check(const catalogue_check &) = delete;
    catalogue_check &operator=(const catalogue_check &) = delete;

    // False once nothing more is needed (the content is not a catalogue, or
    // the sink is full): the rest need not be read.
    bool take(std::string_view block);
    // The report, once the content has ended.
    check_report finish();
    // Records found so far.
    std::size_t records() const;

private:
    class walk;
    std::unique_ptr<walk> walk_;
};

// Whether the module reads a file, and how many stars, as its bytes come
// block by block: the layout that its first record's line end gives, and
// every record of it ending in that line end.
class module_view {
public:
    void take(std::string_view block);
    bool reads() const;
    // The stars it reads when it reads the file.
    std::size_t records() const;
    std::uint64_t length() const { return length_; }

private:
    std::string head_;       // the file's first bytes, until its layout is known
    std::size_t stride_ = 0; // 0 until known or when not a catalogue
    bool broken_ = false;
    bool known_ = false;
    std::uint64_t length_ = 0;
    std::uint64_t next_feed_ = 0; // where the next record's line feed must stand
    char last_byte_ = 0;          // of the block before
};

// A number with thousands separators, as the reports write counts:
// "258,997".
std::string with_separators(std::uint64_t value);

// "150,000 of the catalogue's 258,997 records, numbers 1 to 150,000": how
// much of the published catalogue `records` records numbered `first` to
// `last` are (0: no number read).
std::string counted_records(std::size_t records, long first, long last);

} // namespace stars_probe
