// SPDX-License-Identifier: MIT
// The SSE2 path: the record test and the digit pairs in SSE2's 128-bit
// vectors, which every x86 processor that the module is built for has
// (x86-64, and i686 with SSE2 on the 32-bit builds), so that it is the
// path of every x86 processor without AVX2.  Built for x86 targets only
// (src/CMakeLists.txt), with the target's own flags.
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

#include "decode/table_decoders.hpp"
#include "sao_record.hpp"
#include "decode/generic/path_data.hpp"
#include "decode/generic/path_steps.hpp"

namespace stars_sao {
namespace {

// The blocks of 16 that hold the columns up to 176 outside the windows.
constexpr std::size_t line_feed_blocks[] = {16, 32, 48, 64, 96, 112, 128, 144};
static_assert(hold_the_line(line_feed_blocks, 16));

STARS_SAO_INLINE __m128i load(const void *at) noexcept {
    return _mm_loadu_si128(static_cast<const __m128i *>(at));
}

STARS_SAO_INLINE __m128i bytes_of(char c) noexcept {
    return _mm_set1_epi8(c);
}

struct sse2_path {
    // Of window w, 0xFF in each byte that is not allowed there.
    STARS_SAO_INLINE static __m128i faults(__m128i x, std::size_t w) noexcept {
        const fast_form_rules &rules = fast_rules;
        std::size_t at = w * window_width;
        __m128i outside =
            _mm_cmpgt_epi8(_mm_add_epi8(x, load(rules.bias + at)), load(rules.limit + at));
        // A blank may stand where a leading blank may, if a blank or the
        // field's start is before it.
        __m128i blank = _mm_and_si128(_mm_cmpeq_epi8(x, bytes_of(' ')), load(rules.blank + at));
        __m128i after_other = _mm_andnot_si128(_mm_slli_si128(blank, 1),
                                               _mm_and_si128(blank, load(rules.inner_blank + at)));
        __m128i allowed = blank;
        if (w == 1) { // the magnitude's window, the only one with a sign
            __m128i minus = _mm_cmpeq_epi8(x, bytes_of('-'));
            allowed = _mm_or_si128(allowed, _mm_and_si128(minus, load(rules.minus + at)));
        }
        return _mm_or_si128(_mm_andnot_si128(allowed, outside), after_other);
    }

    // The digit pairs: tens * 10 + units in each 16-bit word.
    STARS_SAO_INLINE static __m128i digit_pairs(__m128i x, std::size_t w) noexcept {
        // Saturating: a blank, the point and '-' all read as the digit 0.
        __m128i digits = _mm_subs_epu8(x, bytes_of('0'));
        __m128i weights = load(fast_rules.weight + w * window_width);
        __m128i low_bytes = _mm_set1_epi16(0x00FF);
        __m128i tens =
            _mm_mullo_epi16(_mm_and_si128(digits, low_bytes), _mm_and_si128(weights, low_bytes));
        __m128i units = _mm_mullo_epi16(_mm_srli_epi16(digits, 8), _mm_srli_epi16(weights, 8));
        return _mm_add_epi16(tens, units);
    }

    STARS_SAO_INLINE static bool field_numbers(const char *record,
                                               field_numbers &numbers) noexcept {
        // The record test: every window's bytes allowed, no line feed in
        // the other columns; one mask for the whole record.
        __m128i window[window_count];
        __m128i fault = _mm_setzero_si128();
        for (std::size_t w = 0; w < window_count; ++w) {
            window[w] = load(record + fast_windows[w]);
            fault = _mm_or_si128(fault, faults(window[w], w));
        }
        for (std::size_t block : line_feed_blocks) {
            fault = _mm_or_si128(fault, _mm_cmpeq_epi8(load(record + block), bytes_of('\n')));
        }
        if (_mm_movemask_epi8(fault) != 0) {
            return false;
        }

        alignas(16) std::uint16_t words[32];
        for (std::size_t w = 0; w < window_count; ++w) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(words) + w, digit_pairs(window[w], w));
        }
        numbers_from_pairs(words, numbers);
        return true;
    }

    static constexpr std::size_t division_lanes = 2; // doubles in one SSE2 register
};

} // namespace

bool decode_table_sse2(const char *records, std::size_t bytes, std::size_t count,
                       std::size_t stride, orvane_star *stars) noexcept {
    return decode_table_with<sse2_path>(records, bytes, count, stride, stars);
}

} // namespace stars_sao
