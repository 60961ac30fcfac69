// SPDX-License-Identifier: MIT
// The general reading of a record: any record that the fast paths leave
// (a field in another form, a line cut short by a line feed or by the end
// of the bytes, NUL bytes), read field by field through the field scanner
// as the C library's conversion reads each field.  Every path calls it out
// of line, for the records of a group that fail the record test.
#include <cstddef>
#include <cstdint>

#include "decode/generic/path_data.hpp"
#include "decode/record_line.hpp"
#include "field_scan.hpp"
#include "sao_record.hpp"
#include "scan/two_column_table.hpp"

namespace stars_sao {
namespace {

static_assert(ra_seconds_columns.width <= max_field_width);

// A field's number, or `otherwise` where its text holds none.
double real_or(field_text field, double otherwise) noexcept {
    scan_double(field, otherwise);
    return otherwise;
}

// A two-column field's number (hours, minutes, degrees), or 0, and the
// same over 60 (the minutes).
double two_column_number(field_text field) noexcept {
    return field.length == 2 ? two_columns_or_zero(field.begin) : real_or(field, 0.0);
}
double two_column_sixtieths(field_text field) noexcept {
    return field.length == 2 ? two_column_sixtieths_or_zero(field.begin)
                             : real_or(field, 0.0) / 60.0;
}

} // namespace

// Every field through the general scanner, in the order of operations that
// the fast paths keep too: minutes over 60 added to the whole part, the
// seconds over 60 over 60 added to that (the right ascension's seconds by
// the group's divide_right_ascensions, over a scale of 1, which changes no
// value).
[[gnu::noinline]] void read_fields_generally(const char *record, std::size_t available,
                                             record_group &group, std::size_t k) noexcept {
    // A NUL byte ends the field it stands in; one look over the whole line
    // spares every field its own search when there is none.
    const record_line line = line_of(record, available);
    const std::size_t length = line.length;
    const bool holds_nul = line.holds_nul;
    auto field = [&](column_span span) -> field_text {
        if (holds_nul || span.offset + span.width > length) {
            return field_of_line(record, length, span);
        }
        return {record + span.offset, span.width};
    };
    auto character = [&](std::size_t offset) { return offset < length ? record[offset] : ' '; };

    // Every field is scanned before any arithmetic, so that the divisions of
    // the record, independent of each other, run side by side instead of
    // each one waiting behind the next scanner's call.
    const double ra_hours = two_column_number(field(ra_hours_columns));
    const double ra_minute_part = two_column_sixtieths(field(ra_minutes_columns));
    const double ra_seconds = real_or(field(ra_seconds_columns), 0.0);
    const double dec_degrees = two_column_number(field(dec_degrees_columns));
    const double dec_minute_part = two_column_sixtieths(field(dec_minutes_columns));
    const double dec_seconds = real_or(field(dec_seconds_columns), 0.0);
    const double magnitude = real_or(field(magnitude_columns), unknown_magnitude);

    group.ra_base[k] = ra_hours + ra_minute_part;
    group.ra_seconds[k] = ra_seconds;
    group.ra_seconds_scale[k] = 1.0;

    star_fields &star = group.fields[k];
    double dec = dec_degrees + dec_minute_part;
    dec = dec + dec_seconds / 60.0 / 60.0;
    star.dec = with_sign(dec, character(dec_sign_column) == '-');
    star.magnitude = magnitude;

    long number = 0;
    scan_long(field(catalogue_number_columns), number);
    star.catalogue_number = static_cast<std::int32_t>(number);
    star.spectral_class =
        spectral_class_of.of[static_cast<unsigned char>(character(spectral_class_column))];
    short subclass = 0;
    scan_short(field(spectral_subclass_columns), subclass);
    star.spectral_subclass = subclass;
}

} // namespace stars_sao
