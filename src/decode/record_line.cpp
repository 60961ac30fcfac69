// SPDX-License-Identifier: MIT
// What the decoder's paths share out of line: the line and its fields, the
// general reading of a record, and the choice of a table decoder.  The fast
// paths themselves are in portable_path.cpp, sse2_path.cpp,
// avx2_path.cpp and avx512_path.cpp (the last two compiling
// generic/vector256_path.hpp).
#include "decode/table_decoders.hpp"
#include "sao_record.hpp"

#include <cstdint>
#include <cstring>

#include "field_scan.hpp"
#include "decode/generic/path_data.hpp"
#include "scan/two_column_table.hpp"
#if STARS_SAO_X86_PATHS
#include <emmintrin.h>

#include "platform/cpu_features.hpp"
#endif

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

// A line of a record: its length, and whether a NUL byte stands in it.
struct record_line {
    std::size_t length;
    bool holds_nul;
};

#if STARS_SAO_X86_PATHS
// The line feed and the NULs looked for together, sixteen bytes at a time
// (SSE2, which every x86 build has): a line of the catalogue holds
// neither, so the blocks are the whole look.  Two calls of a C library's
// memchr cost more for lines this short, and some (msvcrt's) go byte by
// byte.
record_line line_of(const char *record, std::size_t available) noexcept {
    const std::size_t limit = available < decoded_columns ? available : decoded_columns;
    const __m128i line_feeds = _mm_set1_epi8('\n');
    const __m128i nuls = _mm_setzero_si128();
    // A whole line: its blocks all looked at, with one branch at the end.
    constexpr std::size_t blocks = decoded_columns / 16;
    static_assert(decoded_columns == 16 * blocks + 1, "the blocks and one last column");
    if (limit == decoded_columns) {
        __m128i found = _mm_setzero_si128();
        for (std::size_t b = 0; b < blocks; ++b) {
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(record + 16 * b));
            found = _mm_or_si128(found, _mm_or_si128(_mm_cmpeq_epi8(block, line_feeds),
                                                     _mm_cmpeq_epi8(block, nuls)));
        }
        const char last = record[decoded_columns - 1];
        if (_mm_movemask_epi8(found) == 0 && last != '\n' && last != '\0') {
            return {decoded_columns, false};
        }
    }
    // Otherwise byte by byte: a line cut short, or one that holds either.
    std::size_t at = 0;
    bool holds_nul = false;
    for (; at < limit; ++at) {
        if (record[at] == '\n') {
            return {at, holds_nul};
        }
        holds_nul = holds_nul || record[at] == '\0';
    }
    return {limit, holds_nul};
}
#else
// The C library's search, twice: the ARM builds' memchr is fast.
record_line line_of(const char *record, std::size_t available) noexcept {
    std::size_t length = available < decoded_columns ? available : decoded_columns;
    if (const void *line_feed = std::memchr(record, '\n', length)) {
        length = static_cast<std::size_t>(static_cast<const char *>(line_feed) - record);
    }
    return {length, std::memchr(record, '\0', length) != nullptr};
}
#endif

} // namespace

std::size_t line_length(const char *record, std::size_t available) noexcept {
    return line_of(record, available).length;
}

field_text line_field(const char *record, std::size_t length, column_span span) noexcept {
    if (span.offset >= length) {
        return {record, 0};
    }
    std::size_t width = length - span.offset < span.width ? length - span.offset : span.width;
    const char *begin = record + span.offset;
    if (const void *nul = std::memchr(begin, '\0', width)) {
        width = static_cast<std::size_t>(static_cast<const char *>(nul) - begin);
    }
    return {begin, width};
}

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
            return line_field(record, length, span);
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

namespace {

bool every_processor() noexcept {
    return true;
}

constexpr decoder_path paths[] = {
#if STARS_SAO_X86_PATHS
    {"avx512", decode_table_avx512, avx512_usable},
    {"avx2", decode_table_avx2, avx2_usable},
    {"baseline", decode_table_baseline, every_processor},
#endif
    {"portable", decode_table_portable, every_processor},
};

} // namespace

decoder_path_list decoder_paths() noexcept {
    return {paths, paths + sizeof paths / sizeof paths[0]};
}

table_decoder table_decoder_for_this_processor() noexcept {
    for (const decoder_path &path : paths) {
        if (path.usable()) {
            return path.decode;
        }
    }
    return decode_table_portable; // not reached: the portable path runs everywhere
}

} // namespace stars_sao
