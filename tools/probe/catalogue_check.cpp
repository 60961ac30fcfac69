// SPDX-License-Identifier: MIT
#include "catalogue_check.hpp"

#include <cstdio>
#include <cstring>

#include "field_scan.hpp"
#include "sao_layout.hpp"
#include "sao_record.hpp"

namespace stars_probe {
namespace {

using stars_sao::column_span;
using stars_sao::field_text;

std::string columns_text(column_span span) {
    char text[32];
    if (span.width == 1) {
        std::snprintf(text, sizeof text, "column %zu", span.offset + 1);
    } else {
        std::snprintf(text, sizeof text, "columns %zu-%zu", span.offset + 1,
                      span.offset + span.width);
    }
    return text;
}

std::string number_text(double value) {
    char text[32];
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

    void check(const char *record, std::size_t number) {
        number_ = number;
        const std::size_t line_length = stars_sao::line_length(record, stars_sao::record_length);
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
        bool deleted = stars_sao::deleted_flag_column < line_length &&
                       record[stars_sao::deleted_flag_column] == 'D';
        if (deleted) {
            add(finding_kind::deleted, "flagged deleted (column 7)");
        }

        long catalogue_number = 0;
        field_text number_field =
            stars_sao::line_field(record, line_length, stars_sao::catalogue_number_columns);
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
        bool blank = subclass_field.length == 0 || subclass_field.begin[0] == ' ';
        if (!blank && !stars_sao::scan_short(subclass_field, subclass)) {
            no_number("spectral subclass", stars_sao::spectral_subclass_columns);
        }
    }

private:
    void add(finding_kind kind, std::string text) {
        report_.findings.push_back({kind, number_, std::move(text)});
    }

    void no_number(const char *name, column_span span) {
        add(finding_kind::no_number, std::string(name) + " (" + columns_text(span) + ")");
    }

    check_report &report_;
    std::size_t number_ = 0;
};

// Lines of 204 columns ended by a carriage return and a line feed.
bool has_dos_line_ends(const std::string &bytes) {
    constexpr std::size_t line = stars_sao::record_length - 1;
    return bytes.size() > line + 1 && bytes[line] == '\r' && bytes[line + 1] == '\n';
}

} // namespace

const char *kind_title(finding_kind kind) {
    switch (kind) {
    case finding_kind::carriage_returns: return "lines ending in carriage return and line feed";
    case finding_kind::trailing_bytes: return "bytes after the last whole record";
    case finding_kind::line_feed_inside: return "records with a line feed inside";
    case finding_kind::nul_inside: return "NUL bytes inside records";
    case finding_kind::deleted: return "records flagged deleted";
    case finding_kind::no_number: return "fields without a number";
    case finding_kind::out_of_range: return "values out of range";
    case finding_kind::unknown_magnitude: return "unknown magnitudes (99.9)";
    case finding_kind::out_of_order: return "catalogue numbers out of order";
    }
    return "?";
}

check_report check_catalogue(const std::string &bytes) {
    check_report report;
    report.records = bytes.size() / stars_sao::record_length;
    report.trailing_bytes = bytes.size() % stars_sao::record_length;
    if (has_dos_line_ends(bytes)) {
        std::size_t lines = bytes.size() / (stars_sao::record_length + 1);
        report.findings.push_back(
            {finding_kind::carriage_returns, 1,
             "the lines end in carriage return and line feed (206-byte records, about " +
                 std::to_string(lines) +
                 " of them), not the 205-byte records of this format; convert the file "
                 "first: tr -d '\\r' < SAO > SAO.new && mv SAO.new SAO"});
        return report;
    }
    if (report.trailing_bytes != 0) {
        report.findings.push_back({finding_kind::trailing_bytes, 0,
                                   std::to_string(report.trailing_bytes) + " bytes after record " +
                                       std::to_string(report.records) +
                                       " are not a whole record and are not read"});
    }
    record_checker checker(report);
    for (std::size_t i = 0; i < report.records; ++i) {
        checker.check(bytes.data() + i * stars_sao::record_length, i + 1);
    }
    return report;
}

} // namespace stars_probe
