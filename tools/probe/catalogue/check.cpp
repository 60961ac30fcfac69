// SPDX-License-Identifier: MIT
// The report of a check: what each kind of finding means, the findings
// counted and the first of each kind kept; and the module's own view of a
// file, its layout and whether every record ends in its line end.

#include "catalogue/check.hpp"

#include <algorithm>

#include "catalogue/record_walk.hpp"

namespace stars_probe {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new kind left out here. The choice reaches far: a kind made refused turns installable() false
// for a report that counts one, and a kind made a note drops out of faults() and first_fault().
severity severity_of(finding_kind kind) {
    switch (kind) {
    case finding_kind::not_a_catalogue:
    case finding_kind::no_whole_record:
    case finding_kind::incomplete:
    case finding_kind::too_many_records:
    case finding_kind::misplaced_line_end:
    case finding_kind::trailing_bytes:
    case finding_kind::line_feed_inside:
    case finding_kind::nul_inside: return severity::refused;
    case finding_kind::gzip_compressed:
    case finding_kind::utf16_text:
    case finding_kind::byte_order_mark:
    case finding_kind::mixed_line_ends:
    case finding_kind::stripped_blanks:
    case finding_kind::last_line_end_lost:
    case finding_kind::padding_at_end: return severity::repaired;
    case finding_kind::no_number:
    case finding_kind::out_of_range:
    case finding_kind::missing_numbers:
    case finding_kind::out_of_order: return severity::erratum;
    case finding_kind::carriage_returns:
    case finding_kind::blank_lines_at_end:
    case finding_kind::partial_catalogue:
    case finding_kind::deleted:
    case finding_kind::unknown_magnitude:
    case finding_kind::unnamed_class:
    case finding_kind::no_subclass_digit: return severity::note;
    }
    // Reached only by a value that is no enumerator; it gets the strictest severity rather than
    // passing as a note.
    return severity::refused;
}

// The titles are string literals: the pointer stays valid for the whole run and is not the
// caller's to free.
const char *kind_title(finding_kind kind) {
    switch (kind) {
    case finding_kind::not_a_catalogue: return "not the catalogue";
    case finding_kind::no_whole_record: return "no whole record";
    case finding_kind::incomplete: return "an incomplete catalogue";
    case finding_kind::too_many_records: return "more records than the catalogue can number";
    case finding_kind::misplaced_line_end:
        return "records that do not end where the layout puts the line end";
    case finding_kind::trailing_bytes: return "bytes after the last whole record";
    case finding_kind::line_feed_inside: return "records with a line feed inside";
    case finding_kind::nul_inside: return "NUL bytes inside records";
    case finding_kind::gzip_compressed: return "gzip-compressed data";
    case finding_kind::utf16_text: return "text saved as UTF-16";
    case finding_kind::byte_order_mark: return "a UTF-8 byte-order mark before the first record";
    case finding_kind::mixed_line_ends: return "lines with the other line end";
    case finding_kind::stripped_blanks: return "lines whose trailing blanks were stripped";
    case finding_kind::last_line_end_lost: return "the last record without its line end";
    case finding_kind::padding_at_end: return "padding after the last record";
    case finding_kind::no_number: return "fields without a number";
    case finding_kind::out_of_range: return "values out of range";
    case finding_kind::missing_numbers: return "catalogue numbers missing";
    case finding_kind::out_of_order: return "catalogue numbers out of order";
    case finding_kind::carriage_returns: return "lines ending in carriage return and line feed";
    case finding_kind::blank_lines_at_end: return "blank lines after the last record";
    case finding_kind::partial_catalogue: return "a partial catalogue";
    case finding_kind::deleted: return "records flagged deleted";
    case finding_kind::unknown_magnitude: return "unknown magnitudes (99.9)";
    case finding_kind::unnamed_class:
        return "spectral classes that the code table does not name (class other)";
    case finding_kind::no_subclass_digit:
        return "spectral types without a subclass digit (subclass 0)";
    }
    return "?";
}

// Sums the counters, not the findings kept, so the total holds past settings.kept: 50 findings of
// one kind with 20 kept add 50. The cast from index to kind needs the enumerators to run from 0
// without gaps and finding_kinds to equal their number.
std::size_t check_report::count(severity which) const {
    std::size_t total = 0;
    for (std::size_t k = 0; k < finding_kinds; ++k) {
        if (severity_of(static_cast<finding_kind>(k)) == which) {
            total += tallies[k].count;
        }
    }
    return total;
}

// A report that holds only carriage returns and deleted records has zero faults.
std::size_t check_report::faults() const {
    return count(severity::refused) + count(severity::repaired) + count(severity::erratum);
}

// Goes through the kinds once for each severity, so the order of the enumerators decides within a
// severity, not the place in the file: missing_numbers at record 900 comes before out_of_order at
// record 5. The pointer leads into this report's tallies, so a later add() to that kind may
// invalidate it.
const finding *check_report::first_fault() const {
    for (severity which : {severity::refused, severity::repaired, severity::erratum}) {
        for (std::size_t k = 0; k < finding_kinds; ++k) {
            if (severity_of(static_cast<finding_kind>(k)) == which && !tallies[k].first.empty()) {
                return &tallies[k].first.front();
            }
        }
    }
    return nullptr;
}

void check_report::add(finding_kind kind, std::size_t record, std::string text) {
    finding_tally &tally = tallies[static_cast<std::size_t>(kind)];
    // Counted before the limit is looked at: with 20 kept, the 21st finding loses its text but
    // still counts.
    ++tally.count;
    if (tally.first.size() < settings.kept) {
        tally.first.push_back({kind, record, std::move(text)});
    }
}

// Leaves the tally's `first` empty: a kind reported this way has counters by form but no finding
// with a record number.
void check_report::add_form(finding_kind kind, const std::string &form) {
    // The forms a spectral type's three columns can hold are few in the
    // catalogue; a file of any bytes could hold millions, so past a few
    // hundred they are counted together.
    constexpr std::size_t most_forms = 256;
    finding_tally &tally = tallies[static_cast<std::size_t>(kind)];
    ++tally.count;
    // Looked up before the limit is tested, so a form already listed keeps its own exact counter
    // once the map is full.
    auto known = tally.forms.find(form);
    if (known != tally.forms.end()) {
        ++known->second;
    } else if (tally.forms.size() < most_forms) {
        tally.forms.emplace(form, 1);
    } else {
        // This shared key comes on top of the limit, so the map ends at 257 entries at most.
        ++tally.forms["(other forms)"];
    }
}

catalogue_check::catalogue_check(const check_settings &settings, record_sink *sink)
    : walk_(std::make_unique<walk>(settings, sink)) {}

// Defaulted here, where record_walk.hpp has made walk a complete type; unique_ptr could not delete
// a class that is only declared, as in the header.
catalogue_check::~catalogue_check() = default;

bool catalogue_check::take(std::string_view block) {
    return walk_->take(block);
}

check_report catalogue_check::finish() {
    return walk_->finish();
}

std::size_t catalogue_check::records() const {
    return walk_->records();
}

void module_view::take(std::string_view block) {
    using stars_sao::line_end_column;
    // The file offset of the block's first byte. next_feed_ is a file offset too, so subtracting
    // start turns it into an index into this block.
    const std::uint64_t start = length_;
    length_ += block.size();
    if (!known_) {
        // The first record's line end, and the byte after it: the layout.
        head_.append(block.substr(0, std::min(block.size(), line_end_column + 2 - head_.size())));
        // With fewer than 206 bytes the two at the line end are not both here, and no second line
        // feed can be due, so returning before the loop skips no check.
        if (head_.size() < line_end_column + 2) {
            return; // decided at the end, by reads()
        }
        known_ = true;
        stride_ = stars_sao::record_stride(
            stars_sao::recognise_layout(head_.data() + line_end_column, 2));
        // A stride of 0 makes the next line wrap to a huge offset; broken_ keeps the loop from
        // ever using it.
        broken_ = stride_ == 0;
        // For 205-byte records this is 409, the zero-based offset of the second record's line
        // feed; for 206-byte records it is 411.
        next_feed_ = 2 * std::uint64_t{stride_} - 1; // the first record's is the layout's own
    }
    // Every record's last byte is a line feed, and in the CR LF layout the
    // byte before it a carriage return.
    for (; !broken_ && next_feed_ < length_; next_feed_ += stride_) {
        bool feed = block[static_cast<std::size_t>(next_feed_ - start)] == '\n';
        bool return_before = true;
        if (stride_ == stars_sao::crlf_record_length) {
            // When the line feed opens the block, its carriage return was the last byte of the
            // block before, which only last_byte_ still holds.
            return_before = next_feed_ > start
                                ? block[static_cast<std::size_t>(next_feed_ - 1 - start)] == '\r'
                                : last_byte_ == '\r';
        }
        broken_ = !feed || !return_before;
    }
    // An empty block has no last byte to take, and the one remembered must stay.
    if (!block.empty()) {
        last_byte_ = block.back();
    }
}

// Whole records only: 500 bytes at a stride of 205 give 2. The number means something only while
// reads() is true, so check_file reports 0 otherwise.
std::size_t module_view::records() const {
    if (!known_) {
        return head_.size() >= stars_sao::record_length ? 1 : 0;
    }
    return stride_ == 0 ? 0 : static_cast<std::size_t>(length_ / stride_);
}

// Judges the bytes taken so far, so it is the file's answer only after the last block. An empty
// file reads, with 0 records.
bool module_view::reads() const {
    if (!known_) {
        // Shorter than a record and a byte: one record at most, ending in
        // a line feed, or no whole record and no line feed at all.
        if (head_.size() < stars_sao::record_length) {
            return head_.find('\n') == std::string::npos;
        }
        return head_[stars_sao::line_end_column] == '\n';
    }
    return !broken_;
}

// Only `first` is tested for 0; `last` is then left out of the text.
std::string counted_records(std::size_t records, long first, long last) {
    std::string numbers = first == 0
                              ? std::string("none with a catalogue number that reads")
                              : "numbers " + with_separators(static_cast<std::uint64_t>(first)) +
                                    " to " + with_separators(static_cast<std::uint64_t>(last));
    return with_separators(records) + " of the catalogue's " + with_separators(published_records) +
           " records, " + numbers;
}

std::string with_separators(std::uint64_t value) {
    std::string digits = std::to_string(value);
    // Works from the right, so an insertion never shifts a position still to come: 1234567 becomes
    // 1234,567 and then 1,234,567. Stopping at 3 keeps 258997 from getting a leading comma.
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

} // namespace stars_probe
