// SPDX-License-Identifier: MIT
// The steps of the decoder that every path takes (a record's numbers from
// its digit pairs, its fields from those numbers, the loop over groups of
// records, the whole star written, with streaming stores on x86), included
// by each path's file (portable_path.cpp, sse2_path.cpp, and through
// vector256_path.hpp avx2_path.cpp and avx512_path.cpp).  Everything here
// has internal linkage (the unnamed namespace), so each path compiles its
// own copy for its own instruction set and no copy is shared between them.
// No function from a standard header is called here for the same reason;
// the intrinsics and builtins are the compiler's own.
//
// A path supplies two steps, as static members of its type:
//   bool Path::field_numbers(const char *record, field_numbers &numbers)
//     the record test: true when the line holds every decoded column and
//     every fast field of the record is in its fast form (the record's
//     first fast_path_bytes bytes exist); its numbers are then in
//     `numbers`, from the digit pairs of the four windows;
//   std::size_t Path::division_lanes
//     how many doubles its widest vector holds: the right ascensions of a
//     group are divided that many at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decode/division_tables.hpp"
#include "sao_layout.hpp"
#include "decode/generic/path_data.hpp"

#define STARS_SAO_INLINE [[gnu::always_inline]] inline

namespace stars_sao {
namespace {

// ---- The numbers from the digit pairs of the four windows ----

// The digit pair (0 to 99) that starts at `column`, of the pairs of the four
// windows, as the 16-bit paths lay them out.
template <std::size_t column>
STARS_SAO_INLINE unsigned pair(const std::uint16_t (&words)[32]) noexcept {
    return words[pair_word<column>()];
}

// A record's numbers from its digit pairs.  The point reads as a zero tens
// digit: ".d" is a pair too.
STARS_SAO_INLINE void numbers_from_pairs(const std::uint16_t (&words)[32],
                                         field_numbers &numbers) noexcept {
    numbers.catalogue_number =
        (pair<0>(words) * 100 + pair<2>(words)) * 100 + pair<4>(words); // "nnnnnn"
    numbers.magnitude_tenths = pair<80>(words) * 10 + pair<82>(words);  // "mm" ".m"
    numbers.ra_hours = pair<150>(words);
    numbers.ra_minutes = pair<152>(words);
    numbers.ra_thousandths = // "ss" ".s" "ss"
        (pair<154>(words) * 10 + pair<156>(words)) * 100 + pair<158>(words);
    numbers.dec_degrees = pair<168>(words);
    numbers.dec_minutes = pair<170>(words);
    numbers.dec_hundredths = // "ss" ".s" "s" (the pair's other column has no weight)
        (pair<172>(words) * 10 + pair<174>(words)) * 10 + pair<176>(words);
}

// What a record that passed the record test gives from its own bytes: the
// signs of its declination and magnitude, its spectral class and subclass.
STARS_SAO_INLINE bool dec_is_negative(const char *record) noexcept {
    return record[dec_sign_column] == '-';
}
STARS_SAO_INLINE bool magnitude_is_negative(const char *record) noexcept {
    return record[magnitude_columns.offset] == '-';
}
STARS_SAO_INLINE std::int32_t spectral_class_at(const char *record) noexcept {
    return spectral_class_of.of[static_cast<unsigned char>(record[spectral_class_column])];
}
// A one-column field holds a number only as a digit (no sign or blank
// alone is one), so the subclass needs no test beyond that.
STARS_SAO_INLINE std::int16_t spectral_subclass_at(const char *record) noexcept {
    unsigned subclass =
        static_cast<unsigned char>(record[spectral_subclass_columns.offset]) - unsigned{'0'};
    return static_cast<std::int16_t>(subclass < 10 ? subclass : 0);
}

// Record k of `group` from the numbers of a record that passed the record
// test.  The divisions by 60 of the minutes, of the magnitude by 10 and of
// the declination's seconds are looked up (division_tables.hpp); the
// indices are in range, every number having its field's digits only.
STARS_SAO_INLINE void fields_from_numbers(const field_numbers &numbers, const char *record,
                                          record_group &group, std::size_t k) noexcept {
    group.ra_base[k] =
        static_cast<double>(numbers.ra_hours) + minute_fraction.of[numbers.ra_minutes];
    group.ra_seconds[k] = static_cast<double>(numbers.ra_thousandths);
    group.ra_seconds_scale[k] = 1000.0;

    star_fields &star = group.fields[k];
    double dec = static_cast<double>(numbers.dec_degrees) + minute_fraction.of[numbers.dec_minutes];
    dec = dec + arcsecond_fraction.of[numbers.dec_hundredths];
    star.dec = with_sign(dec, dec_is_negative(record));
    star.magnitude =
        with_sign(magnitude_of_tenths.of[numbers.magnitude_tenths], magnitude_is_negative(record));
    star.catalogue_number = static_cast<std::int32_t>(numbers.catalogue_number);
    star.spectral_class = spectral_class_at(record);
    star.spectral_subclass = spectral_subclass_at(record);
}

// Record k of `group`, from its `available` bytes.
template <typename Path>
STARS_SAO_INLINE void read_record(const char *record, std::size_t available, record_group &group,
                                  std::size_t k) noexcept {
    field_numbers numbers;
    if (available >= fast_path_bytes && Path::field_numbers(record, numbers)) [[likely]] {
        fields_from_numbers(numbers, record, group, k);
    } else {
        read_fields_generally(record, available, group, k);
    }
}

// ---- Writing the stars ----

// A whole star, reserved bytes as zeros, in five 16-byte stores.  With
// `streaming`, non-temporal stores for a table at a 16-byte boundary: the
// table is written once and not read again by the call, so its lines go
// to memory without first being read into the caches.
static_assert(sizeof(orvane_star) == 5 * 16);
static_assert(offsetof(orvane_star, dec) == 8 && offsetof(orvane_star, magnitude) == 16 &&
              offsetof(orvane_star, catalogue_number) == 40 &&
              offsetof(orvane_star, spectral_class) == 44 &&
              offsetof(orvane_star, spectral_subclass) == 48);

// group.ra from the other right ascension parts, `lanes` records side by
// side in one vector: each lane rounded exactly as a division of its own.
template <std::size_t lanes>
STARS_SAO_INLINE void divide_right_ascensions(record_group &group) noexcept {
    // A typedef: GCC drops a dependent vector_size from an alias declaration.
    typedef double doubles __attribute__((vector_size(lanes * sizeof(double))));
    static_assert(sizeof(doubles) == lanes * sizeof(double));
    static_assert(group_size % lanes == 0);
    for (std::size_t k = 0; k < group_size; k += lanes) {
        doubles base, seconds, scale;
        __builtin_memcpy(&base, group.ra_base + k, sizeof base);
        __builtin_memcpy(&seconds, group.ra_seconds + k, sizeof seconds);
        __builtin_memcpy(&scale, group.ra_seconds_scale + k, sizeof scale);
        doubles hours = base + seconds / scale / 60.0 / 60.0;
        doubles degrees = hours / 24.0 * 360.0;
        __builtin_memcpy(group.ra + k, &degrees, sizeof degrees);
    }
}

#if defined(__SSE2__)
// x86: streaming stores exist; the five blocks are written as they are made.
inline constexpr bool streaming_stores = true;

template <bool streaming>
STARS_SAO_INLINE void store_block(orvane_star *star, std::size_t block, __m128i bytes) noexcept {
    auto *at = reinterpret_cast<__m128i *>(star) + block;
    if constexpr (streaming) {
        _mm_stream_si128(at, bytes);
    } else {
        _mm_storeu_si128(at, bytes);
    }
}

template <bool streaming>
STARS_SAO_INLINE void store_whole_star(orvane_star *star, double ra,
                                       const star_fields &fields) noexcept {
    __m128i ids = _mm_set_epi32(fields.spectral_class, fields.catalogue_number, 0, 0);
    __m128i subclass = _mm_cvtsi32_si128(static_cast<std::uint16_t>(fields.spectral_subclass));
    store_block<streaming>(star, 0, _mm_castpd_si128(_mm_set_pd(fields.dec, ra)));
    store_block<streaming>(star, 1, _mm_castpd_si128(_mm_set_sd(fields.magnitude)));
    store_block<streaming>(star, 2, ids);      // bytes 32-39 reserved; number, class
    store_block<streaming>(star, 3, subclass); // subclass; bytes 50-63 reserved
    store_block<streaming>(star, 4, _mm_setzero_si128());
}
#else
// Elsewhere (ARM): ordinary stores of the whole star, made in place first.
inline constexpr bool streaming_stores = false;

template <bool streaming>
STARS_SAO_INLINE void store_whole_star(orvane_star *star, double ra,
                                       const star_fields &fields) noexcept {
    static_assert(!streaming);
    orvane_star whole;
    __builtin_memset(&whole, 0, sizeof whole);
    whole.ra = ra;
    whole.dec = fields.dec;
    whole.magnitude = fields.magnitude;
    whole.catalogue_number = fields.catalogue_number;
    whole.spectral_class = fields.spectral_class;
    whole.spectral_subclass = fields.spectral_subclass;
    __builtin_memcpy(star, &whole, sizeof whole);
}
#endif

// ---- The line ends ----

// Not 0 when the whole record of `stride` bytes at `record` does not end
// where its layout puts the line end: a line feed in its last byte and, in
// a CR LF record, a carriage return before it.  Found without a branch, so
// that the loop takes it along with the record's other bytes.
template <std::size_t stride>
STARS_SAO_INLINE unsigned misplaced_line_end(const char *record) noexcept {
    unsigned fault = static_cast<unsigned char>(record[stride - 1]) ^ unsigned { '\n' };
    if constexpr (stride == crlf_record_length) {
        fault |= static_cast<unsigned char>(record[stride - 2]) ^ unsigned { '\r' };
    }
    return fault;
}

// ---- The loop ----

// Records k = 0 .. count - 1, record k at byte stride * k of the `bytes`
// that exist, each given to `store` with its star.  Records are read a
// group at a time, then their right ascensions finished together.  True
// when every record is whole and ends in its line end: a record that does
// not means that the records after it stand elsewhere than the stride
// says, and their stars are made of the wrong bytes.
//
// A group whose records are all whole takes the record test on each; the
// records that fail it are read generally once the others are done, so
// that the loop over the group calls nothing and keeps its constants in
// registers.  A group that runs past the bytes (the last, of a file cut
// short) is read record by record.
//
// A path may also read a whole group of records in their fast forms at
// once, and write their stars itself (`streaming`: as store_whole_star
// does):
//   bool Path::read_whole_group<stride, streaming>(const char *records, orvane_star *stars)
// false when a record of the group fails the record test; the group is
// then read record by record, as by a path without it.
template <typename Path, std::size_t stride, bool streaming = false, typename Store>
STARS_SAO_INLINE bool decode_run(const char *records, std::size_t bytes, std::size_t count,
                                 orvane_star *stars, Store store) noexcept {
    // The unused lanes of a short last group hold zeros or an earlier
    // group's parts: divided with the others, never stored.
    record_group group{};
    unsigned misplaced = 0;
    for (std::size_t first = 0; first < count; first += group_size) {
        std::size_t in_group = count - first < group_size ? count - first : group_size;
        const char *group_records = records + first * stride;
        if (bytes / stride >= first + in_group) [[likely]] {
            if constexpr (requires { &Path::template read_whole_group<stride, streaming>; }) {
                if (in_group == group_size && Path::template read_whole_group<stride, streaming>(
                                                  group_records, stars + first)) [[likely]] {
                    for (std::size_t k = 0; k < group_size; ++k) {
                        misplaced |= misplaced_line_end<stride>(group_records + k * stride);
                    }
                    continue;
                }
            }
            unsigned general = 0; // a bit for each record that failed the record test
            for (std::size_t k = 0; k < in_group; ++k) {
                const char *record = group_records + k * stride;
                field_numbers numbers;
                if (Path::field_numbers(record, numbers)) [[likely]] {
                    fields_from_numbers(numbers, record, group, k);
                } else {
                    general |= 1u << k;
                }
                misplaced |= misplaced_line_end<stride>(record);
            }
            for (; general != 0; general &= general - 1)
                [[unlikely]] {
                    auto k = static_cast<std::size_t>(__builtin_ctz(general));
                    read_fields_generally(group_records + k * stride, stride, group, k);
                }
        } else {
            for (std::size_t k = 0; k < in_group; ++k) {
                std::size_t start = (first + k) * stride;
                std::size_t available = bytes <= start           ? 0
                                        : bytes - start < stride ? bytes - start
                                                                 : stride;
                read_record<Path>(records + start, available, group, k);
                misplaced |= available == stride ? misplaced_line_end<stride>(records + start) : 1u;
            }
        }
        divide_right_ascensions<Path::division_lanes>(group);
        for (std::size_t k = 0; k < in_group; ++k) {
            store(stars + first + k, group.ra[k], group.fields[k]);
        }
    }
    return misplaced == 0;
}

// Whole stars into a table.  On x86, streaming stores where the table is
// at a 16-byte boundary (glibc's malloc and 64-bit msvcrt's always give
// one; 32-bit msvcrt's may give a block 8 bytes past one), ordinary stores
// elsewhere; the fence makes the streaming stores visible in order before
// the table is handed over.  Other targets take ordinary stores throughout.
template <typename Path>
STARS_SAO_INLINE bool decode_table_with(const char *records, std::size_t bytes, std::size_t count,
                                        std::size_t stride, orvane_star *stars) noexcept {
    auto decode = [&]<bool streaming>(auto store) {
        if (stride == crlf_record_length) {
            return decode_run<Path, crlf_record_length, streaming>(records, bytes, count, stars,
                                                                   store);
        }
        return decode_run<Path, record_length, streaming>(records, bytes, count, stars, store);
    };
    if constexpr (streaming_stores) {
        if (reinterpret_cast<std::uintptr_t>(stars) % 16 == 0) {
            bool in_place = decode.template operator()<true>(
                [](orvane_star *star, double ra, const star_fields &fields) {
                    store_whole_star<true>(star, ra, fields);
                });
#if defined(__SSE2__)
            _mm_sfence();
#endif
            return in_place;
        }
    }
    return decode.template operator()<false>(
        [](orvane_star *star, double ra, const star_fields &fields) {
            store_whole_star<false>(star, ra, fields);
        });
}

} // namespace
} // namespace stars_sao
