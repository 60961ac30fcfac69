// SPDX-License-Identifier: MIT
// The path of 256-bit vectors, the AVX2 and AVX-512 paths' one source: the
// SSE2 path's record test on two windows at a time, the numbers from the
// digit pairs in one more multiply-add; and a group of eight records that
// all pass the test read side by side, four records to a vector, every
// quotient by an exact division in fused multiply-adds rather than a table
// or a division instruction.
//
// Compiled twice, each copy for its own instruction set and with internal
// linkage, like everything in generic/: for AVX2 and FMA (avx2_path.cpp),
// and for AVX-512 F, BW and VL with the vectors still 256 bits wide
// (avx512_path.cpp), where the compiler writes the same steps with
// three-input logic and 32 vector registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#include "sao_record.hpp"
#include "decode/generic/path_data.hpp"
#include "decode/generic/path_steps.hpp"

#if !defined(__AVX2__) || !defined(__FMA__)
#error "vector256_path.hpp is compiled for AVX2 and FMA at least"
#endif

namespace stars_sao {
namespace {

// The blocks of 32 that hold the columns up to 176 outside the windows.
constexpr std::size_t line_feed_blocks[] = {16, 48, 96, 128};
static_assert(hold_the_line(line_feed_blocks, 32));

// Windows 0 and 1 (columns 1-16 and 81-96) share a register, one to each
// 128-bit lane; windows 2 and 3 (columns 147-178) make the other.
static_assert(fast_windows[0] == 0 && fast_windows[1] % 16 == 0 &&
              fast_windows[2] + window_width == fast_windows[3]);
constexpr std::size_t registers = window_count / 2;

// ---- The pair sums ----
//
// A multiply-add of the 32 digit pairs into 32-bit lanes, each the sum of
// two neighbouring pairs times their weights, in three sets of eight lanes
// (set 0 over the pairs of windows 0 and 1, sets 1 and 2 over those of
// windows 2 and 3).  Each field's number is then one lane, or two
// neighbouring lanes added.
struct sum_term {
    std::size_t set, lane, column;
    std::int16_t weight;
};
constexpr sum_term sum_terms[] = {
    {0, 0, 0, 10000},  {0, 0, 2, 100},   {0, 1, 4, 1},   // catalogue number "nnnn" "nn"
    {0, 4, 80, 10},    {0, 4, 82, 1},                    // magnitude "mm" ".m"
    {1, 1, 150, 1},    {2, 1, 152, 1},                   // hours; minutes
    {1, 2, 154, 1000}, {1, 2, 156, 100}, {1, 3, 158, 1}, // seconds "ss.s" "ss"
    {1, 5, 168, 1},    {2, 6, 170, 1},                   // degrees; minutes
    {1, 6, 172, 100},  {1, 7, 174, 10},  {1, 7, 176, 1}, // seconds "ss" ".s" "s"
};

struct sum_weights {
    std::int16_t of[3][pair_words / 2]; // set, the pair within the set's sixteen
    bool valid;
};

consteval sum_weights make_sum_weights() {
    sum_weights weights{};
    weights.valid = true;
    for (const sum_term &term : sum_terms) {
        std::size_t word = pair_word_of(term.column) - (term.set == 0 ? 0 : pair_words / 2);
        weights.valid &= word < pair_words / 2 && word / 2 == term.lane;
        weights.of[term.set][word % (pair_words / 2)] = term.weight;
    }
    return weights;
}
constexpr sum_weights pair_sum_weights = make_sum_weights();
static_assert(pair_sum_weights.valid, "each term's pair lies in its lane");

STARS_SAO_INLINE __m256i load(const void *at) noexcept {
    return _mm256_loadu_si256(static_cast<const __m256i *>(at));
}

STARS_SAO_INLINE __m256i bytes_of(char c) noexcept {
    return _mm256_set1_epi8(c);
}

// ---- Exact divisions by constants ----
//
// x / divisor in three fused operations: the quotient by the divisor's
// reciprocal, the remainder that it leaves (exact), and the quotient
// corrected by it.  For the values that the fast forms give, each is the
// double that the division itself gives, bit for bit: checked against the
// division for every one of them (minutes / 60, tenths / 10; seconds
// through / 100 / 60 / 60 and / 1000 / 60 / 60, each step over every value
// the step before gives; and all 10^9 sums of hours, minutes and seconds
// divided by 24).  The general reading's values (any double) are divided.
template <int divisor> STARS_SAO_INLINE __m256d exactly_divided(__m256d x) noexcept {
    constexpr double reciprocal = 1.0 / divisor;
    __m256d quotient = _mm256_mul_pd(x, _mm256_set1_pd(reciprocal));
    __m256d remainder = _mm256_fnmadd_pd(quotient, _mm256_set1_pd(divisor), x);
    return _mm256_fmadd_pd(remainder, _mm256_set1_pd(reciprocal), quotient);
}

// Four whole stars from the vectors of their fields, in the blocks that
// store_whole_star writes: [ra, dec], [magnitude, 0], [0, 0, number,
// class], [subclass, 0...], zeros.
template <bool streaming>
STARS_SAO_INLINE void write_four_stars(orvane_star *stars, __m256d ra, __m256d dec,
                                       __m256d magnitude, __m128i numbers, __m128i classes,
                                       const std::int32_t *subclasses) noexcept {
    __m256d zero = _mm256_setzero_pd();
    __m256d positions_02 = _mm256_unpacklo_pd(ra, dec); // stars 0 and 2
    __m256d positions_13 = _mm256_unpackhi_pd(ra, dec);
    __m256d magnitudes_02 = _mm256_unpacklo_pd(magnitude, zero);
    __m256d magnitudes_13 = _mm256_unpackhi_pd(magnitude, zero);
    __m128i ids_01 = _mm_unpacklo_epi32(numbers, classes); // number, class of stars 0, 1
    __m128i ids_23 = _mm_unpackhi_epi32(numbers, classes);
    __m128i none = _mm_setzero_si128();
    const __m128i position[4] = {
        _mm_castpd_si128(_mm256_castpd256_pd128(positions_02)),
        _mm_castpd_si128(_mm256_castpd256_pd128(positions_13)),
        _mm_castpd_si128(_mm256_extractf128_pd(positions_02, 1)),
        _mm_castpd_si128(_mm256_extractf128_pd(positions_13, 1)),
    };
    const __m128i brightness[4] = {
        _mm_castpd_si128(_mm256_castpd256_pd128(magnitudes_02)),
        _mm_castpd_si128(_mm256_castpd256_pd128(magnitudes_13)),
        _mm_castpd_si128(_mm256_extractf128_pd(magnitudes_02, 1)),
        _mm_castpd_si128(_mm256_extractf128_pd(magnitudes_13, 1)),
    };
    const __m128i ids[4] = {
        _mm_unpacklo_epi64(none, ids_01),
        _mm_unpackhi_epi64(none, ids_01),
        _mm_unpacklo_epi64(none, ids_23),
        _mm_unpackhi_epi64(none, ids_23),
    };
    for (std::size_t j = 0; j < 4; ++j) {
        store_block<streaming>(stars + j, 0, position[j]);
        store_block<streaming>(stars + j, 1, brightness[j]);
        store_block<streaming>(stars + j, 2, ids[j]);
        store_block<streaming>(stars + j, 3,
                               _mm_cvtsi32_si128(static_cast<std::uint16_t>(subclasses[j])));
        store_block<streaming>(stars + j, 4, none);
    }
}

struct vector256_path {
    // Of the two windows in register r, 0xFF in each byte not allowed there.
    STARS_SAO_INLINE static __m256i faults(__m256i x, std::size_t r) noexcept {
        const fast_form_rules &rules = fast_rules;
        std::size_t at = r * 2 * window_width;
        __m256i outside =
            _mm256_cmpgt_epi8(_mm256_add_epi8(x, load(rules.bias + at)), load(rules.limit + at));
        // A blank may stand where a leading blank may, if a blank or the
        // field's start is before it (the shift stays inside each lane,
        // which is one window).
        __m256i blank =
            _mm256_and_si256(_mm256_cmpeq_epi8(x, bytes_of(' ')), load(rules.blank + at));
        __m256i after_other = _mm256_andnot_si256(
            _mm256_slli_si256(blank, 1), _mm256_and_si256(blank, load(rules.inner_blank + at)));
        __m256i minus =
            _mm256_and_si256(_mm256_cmpeq_epi8(x, bytes_of('-')), load(rules.minus + at));
        __m256i allowed = _mm256_or_si256(blank, minus);
        return _mm256_or_si256(_mm256_andnot_si256(allowed, outside), after_other);
    }

    // The digit pairs: tens * 10 + units in each 16-bit word, in one
    // multiply-add of the digits by their weights (0 outside the fields).
    STARS_SAO_INLINE static __m256i digit_pairs(__m256i x, std::size_t r) noexcept {
        // Saturating: a blank, the point and '-' all read as the digit 0.
        __m256i digits = _mm256_subs_epu8(x, bytes_of('0'));
        return _mm256_maddubs_epi16(digits, load(fast_rules.weight + r * 2 * window_width));
    }

    STARS_SAO_INLINE static __m256i pair_sums(__m256i pairs, std::size_t set) noexcept {
        return _mm256_madd_epi16(pairs, load(pair_sum_weights.of[set]));
    }

    // The record test on windows 0 and 1 (`numbers`) and 2 and 3
    // (`coordinates`): every window's bytes allowed, no line feed in the
    // other columns; one test for the whole record.
    STARS_SAO_INLINE static bool passes(const char *record, __m256i &numbers,
                                        __m256i &coordinates) noexcept {
        const __m128i *columns = reinterpret_cast<const __m128i *>(record);
        numbers = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(columns)),
                                          _mm_loadu_si128(columns + fast_windows[1] / 16), 1);
        coordinates = load(record + fast_windows[2]);
        __m256i fault = _mm256_or_si256(faults(numbers, 0), faults(coordinates, 1));
        for (std::size_t block : line_feed_blocks) {
            fault = _mm256_or_si256(fault, _mm256_cmpeq_epi8(load(record + block), bytes_of('\n')));
        }
        return _mm256_testz_si256(fault, fault) != 0;
    }

    STARS_SAO_INLINE static bool field_numbers(const char *record,
                                               field_numbers &numbers) noexcept {
        __m256i window[registers];
        if (!passes(record, window[0], window[1])) {
            return false;
        }

        __m256i number_pairs = digit_pairs(window[0], 0);
        __m256i coordinate_pairs = digit_pairs(window[1], 1);
        alignas(32) std::int32_t sums[3][8];
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(sums[0]), pair_sums(number_pairs, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(sums[1]), pair_sums(coordinate_pairs, 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(sums[2]), pair_sums(coordinate_pairs, 2));
        auto lane = [&](std::size_t set, std::size_t k) {
            return static_cast<unsigned>(sums[set][k]);
        };
        numbers.catalogue_number = lane(0, 0) + lane(0, 1);
        numbers.magnitude_tenths = lane(0, 4);
        numbers.ra_hours = lane(1, 1);
        numbers.ra_minutes = lane(2, 1);
        numbers.ra_thousandths = lane(1, 2) + lane(1, 3);
        numbers.dec_degrees = lane(1, 5);
        numbers.dec_minutes = lane(2, 6);
        numbers.dec_hundredths = lane(1, 6) + lane(1, 7);
        return true;
    }

    // A whole group of records that all pass the record test, read side by
    // side: each record's numbers into one row of eight lanes, the rows
    // turned into columns (a field of eight records in each), then every
    // field of four records at a time in one vector, through the exact
    // divisions, and the stars written from the vectors.
    template <std::size_t stride, bool streaming>
    STARS_SAO_INLINE static bool read_whole_group(const char *records,
                                                  orvane_star *stars) noexcept {
        alignas(32) std::int32_t rows[group_size][8];
        alignas(32) std::int32_t classes[group_size];
        alignas(32) std::int32_t subclasses[group_size];
        alignas(32) std::uint64_t dec_signs[group_size];
        alignas(32) std::uint64_t magnitude_signs[group_size];
        for (std::size_t k = 0; k < group_size; ++k) {
            const char *record = records + k * stride;
            __m256i number_window, coordinate_window;
            if (!passes(record, number_window, coordinate_window)) {
                return false;
            }
            // [ra hours, ra seconds, ra minutes, catalogue number | degrees,
            // dec seconds, magnitude, dec minutes]: the unused lanes of the
            // sums are 0, so the horizontal adds leave each number whole.
            __m256i coordinate_pairs = digit_pairs(coordinate_window, 1);
            __m256i coordinates =
                _mm256_hadd_epi32(pair_sums(coordinate_pairs, 1), pair_sums(coordinate_pairs, 2));
            __m256i number_sums = pair_sums(digit_pairs(number_window, 0), 0);
            __m256i identity = _mm256_shuffle_epi32(_mm256_hadd_epi32(number_sums, number_sums), 0);
            _mm256_store_si256(reinterpret_cast<__m256i *>(rows[k]),
                               _mm256_blend_epi32(coordinates, identity, 0x48));
            classes[k] = spectral_class_at(record);
            subclasses[k] = spectral_subclass_at(record);
            dec_signs[k] = sign_bit_if(dec_is_negative(record));
            magnitude_signs[k] = sign_bit_if(magnitude_is_negative(record));
        }

        // The rows into columns, in each register the column c of records
        // 0-3 in its lower half and column c + 4 in its upper one.
        __m256i r[group_size];
        for (std::size_t k = 0; k < group_size; ++k) {
            r[k] = _mm256_load_si256(reinterpret_cast<const __m256i *>(rows[k]));
        }
        __m256i columns[2][4]; // [records 0-3, 4-7][column c, with c + 4 above]
        for (std::size_t h = 0; h < 2; ++h) {
            const __m256i *q = r + 4 * h;
            __m256i t0 = _mm256_unpacklo_epi32(q[0], q[1]), t1 = _mm256_unpackhi_epi32(q[0], q[1]);
            __m256i t2 = _mm256_unpacklo_epi32(q[2], q[3]), t3 = _mm256_unpackhi_epi32(q[2], q[3]);
            columns[h][0] = _mm256_unpacklo_epi64(t0, t2);
            columns[h][1] = _mm256_unpackhi_epi64(t0, t2);
            columns[h][2] = _mm256_unpacklo_epi64(t1, t3);
            columns[h][3] = _mm256_unpackhi_epi64(t1, t3);
        }

        for (std::size_t h = 0; h < 2; ++h) {
            auto low = [&](std::size_t c) {
                return _mm256_cvtepi32_pd(_mm256_castsi256_si128(columns[h][c]));
            };
            auto high = [&](std::size_t c) {
                return _mm256_cvtepi32_pd(_mm256_extracti128_si256(columns[h][c], 1));
            };
            __m256d base = _mm256_add_pd(low(0), exactly_divided<60>(low(2)));
            __m256d hours = _mm256_add_pd(
                base, exactly_divided<60>(exactly_divided<60>(exactly_divided<1000>(low(1)))));
            __m256d ra = _mm256_mul_pd(exactly_divided<24>(hours), _mm256_set1_pd(360.0));
            __m256d dec = _mm256_add_pd(high(0), exactly_divided<60>(high(3)));
            dec = _mm256_add_pd(
                dec, exactly_divided<60>(exactly_divided<60>(exactly_divided<100>(high(1)))));
            dec = _mm256_xor_pd(
                dec, _mm256_load_pd(reinterpret_cast<const double *>(dec_signs + 4 * h)));
            __m256d magnitude = _mm256_xor_pd(
                exactly_divided<10>(high(2)),
                _mm256_load_pd(reinterpret_cast<const double *>(magnitude_signs + 4 * h)));
            write_four_stars<streaming>(
                stars + 4 * h, ra, dec, magnitude, _mm256_castsi256_si128(columns[h][3]),
                _mm_load_si128(reinterpret_cast<const __m128i *>(classes + 4 * h)),
                subclasses + 4 * h);
        }
        return true;
    }

    static constexpr std::size_t division_lanes = 4; // doubles in one AVX register
};

} // namespace
} // namespace stars_sao
