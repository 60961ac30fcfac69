// SPDX-License-Identifier: MIT
// A catalogue file checked as a whole: its layout as the module recognises
// it, the records one line after the other (a byte lost or added found once,
// not for every record after it), what follows the last record, and the
// catalogue numbers in order.

#include "catalogue/check.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "field_scan.hpp"
#include "catalogue/foreign_file.hpp"
#include "catalogue/record_check.hpp"
#include "sao_layout.hpp"
#include "sao_record.hpp"

namespace stars_probe {
namespace {

using stars_sao::column_span;
using stars_sao::crlf_record_length;
using stars_sao::field_text;

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// "a byte", "3 bytes".
std::string bytes_text(std::size_t count) {
    return count == 1 ? std::string("a byte") : std::to_string(count) + " bytes";
}

// Whether the record at `record` ends in its layout's line end: a line feed
// in its last byte, and for CR LF records a carriage return before it.
bool ends_in_line_end(const char *record, std::size_t stride) {
    return record[stride - 1] == '\n' &&
           (stride != crlf_record_length || record[stride - 2] == '\r');
}

// Whether the module reads `bytes` (and does not refuse them with "SAO
// format Error"): a file of no whole record without a line feed, or whole
// records that each end in the line end of the first one's layout.
bool module_reads(std::string_view bytes) {
    if (bytes.size() < stars_sao::record_length) {
        return bytes.find('\n') == std::string_view::npos;
    }
    std::size_t available = bytes.size() > stars_sao::line_end_column + 1 ? 2 : 1;
    std::size_t stride = stars_sao::record_stride(
        stars_sao::recognise_layout(bytes.data() + stars_sao::line_end_column, available));
    if (stride == 0) {
        return false;
    }
    for (std::size_t at = 0; at + stride <= bytes.size(); at += stride) {
        if (!ends_in_line_end(bytes.data() + at, stride)) {
            return false;
        }
    }
    return true;
}

// Whether whole records of `stride` bytes run on from `at` up to `end`:
// the next two (or the one there is) end in their line end, or `at` is the
// end itself.
bool records_run_on(std::string_view bytes, std::size_t at, std::size_t end, std::size_t stride) {
    if (at == end) {
        return true;
    }
    std::size_t checked = 0;
    for (; checked < 2 && at + stride <= end; ++checked, at += stride) {
        if (!ends_in_line_end(bytes.data() + at, stride)) {
            return false;
        }
    }
    return checked > 0;
}

// What the bytes after the last whole record are, when they are something
// that install mends.
std::string trailing_bytes_cure(std::string_view tail, std::size_t stride) {
    if (!tail.empty() && tail.find_first_not_of('\x1a') == std::string_view::npos) {
        return "; a Ctrl-Z end-of-file mark, which stars-probe install drops";
    }
    if ((tail.size() == stars_sao::line_end_column && tail.find('\n') == std::string_view::npos) ||
        (stride == crlf_record_length && tail.size() == stride - 1 && tail.back() == '\r')) {
        return "; the last record without its line end, which stars-probe install adds";
    }
    return "";
}

// Where the blank lines at the end of `bytes` start (spaces, tabs and
// carriage returns at most, each line shorter than a record's, Ctrl-Z
// marks after them): bytes.size() when there are none.
std::size_t blank_lines_start(std::string_view bytes) {
    std::size_t end = bytes.find_last_not_of('\x1a');
    end = end == std::string_view::npos ? 0 : end + 1;
    std::size_t start = end;
    while (start > 0 && bytes[start - 1] == '\n') {
        std::size_t previous = start >= 2 ? bytes.rfind('\n', start - 2) : std::string_view::npos;
        std::size_t line = previous == std::string_view::npos ? 0 : previous + 1;
        std::string_view text = bytes.substr(line, start - 1 - line);
        if (text.size() >= stars_sao::line_end_column ||
            text.find_first_not_of(" \t\r") != std::string_view::npos || line == 0) {
            break;
        }
        start = line;
    }
    return start == end ? bytes.size() : start;
}

// The records of a catalogue in `bytes` up to `end`, one line after the
// other: each record whose line end is where its layout puts it is checked
// field by field; one that is longer or shorter is named once, and the
// records after it are read from where its line ends, so that a byte lost
// or added is one finding and not one for every record after it.
class record_walk {
public:
    record_walk(std::string_view bytes, std::size_t end, std::size_t stride, check_report &report)
        : bytes_(bytes), end_(end), stride_(stride), report_(report), checker_(report) {}

    void run() {
        std::size_t at = 0;
        while (at + stride_ <= end_) {
            const char *record = bytes_.data() + at;
            if (record[stride_ - 1] == '\n') {
                std::size_t number = numbers_.size() + 1;
                if (!ends_in_line_end(record, stride_)) {
                    add(finding_kind::misplaced_line_end, number,
                        "no carriage return in column 205 before its line feed");
                }
                numbers_.push_back(checker_.check(record, stride_, number));
                at += stride_;
            } else {
                at = out_of_step(at);
            }
        }
        tail(at);
        report_.records_found = numbers_.size();
        check_numbers();
    }

private:
    // The record at `at`, whose line does not end where the layout puts its
    // line end: named, with the lines up to where whole records run on
    // again; returns where they do.
    std::size_t out_of_step(std::size_t at) {
        std::size_t number = numbers_.size() + 1;
        std::size_t end = bytes_.find('\n', at);
        while (end < end_ && !records_run_on(bytes_, end + 1, end_, stride_)) {
            end = bytes_.find('\n', end + 1);
        }
        if (end >= end_) { // no record of the layout's length from here on
            std::size_t lines = count_lines(at, end_);
            add(finding_kind::misplaced_line_end, number,
                "no line end in column " + std::to_string(stride_) +
                    ", nor a record of the layout's length in the rest of the file (" +
                    std::to_string(end_ - at) + " bytes, " + std::to_string(lines) +
                    (lines == 1 ? " line)" : " lines)"));
            return end_;
        }
        std::size_t length = end + 1 - at;
        std::size_t lines = count_lines(at, end + 1);
        bool last = end + 1 == end_;
        const std::string after =
            last ? ": it is the last record" : ": every record after it is shifted";
        const std::size_t line_end_bytes = stride_ == crlf_record_length ? 2 : 1;
        if (lines > 1) {
            add(finding_kind::misplaced_line_end, number,
                std::to_string(lines) + " lines of other lengths (" + std::to_string(length) +
                    " bytes) " +
                    (last ? "to the end of the file" : "before the records run on in step"));
        } else if (length == 2 * stride_ - line_end_bytes) {
            add(finding_kind::misplaced_line_end, number,
                "its line end lost: it and the next record run together in one line of " +
                    std::to_string(length) + " bytes" +
                    (last ? std::string() : ", and every record after them is shifted"));
            numbers_.push_back(catalogue_number_of(bytes_.data() + at, length));
            at += stride_ - line_end_bytes;
        } else if (stride_ == crlf_record_length && length == stride_ - 1 &&
                   bytes_[end - 1] != '\r') {
            add(finding_kind::misplaced_line_end, number,
                "its line ends in a line feed without the carriage return (205 bytes, not 206)" +
                    after);
        } else if (stride_ == stars_sao::record_length && length == stride_ + 1 &&
                   bytes_[end - 1] == '\r') {
            add(finding_kind::misplaced_line_end, number,
                "its line ends in CR LF (206 bytes, not 205: a carriage return added)" + after);
        } else {
            bool lost = length < stride_;
            add(finding_kind::misplaced_line_end, number,
                bytes_text(lost ? stride_ - length : length - stride_) +
                    (lost ? " lost" : " added") + " (its line is " + std::to_string(length) +
                    " bytes, not " + std::to_string(stride_) + ")" + after);
        }
        for (std::size_t line = at; line <= end;) {
            std::size_t line_end = std::min(bytes_.find('\n', line), end);
            numbers_.push_back(catalogue_number_of(bytes_.data() + line, line_end + 1 - line));
            line = line_end + 1;
        }
        return end + 1;
    }

    // The bytes from `at` to the end, less than a whole record.
    void tail(std::size_t at) {
        if (at == end_) {
            return;
        }
        std::string_view rest = bytes_.substr(at, end_ - at);
        std::size_t number = numbers_.size() + 1;
        if (rest.back() == '\n' && rest.find('\n') == rest.size() - 1) {
            // A last line shorter than a record: the module does not read it.
            add(finding_kind::misplaced_line_end, number,
                bytes_text(stride_ - rest.size()) + " lost (its line is " +
                    std::to_string(rest.size()) + " bytes, not " + std::to_string(stride_) +
                    "): it is the last record, and the module does not read it");
            numbers_.push_back(catalogue_number_of(rest.data(), rest.size()));
            return;
        }
        bool in_step = report_.count(finding_kind::misplaced_line_end) == 0;
        add(finding_kind::trailing_bytes, 0,
            std::to_string(rest.size()) + " bytes after record " + std::to_string(numbers_.size()) +
                " are not a whole record and are not read" +
                (in_step ? trailing_bytes_cure(rest, stride_) : std::string()));
    }

    std::size_t count_lines(std::size_t from, std::size_t to) const {
        std::size_t line_feeds = static_cast<std::size_t>(
            std::count(bytes_.begin() + static_cast<std::ptrdiff_t>(from),
                       bytes_.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
        return to > from && bytes_[to - 1] != '\n' ? line_feeds + 1 : line_feeds;
    }

    // The catalogue numbers run from 1 up, one a record.  A number that
    // jumps ahead, with the next record's number after it, names the
    // numbers that are missing; one that stands alone is out of order, and
    // the next is expected as if it had been right.
    void check_numbers() {
        long expected = 1;
        for (std::size_t i = 0; i < numbers_.size(); ++i) {
            const std::size_t record = i + 1;
            if (!numbers_[i]) { // named already, as a field without a number or a record out of
                                // step
                ++expected;
                continue;
            }
            const long n = *numbers_[i];
            if (n == expected) {
                expected = n + 1;
            } else if (n == expected - 1 && i > 0 && numbers_[i - 1] == n) {
                add(finding_kind::out_of_order, record,
                    "catalogue number " + std::to_string(n) +
                        " (columns 1-6) again, as in the record before");
            } else if (n > expected && i + 1 < numbers_.size() && numbers_[i + 1] == n + 1) {
                std::string missing = n - 1 == expected ? "number " + std::to_string(expected)
                                                        : "numbers " + std::to_string(expected) +
                                                              "-" + std::to_string(n - 1);
                add(finding_kind::missing_numbers, record,
                    "catalogue number " + std::to_string(n) + " (columns 1-6)" +
                        (expected == 1 ? std::string(" in the first record")
                                       : " after " + std::to_string(expected - 1)) +
                        ": " + missing + " missing");
                expected = n + 1;
            } else {
                add(finding_kind::out_of_order, record,
                    "catalogue number " + std::to_string(n) + " (columns 1-6), expected " +
                        std::to_string(expected));
                ++expected;
            }
        }
    }

    void add(finding_kind kind, std::size_t record, std::string text) {
        report_.findings.push_back({kind, record, std::move(text)});
    }

    std::string_view bytes_;
    std::size_t end_;
    std::size_t stride_;
    check_report &report_;
    record_checker checker_;
    std::vector<std::optional<long>> numbers_; // of each record found
};

// The layout of a catalogue whose first record is longer or shorter than
// a record, known by the records after it: whole records of one layout's
// length run on from the end of the first line (within two records' length).
stars_sao::record_layout layout_after_first_line(std::string_view bytes) {
    for (stars_sao::record_layout layout :
         {stars_sao::record_layout::line_feed, stars_sao::record_layout::crlf}) {
        std::size_t stride = stars_sao::record_stride(layout);
        for (std::size_t end = bytes.find('\n'); end < 2 * stride;
             end = bytes.find('\n', end + 1)) {
            std::size_t next = end + 1;
            if (next + 2 * stride <= bytes.size() &&
                records_run_on(bytes, next, bytes.size(), stride)) {
                return layout;
            }
        }
    }
    return stars_sao::record_layout::not_a_catalogue;
}

// gzip, zip and web pages are named first: by chance their byte in column
// 205 may be a line feed, but they cannot be a catalogue.  True when
// `bytes` are one of them.
bool is_known_foreign(std::string_view bytes, check_report &report) {
    std::optional<foreign_file> foreign = known_foreign_kind(bytes);
    if (!foreign) {
        return false;
    }
    report.layout = stars_sao::record_layout::not_a_catalogue;
    report.findings.push_back(
        {finding_kind::not_a_catalogue, 0, foreign->looks_like + "; " + foreign->what_to_do});
    return true;
}

// An editor's mark of UTF-8 text: the records after it are checked as
// install leaves them, without it.
void skip_byte_order_mark(std::string_view &bytes, check_report &report) {
    if (bytes.substr(0, byte_order_mark.size()) != byte_order_mark) {
        return;
    }
    report.findings.push_back(
        {finding_kind::byte_order_mark, 0,
         "the file starts with a UTF-8 byte-order mark (the 3 bytes EF BB BF), which some "
         "editors write: the module takes it for part of the first record and refuses the "
         "file; stars-probe install drops it"});
    bytes.remove_prefix(byte_order_mark.size());
}

// True, with the finding, when `bytes` hold no whole record.
bool has_no_whole_record(std::string_view bytes, check_report &report) {
    if (bytes.size() >= stars_sao::record_length) {
        return false;
    }
    report.trailing_bytes = bytes.size();
    std::string text = bytes.empty() ? std::string("the file is empty")
                                     : "the file holds " + std::to_string(bytes.size()) + " bytes";
    report.findings.push_back(
        {finding_kind::no_whole_record, 0,
         text + ", not one whole record (205 bytes: 204 columns and a line feed)" +
             trailing_bytes_cure(bytes, stars_sao::record_length)});
    return true;
}

// The layout as the module recognises it by the first line end, or as the
// records after a longer or shorter first line show it; false, with the
// finding, when the bytes are in neither.
bool recognise_records(std::string_view bytes, check_report &report) {
    std::size_t available = bytes.size() > stars_sao::line_end_column + 1 ? 2 : 1;
    report.layout =
        stars_sao::recognise_layout(bytes.data() + stars_sao::line_end_column, available);
    if (report.layout == stars_sao::record_layout::not_a_catalogue) {
        report.layout = layout_after_first_line(bytes);
    }
    report.stride = stars_sao::record_stride(report.layout);
    if (report.layout == stars_sao::record_layout::not_a_catalogue) {
        foreign_file foreign = describe_foreign(bytes);
        report.findings.push_back({finding_kind::not_a_catalogue, 0,
                                   "no line end in column 205, as the catalogue's records have: " +
                                       foreign.looks_like + "; " + foreign.what_to_do});
        return false;
    }
    report.records = bytes.size() / report.stride;
    report.trailing_bytes = bytes.size() % report.stride;
    if (report.layout == stars_sao::record_layout::crlf) {
        report.findings.push_back(
            {finding_kind::carriage_returns, 0,
             "the lines end in carriage return and line feed (206-byte records), as a text-mode "
             "copy makes them; the module reads them as they are, and stars-probe install SAO "
             "DIR --force rewrites them with line feeds"});
    }
    return true;
}

// The blank lines from `start` to the end of `bytes`, after the records.
void report_blank_lines(std::string_view bytes, std::size_t start, check_report &report) {
    if (start == bytes.size()) {
        return;
    }
    std::string_view blank = bytes.substr(start);
    std::size_t lines = static_cast<std::size_t>(std::count(blank.begin(), blank.end(), '\n'));
    std::string text = std::to_string(lines) + (lines == 1 ? " blank line" : " blank lines") +
                       " after record " + std::to_string(report.records_found) + " (" +
                       std::to_string(blank.size()) + " bytes" +
                       (blank.back() == '\x1a' ? ", with a Ctrl-Z" : "") + ")";
    if (blank.size() < report.stride) {
        report.findings.push_back(
            {finding_kind::blank_lines_at_end, 0,
             text + ", which the module does not read and stars-probe install drops"});
        return;
    }
    // Whole records to the module.
    report.findings.push_back(
        {finding_kind::trailing_bytes, 0,
         text +
             (report.module_reads
                  ? ": the module reads them as " + std::to_string(blank.size() / report.stride) +
                        " whole records, stars of blank fields"
                  : std::string(": the module takes them for records")) +
             "; stars-probe install drops them"});
}

} // namespace

const char *kind_title(finding_kind kind) {
    switch (kind) {
    case finding_kind::not_a_catalogue: return "not the catalogue";
    case finding_kind::no_whole_record: return "no whole record";
    case finding_kind::byte_order_mark: return "a UTF-8 byte-order mark before the first record";
    case finding_kind::carriage_returns: return "lines ending in carriage return and line feed";
    case finding_kind::misplaced_line_end:
        return "records that do not end where the layout puts the line end";
    case finding_kind::trailing_bytes: return "bytes after the last whole record";
    case finding_kind::blank_lines_at_end: return "blank lines after the last record";
    case finding_kind::line_feed_inside: return "records with a line feed inside";
    case finding_kind::nul_inside: return "NUL bytes inside records";
    case finding_kind::deleted: return "records flagged deleted";
    case finding_kind::no_number: return "fields without a number";
    case finding_kind::out_of_range: return "values out of range";
    case finding_kind::unknown_magnitude: return "unknown magnitudes (99.9)";
    case finding_kind::unnamed_class:
        return "spectral classes that the code table does not name (class other)";
    case finding_kind::no_subclass_digit:
        return "spectral types without a subclass digit (subclass 0)";
    case finding_kind::missing_numbers: return "catalogue numbers missing";
    case finding_kind::out_of_order: return "catalogue numbers out of order";
    }
    return "?";
}

std::size_t check_report::count(finding_kind kind) const {
    return static_cast<std::size_t>(std::count_if(
        findings.begin(), findings.end(), [&](const finding &f) { return f.kind == kind; }));
}

std::size_t check_report::faults() const {
    return static_cast<std::size_t>(std::count_if(
        findings.begin(), findings.end(), [](const finding &f) { return !is_note(f.kind); }));
}

const finding *check_report::first_fault() const {
    const finding *first = nullptr;
    for (const finding &f : findings) {
        if (!is_note(f.kind) && (first == nullptr || f.kind < first->kind)) {
            first = &f;
        }
    }
    return first;
}

check_report check_catalogue(std::string_view bytes) {
    check_report report;
    report.module_reads = module_reads(bytes);
    if (is_known_foreign(bytes, report)) {
        return report;
    }
    skip_byte_order_mark(bytes, report);
    if (has_no_whole_record(bytes, report) || !recognise_records(bytes, report)) {
        return report;
    }
    const std::size_t blank_lines = blank_lines_start(bytes);
    record_walk(bytes, blank_lines, report.stride, report).run();
    report_blank_lines(bytes, blank_lines, report);
    return report;
}

} // namespace stars_probe
