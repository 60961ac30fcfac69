// SPDX-License-Identifier: MIT
// A record's fields checked: line feeds and NUL bytes inside it, the
// deleted flag, numbers that cannot be read or lie out of range, the
// catalogue's own marks, the spectral type's forms.

#include "catalogue/record_check.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "field_scan.hpp"
#include "sao_record.hpp"

namespace stars_probe {

namespace {

using stars_sao::column_span;
using stars_sao::field_text;

// Compares characters directly, so the locale plays no part and a negative char is allowed, which
// std::isdigit does not permit.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Offsets count from 0 and the text counts from 1, so the last column is offset + width: offset 0
// and width 6 give "columns 1-6", offset 6 and width 1 give "column 7".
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

// %g drops trailing zeros, so 24.0 is shown as "24".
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

// Hours, minutes and seconds stop short of their upper limit, because 24 or 60 would carry into
// the next unit. A declination of 90 degrees is the pole and is allowed. Degrees start at 0
// because the sign has a column of its own.
constexpr numeric_field numeric_fields[] = {
    {"magnitude", stars_sao::magnitude_columns, -2.0, 20.0, true},
    {"right ascension hours", stars_sao::ra_hours_columns, 0.0, 24.0, false},
    {"right ascension minutes", stars_sao::ra_minutes_columns, 0.0, 60.0, false},
    {"right ascension seconds", stars_sao::ra_seconds_columns, 0.0, 60.0, false},
    {"declination degrees", stars_sao::dec_degrees_columns, 0.0, 90.0, true},
    {"declination minutes", stars_sao::dec_minutes_columns, 0.0, 60.0, false},
    {"declination seconds", stars_sao::dec_seconds_columns, 0.0, 60.0, false},
};

// A two-column whole number as the catalogue writes it: a digit, after a
// digit or a blank.
bool two_columns(const char *at) {
    // " 5" and "05" pass; "5 " and two blanks do not.
    return (is_digit(at[0]) || at[0] == ' ') && is_digit(at[1]);
}

// A number with its point in the layout's column: before it digits after
// blanks (and a '-' where `sign` allows one), a digit just before it, and
// digits after it.
bool pointed(const char *at, std::size_t width, std::size_t point, bool sign) {
    // `point` counts from 0 within the field and must be less than `width`. With the point at 2, "
    // 9.1" and "12.3" pass, while "  .5" fails for want of a digit before the point.
    if (at[point] != '.' || point == 0 || !is_digit(at[point - 1])) {
        return false;
    }
    std::size_t k = 0;
    while (k < point && at[k] == ' ') {
        ++k;
    }
    // The sign comes after the blanks and directly before the digits: in "-1.4" it moves k from 0
    // to 1, and the loop below then tests only the 1.
    if (sign && k < point && at[k] == '-') {
        ++k;
    }
    for (; k < point; ++k) {
        if (!is_digit(at[k])) {
            return false;
        }
    }
    for (k = point + 1; k < width; ++k) {
        if (!is_digit(at[k])) {
            return false;
        }
    }
    return true;
}

} // namespace

// Where the catalogue's fields after column 177 end, as it is published:
// the proper motion in right ascension (178-183) and the position in
// radians (184-193, 194-204).  A line whose trailing blanks were stripped
// ends where a field ends; one cut short ends inside a field.
constexpr std::size_t field_ends_after_decoded[] = {177, 183, 193};

// The length is tested first, because the tests after it read fixed columns without looking at the
// line's end again. A line of 177, 183 or 193 characters goes on to them; a full record of 204
// does not.
bool fields_in_their_columns(std::string_view line) {
    using namespace stars_sao;
    if (std::find(std::begin(field_ends_after_decoded), std::end(field_ends_after_decoded),
                  line.size()) == std::end(field_ends_after_decoded)) {
        return false;
    }
    const char *at = line.data();
    // The index runs up to the field's width, which is its end only because the number starts in
    // the line's first column.
    std::size_t digits = catalogue_number_columns.offset;
    while (digits < catalogue_number_columns.width && at[digits] == ' ') {
        ++digits;
    }
    // Nothing but blanks is no number.
    if (digits == catalogue_number_columns.width) {
        return false;
    }
    // Once the digits start they must fill the field: "   123" passes, "12 345" does not.
    for (; digits < catalogue_number_columns.width; ++digits) {
        if (!is_digit(at[digits])) {
            return false;
        }
    }
    const char sign = at[dec_sign_column];
    // Only the magnitude may hold a '-' of its own; the declination's sign is tested in its
    // separate column, where a blank passes too.
    return pointed(at + magnitude_columns.offset, magnitude_columns.width, 2, true) &&
           two_columns(at + ra_hours_columns.offset) &&
           two_columns(at + ra_minutes_columns.offset) &&
           pointed(at + ra_seconds_columns.offset, ra_seconds_columns.width, 2, false) &&
           (sign == '+' || sign == '-' || sign == ' ') &&
           two_columns(at + dec_degrees_columns.offset) &&
           two_columns(at + dec_minutes_columns.offset) &&
           pointed(at + dec_seconds_columns.offset, dec_seconds_columns.width, 2, false);
}

// The length test guards the read of the flag's column. A 'D' there is not enough, as ordinary
// text can have one, so the catalogue number must read as well.
bool reads_as_deleted_record(std::string_view line) {
    if (line.size() <= stars_sao::deleted_flag_column ||
        line[stars_sao::deleted_flag_column] != 'D') {
        return false;
    }
    return catalogue_number_of(line.data(), line.size()).has_value();
}

// The field is taken from the line as it ends at a line feed, if one comes within `length`, so
// nothing after that counts towards the number.
std::optional<long> catalogue_number_of(const char *line, std::size_t length) {
    long number = 0;
    field_text field = stars_sao::line_field(line, stars_sao::line_length(line, length),
                                             stars_sao::catalogue_number_columns);
    if (!stars_sao::scan_long(field, number)) {
        return std::nullopt;
    }
    return number;
}

std::optional<long> record_checker::check(const char *record, std::size_t stride,
                                          std::size_t number) {
    // Stored before anything else, since add() files each finding under it.
    number_ = number;
    const std::size_t line_length = stars_sao::line_length(record, stride);
    // line_length is also the line feed's offset counted from 0, so a length of 40 means column
    // 41. The checks below go on with the shortened line.
    if (line_length < stars_sao::decoded_columns) {
        add(finding_kind::line_feed_inside, "line feed in column " +
                                                std::to_string(line_length + 1) +
                                                ": the line ends there, the rest reads as blanks");
    }
    for (std::size_t k = 0; k < line_length; ++k) {
        if (record[k] == '\0') {
            add(finding_kind::nul_inside,
                "NUL byte in column " + std::to_string(k + 1) + ": its field ends there");
        }
    }
    // The length comes first, so a 'D' that stands after a line feed is not taken for the flag.
    bool deleted = stars_sao::deleted_flag_column < line_length &&
                   record[stars_sao::deleted_flag_column] == 'D';
    if (deleted) {
        add(finding_kind::deleted, "flagged deleted (column 7)");
    }

    // Read before the return for deleted records, so that their number is checked and handed back
    // too.
    std::optional<long> catalogue_number = catalogue_number_of(record, stride);
    if (!catalogue_number) {
        no_number("catalogue number", stars_sao::catalogue_number_columns);
    }
    if (deleted) {
        return catalogue_number; // a deleted star's other fields are blank by design
    }
    for (const numeric_field &f : numeric_fields) {
        double value = 0.0;
        // The order matters: 99.9 lies above the magnitude's limit of 20, so the catalogue's mark
        // for an unknown magnitude has to be recognised before the range is tested.
        if (!stars_sao::scan_double(stars_sao::line_field(record, line_length, f.span), value)) {
            no_number(f.name, f.span);
        } else if (f.span.offset == stars_sao::magnitude_columns.offset &&
                   value == stars_sao::unknown_magnitude) {
            // Written as "not in range" so that a NaN, for which each comparison is false, would
            // be reported too. Seconds of 60 are out of range, degrees of 90 are not.
            add(finding_kind::unknown_magnitude,
                "magnitude 99.9 (" + columns_text(f.span) + "): unknown");
        } else if (!(value >= f.low && (value < f.high || (f.high_allowed && value == f.high)))) {
            add(finding_kind::out_of_range,
                std::string(f.name) + " " + number_text(value) + " (" + columns_text(f.span) + ")");
        }
    }
    check_spectral_type(record, stride, line_length);
    return catalogue_number;
}

// Class and subclass are judged by what decode_record makes of the record, while the text shown
// comes from the raw columns. Findings are filed by that text, not by record number, so records
// with the same type share a form.
void record_checker::check_spectral_type(const char *record, std::size_t stride,
                                         std::size_t line_length) {
    orvane_star star{};
    stars_sao::decode_record(record, stride, star);
    std::string type;
    for (std::size_t k = stars_sao::spectral_class_column;
         k < stars_sao::spectral_class_column + 3 && k < line_length; ++k) {
        // Made unsigned first: a byte such as 0xE9 can be negative as a char, and would then print
        // with more digits than the two meant here.
        unsigned char c = static_cast<unsigned char>(record[k]);
        if (c >= 0x20 && c < 0x7f) {
            type += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            type += escaped;
        }
    }
    // Where nothing but blanks is found, npos + 1 wraps to 0 and the whole text is erased, which
    // gives "blank" below. Leading blanks stay.
    type.erase(type.find_last_not_of(' ') + 1);
    const std::string form = type.empty() ? std::string("blank") : type;
    if (star.spectral_class == ORVANE_SPECTRAL_OTHER) {
        report_.add_form(finding_kind::unnamed_class, form);
    }
    // A decoded subclass of 0 can come from a written '0' or from no digit at all, so the column
    // itself decides: "A0" is not reported, "A" with a blank after it is.
    const bool zero_digit = line_length > stars_sao::spectral_subclass_columns.offset &&
                            record[stars_sao::spectral_subclass_columns.offset] == '0';
    if (star.spectral_subclass == 0 && !zero_digit) {
        report_.add_form(finding_kind::no_subclass_digit, form);
    }
}

void record_checker::add(finding_kind kind, std::string text) {
    report_.add(kind, number_, std::move(text));
}

void record_checker::no_number(const char *name, column_span span) {
    add(finding_kind::no_number, std::string(name) + " (" + columns_text(span) + ")");
}

} // namespace stars_probe
