// SPDX-License-Identifier: MIT
// The AVX2 path: the baseline path's steps on two windows at a time, the
// numbers from the digit pairs in one more multiply-add, and four right
// ascensions to a division.  This file alone is compiled for AVX2
// (src/CMakeLists.txt); decode_table_avx2 is called only where
// avx2_usable() holds.  Everything in it but that entry point has internal
// linkage, and it calls no function from a standard header, so no AVX2
// instruction reaches code that the baseline path runs.
#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#include "decode/table_decoders.hpp"
#include "sao_record.hpp"
#include "decode/generic/sao_record_paths.hpp"
#include "decode/generic/sao_record_steps.hpp"

#if !defined(__AVX2__)
#error "sao_record_avx2.cpp is compiled for AVX2"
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
// windows 2 and 3).  Each field's number is then one lane, or two lanes
// added, or (the catalogue number) lane 0 * 100 + lane 1.
struct sum_term {
    std::size_t set, lane, column;
    std::int16_t weight;
};
constexpr sum_term sum_terms[] = {
    {0, 0, 0, 100},    {0, 0, 2, 1},     {0, 1, 4, 1},   // catalogue number "nnnn" "nn"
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

struct avx2_path {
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

    STARS_SAO_INLINE static bool field_numbers(const char *record,
                                               field_numbers &numbers) noexcept {
        const __m128i *columns = reinterpret_cast<const __m128i *>(record);
        __m256i window[registers] = {
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(columns)),
                                    _mm_loadu_si128(columns + fast_windows[1] / 16), 1),
            load(record + fast_windows[2]),
        };
        // The record test: every window's bytes allowed, no line feed in
        // the other columns; one test for the whole record.
        __m256i fault = _mm256_or_si256(faults(window[0], 0), faults(window[1], 1));
        for (std::size_t block : line_feed_blocks) {
            fault = _mm256_or_si256(fault, _mm256_cmpeq_epi8(load(record + block), bytes_of('\n')));
        }
        if (!_mm256_testz_si256(fault, fault)) {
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
        numbers.catalogue_number = lane(0, 0) * 100 + lane(0, 1);
        numbers.magnitude_tenths = lane(0, 4);
        numbers.ra_hours = lane(1, 1);
        numbers.ra_minutes = lane(2, 1);
        numbers.ra_thousandths = lane(1, 2) + lane(1, 3);
        numbers.dec_degrees = lane(1, 5);
        numbers.dec_minutes = lane(2, 6);
        numbers.dec_hundredths = lane(1, 6) + lane(1, 7);
        return true;
    }

    static constexpr std::size_t division_lanes = 4; // doubles in one AVX register
};

} // namespace

bool decode_table_avx2(const char *records, std::size_t bytes, std::size_t count,
                       std::size_t stride, orvane_star *stars) noexcept {
    return decode_table_with<avx2_path>(records, bytes, count, stride, stars);
}

} // namespace stars_sao
