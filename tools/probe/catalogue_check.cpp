// SPDX-License-Identifier: MIT
#include "catalogue_check.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "field_scan.hpp"
#include "file_kind.hpp"
#include "sao_layout.hpp"
#include "sao_record.hpp"

namespace stars_probe {
namespace {

using stars_sao::column_span;
using stars_sao::field_text;

// Checks a catalogue held in memory and gathers what it finds in one report. The whole file is
// judged first: a known foreign kind, less than one record, or no recognised line end each end the
// check early with a single finding. Otherwise the first record's line end sets the stride, and a
// checker bound to the report goes through the records at that stride, adding findings under each
// record's number. Leftover bytes come last, because what is said of them depends on whether the
// records stayed in step. The small text helpers turn 0-based offsets and values into the wording
// of the findings.
std::string columns_text(column_span span) {
    char text[32];
    if (span.width == 1) {
        std::snprintf(text, sizeof text, "column %zu", span.offset + 1);
    } else {
        // Offset 0 and width 6 give "columns 1-6": the start moves up by one, while offset plus
        // width is already the last column counted from 1.
        std::snprintf(text, sizeof text, "columns %zu-%zu", span.offset + 1,
                      span.offset + span.width);
    }
    return text;
}

std::string number_text(double value) {
    char text[32];
    // %g drops trailing zeros, so 24.0 reads as "24" in a finding.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

struct numeric_field {
    const char *name;
    column_span span;
    double low; // the range a real star's value lies in
    double high;
    bool high_allowed; // whether `high` itself is in range
};

// The flag marks where the upper limit is itself a value: a declination of 90 degrees passes,
// while 24 hours or 60 minutes is out of range.
constexpr numeric_field numeric_fields[] = {
    {"magnitude", stars_sao::magnitude_columns, -2.0, 20.0, true},
    {"right ascension hours", stars_sao::ra_hours_columns, 0.0, 24.0, false},
    {"right ascension minutes", stars_sao::ra_minutes_columns, 0.0, 60.0, false},
    {"right ascension seconds", stars_sao::ra_seconds_columns, 0.0, 60.0, false},
    {"declination degrees", stars_sao::dec_degrees_columns, 0.0, 90.0, true},
    {"declination minutes", stars_sao::dec_minutes_columns, 0.0, 60.0, false},
    {"declination seconds", stars_sao::dec_seconds_columns, 0.0, 60.0, false},
};

class record_checker {
public:
    explicit record_checker(check_report &report) : report_(report) {}

    // The caller passes a pointer to stride readable bytes, and number is the record's place
    // counted from 1. One record can give several findings, as most checks go on after a fault.
    void check(const char *record, std::size_t stride, std::size_t number) {
        number_ = number;
        // Column 205 is index 204. In a 206-byte record that is stride - 2, where the CR stands
        // with the LF after it; in a 205-byte record it is stride - 1.
        bool line_ends = stride == stars_sao::crlf_record_length
                             ? record[stride - 2] == '\r' && record[stride - 1] == '\n'
                             : record[stride - 1] == '\n';
        if (!line_ends) {
            add(finding_kind::misplaced_line_end,
                std::string("no ") +
                    (stride == stars_sao::crlf_record_length ? "CR LF" : "line feed") +
                    " in column 205");
        }
        // This length, not the stride, bounds every field read below, so a line feed inside the
        // record cuts off the fields behind it.
        const std::size_t line_length = stars_sao::line_length(record, stride);
        if (line_length < stars_sao::decoded_columns) {
            add(finding_kind::line_feed_inside,
                "line feed in column " + std::to_string(line_length + 1) +
                    ": the line ends there, the rest reads as blanks");
        }
        for (std::size_t k = 0; k < line_length; ++k) {
            if (record[k] == '\0') {
                add(finding_kind::nul_inside,
                    "NUL byte in column " + std::to_string(k + 1) + ": its field ends there");
            }
        }
        // The length is tested first, so a "D" that stands after an early line feed does not count
        // as the flag.
        bool deleted = stars_sao::deleted_flag_column < line_length &&
                       record[stars_sao::deleted_flag_column] == 'D';
        if (deleted) {
            add(finding_kind::deleted, "flagged deleted (column 7)");
        }

        long catalogue_number = 0;
        field_text number_field =
            stars_sao::line_field(record, line_length, stars_sao::catalogue_number_columns);
        // Checked before deleted records leave, so they too must carry their own place: the fifth
        // record is expected to hold number 5.
        if (!stars_sao::scan_long(number_field, catalogue_number)) {
            no_number("catalogue number", stars_sao::catalogue_number_columns);
        } else if (catalogue_number != static_cast<long>(number)) {
            add(finding_kind::out_of_order, "catalogue number " + std::to_string(catalogue_number) +
                                                " (columns 1-6), expected " +
                                                std::to_string(number));
        }
        if (deleted) {
            return; // a deleted star's other fields are blank by design
        }
        // The order of the tests matters: 99.9 is above the magnitude limit of 20, so it has to be
        // recognised as the unknown mark before the range test. That test is a negated "in range",
        // so a NaN, for which every comparison is false, would be reported as well.
        for (const numeric_field &f : numeric_fields) {
            double value = 0.0;
            if (!stars_sao::scan_double(stars_sao::line_field(record, line_length, f.span),
                                        value)) {
                no_number(f.name, f.span);
            } else if (f.span.offset == stars_sao::magnitude_columns.offset &&
                       value == stars_sao::unknown_magnitude) {
                add(finding_kind::unknown_magnitude,
                    "magnitude 99.9 (" + columns_text(f.span) + "): unknown");
            } else if (!(value >= f.low &&
                         (value < f.high || (f.high_allowed && value == f.high)))) {
                add(finding_kind::out_of_range, std::string(f.name) + " " + number_text(value) +
                                                    " (" + columns_text(f.span) + ")");
            }
        }
        // A blank subclass is the catalogue's way of giving none; anything
        // else that is not a number is worth a look.
        short subclass = 0;
        field_text subclass_field =
            stars_sao::line_field(record, line_length, stars_sao::spectral_subclass_columns);
        // The length is tested before the first byte is read, as an empty field has none. A field
        // that starts with a space counts as blank, whatever follows.
        bool blank = subclass_field.length == 0 || subclass_field.begin[0] == ' ';
        if (!blank && !stars_sao::scan_short(subclass_field, subclass)) {
            no_number("spectral subclass", stars_sao::spectral_subclass_columns);
        }
    }

private:
    // The finding takes the number that check stored on entry, so the helpers need not pass it
    // along.
    void add(finding_kind kind, std::string text) {
        report_.findings.push_back({kind, number_, std::move(text)});
    }

    void no_number(const char *name, column_span span) {
        add(finding_kind::no_number, std::string(name) + " (" + columns_text(span) + ")");
    }

    check_report &report_;
    std::size_t number_ = 0;
};

// What the bytes after the last whole record are, when they are something
// that install mends.
std::string trailing_bytes_cure(std::string_view tail, std::size_t stride) {
    // The search also finds nothing in an empty tail, so emptiness is ruled out first.
    if (!tail.empty() && tail.find_first_not_of('\x1a') == std::string_view::npos) {
        return "; a Ctrl-Z end-of-file mark, which stars-probe install drops";
    }
    // 204 bytes are a record without any line end. With 206-byte records, 205 bytes ending in CR
    // are a record that lacks only its line feed.
    if (tail.size() == stars_sao::line_end_column ||
        (stride == stars_sao::crlf_record_length && tail.size() == stride - 1 &&
         tail.back() == '\r')) {
        return "; the last record without its line end, which stars-probe install adds";
    }
    return "";
}

} // namespace

const char *kind_title(finding_kind kind) {
    switch (kind) {
    case finding_kind::not_a_catalogue: return "not the catalogue";
    case finding_kind::no_whole_record: return "no whole record";
    case finding_kind::carriage_returns: return "lines ending in carriage return and line feed";
    case finding_kind::trailing_bytes: return "bytes after the last whole record";
    case finding_kind::misplaced_line_end:
        return "records whose line does not end in column 205 (a record of another length puts "
               "the ones after it out of step)";
    case finding_kind::line_feed_inside: return "records with a line feed inside";
    case finding_kind::nul_inside: return "NUL bytes inside records";
    case finding_kind::deleted: return "records flagged deleted";
    case finding_kind::no_number: return "fields without a number";
    case finding_kind::out_of_range: return "values out of range";
    case finding_kind::unknown_magnitude: return "unknown magnitudes (99.9)";
    case finding_kind::out_of_order: return "catalogue numbers out of order";
    }
    // Reached only by a value that is none of the enumerators. A new kind needs a case above, or
    // its heading is "?".
    return "?";
}

std::size_t check_report::count(finding_kind kind) const {
    return static_cast<std::size_t>(std::count_if(
        findings.begin(), findings.end(), [&](const finding &f) { return f.kind == kind; }));
}

std::size_t check_report::faults() const {
    // Notes are left out, so a file whose only findings are deleted records, unknown magnitudes or
    // CR LF lines has 0 faults.
    return static_cast<std::size_t>(std::count_if(
        findings.begin(), findings.end(), [](const finding &f) { return !is_note(f.kind); }));
}

check_report check_catalogue(std::string_view bytes) {
    check_report report;
    // gzip, zip and web pages are named first: by chance their byte in
    // column 205 may be a line feed, but they cannot be a catalogue.
    if (std::optional<foreign_file> foreign = known_foreign_kind(bytes)) {
        // Set by hand because a new report starts with the line-feed layout. Stride and records
        // stay 0.
        report.layout = stars_sao::record_layout::not_a_catalogue;
        report.findings.push_back(
            {finding_kind::not_a_catalogue, 0, foreign->looks_like + "; " + foreign->what_to_do});
        return report;
    }
    if (bytes.size() < stars_sao::record_length) {
        // With no whole record, all the bytes count as trailing. The layout keeps its default
        // here, as there is no column 205 to judge it by.
        report.trailing_bytes = bytes.size();
        std::string text = bytes.empty()
                               ? std::string("the file is empty")
                               : "the file holds " + std::to_string(bytes.size()) + " bytes";
        report.findings.push_back(
            {finding_kind::no_whole_record, 0,
             text + ", not one whole record (205 bytes: 204 columns and a line feed)" +
                 trailing_bytes_cure(bytes, stars_sao::record_length)});
        return report;
    }
    // Recognition may look at column 205 and the byte after it. A file of exactly 205 bytes has no
    // byte after it, so only one is offered.
    std::size_t available = bytes.size() > stars_sao::line_end_column + 1 ? 2 : 1;
    report.layout =
        stars_sao::recognise_layout(bytes.data() + stars_sao::line_end_column, available);
    report.stride = stars_sao::record_stride(report.layout);
    // This return has to come before the divisions below, since a stride of 0 stands for no
    // catalogue.
    if (report.layout == stars_sao::record_layout::not_a_catalogue) {
        foreign_file foreign = describe_foreign(bytes);
        report.findings.push_back({finding_kind::not_a_catalogue, 0,
                                   "no line end in column 205, as the catalogue's records have: " +
                                       foreign.looks_like + "; " + foreign.what_to_do});
        return report;
    }
    // 1000 bytes at a stride of 205 give 4 records, 820 bytes, with 180 left over.
    report.records = bytes.size() / report.stride;
    report.trailing_bytes = bytes.size() % report.stride;
    if (report.layout == stars_sao::record_layout::crlf) {
        report.findings.push_back(
            {finding_kind::carriage_returns, 0,
             "the lines end in carriage return and line feed (206-byte records), as a text-mode "
             "copy makes them; the module reads them as they are, and stars-probe install SAO "
             "DIR --force rewrites them with line feeds"});
    }
    // The checker writes into this same report but only appends findings, so the record count and
    // stride that drive the loop stay fixed.
    record_checker checker(report);
    for (std::size_t i = 0; i < report.records; ++i) {
        checker.check(bytes.data() + i * report.stride, report.stride, i + 1);
    }
    if (report.trailing_bytes != 0) {
        // Records out of step leave bytes over too: then no cure is named.
        std::string_view tail = bytes.substr(report.records * report.stride);
        // This needs the loop's findings, so it can only be asked after every record has been
        // checked.
        bool in_step = report.count(finding_kind::misplaced_line_end) == 0;
        report.findings.push_back(
            {finding_kind::trailing_bytes, 0,
             std::to_string(report.trailing_bytes) + " bytes after record " +
                 std::to_string(report.records) + " are not a whole record and are not read" +
                 (in_step ? trailing_bytes_cure(tail, report.stride) : std::string())});
    }
    return report;
}

} // namespace stars_probe
