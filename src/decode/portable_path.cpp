// SPDX-License-Identifier: MIT
// The portable path: the SSE2 path's record test and digit pairs in the
// compiler's generic vectors of 16 bytes, which GCC turns into the target's
// own vector instructions where it has them (NEON on armv8-a, SSE2 on x86)
// and into plain integer code where it has none (armhf as Debian defines
// it).  The table decoder of every target but x86, and on every target the
// path of decode_record and decode_records, which write the named fields
// alone; on x86 the tests hold its tables to those of the x86 paths.
#include <cstddef>
#include <cstdint>

#include "decode/table_decoders.hpp"
#include "sao_record.hpp"
#include "decode/generic/path_data.hpp"
#include "decode/generic/path_steps.hpp"

// The digit pairs are read as 16-bit words, tens digit in the low byte.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the decoder reads little-endian words");

namespace stars_sao {
namespace {

typedef unsigned char bytes16 __attribute__((vector_size(16)));
typedef signed char signed_bytes16 __attribute__((vector_size(16)));
typedef std::uint16_t words8 __attribute__((vector_size(16)));
typedef std::uint64_t halves2 __attribute__((vector_size(16)));

// The blocks of 16 that hold the columns up to 176 outside the windows.
constexpr std::size_t line_feed_blocks[] = {16, 32, 48, 64, 96, 112, 128, 144};
static_assert(hold_the_line(line_feed_blocks, 16));

STARS_SAO_INLINE bytes16 load(const void *at) noexcept {
    bytes16 x;
    __builtin_memcpy(&x, at, sizeof x);
    return x;
}

STARS_SAO_INLINE bytes16 bytes_of(char c) noexcept {
    return bytes16{} + static_cast<unsigned char>(c);
}

// 0xFF in each byte where a == b.
STARS_SAO_INLINE bytes16 equal(bytes16 a, bytes16 b) noexcept {
    return reinterpret_cast<bytes16>(a == b);
}

// Each byte moved one place up (to the next column), a zero into byte 0.
STARS_SAO_INLINE bytes16 shifted_up(bytes16 x) noexcept {
    return __builtin_shufflevector(x, bytes16{}, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                   14);
}

struct portable_path {
    // Of window w, 0xFF in each byte that is not allowed there.
    STARS_SAO_INLINE static bytes16 faults(bytes16 x, std::size_t w) noexcept {
        const fast_form_rules &rules = fast_rules;
        std::size_t at = w * window_width;
        auto biased = reinterpret_cast<signed_bytes16>(x + load(rules.bias + at));
        auto outside = reinterpret_cast<bytes16>(
            biased > reinterpret_cast<signed_bytes16>(load(rules.limit + at)));
        // A blank may stand where a leading blank may, if a blank or the
        // field's start is before it.
        bytes16 blank = equal(x, bytes_of(' ')) & load(rules.blank + at);
        bytes16 after_other = ~shifted_up(blank) & (blank & load(rules.inner_blank + at));
        bytes16 allowed = blank;
        if (w == 1) { // the magnitude's window, the only one with a sign
            allowed |= equal(x, bytes_of('-')) & load(rules.minus + at);
        }
        return (~allowed & outside) | after_other;
    }

    // The digit pairs: tens * 10 + units in each 16-bit word.
    STARS_SAO_INLINE static words8 digit_pairs(bytes16 x, std::size_t w) noexcept {
        // A blank, the point and '-' all read as the digit 0.
        bytes16 digits = (x - bytes_of('0')) & reinterpret_cast<bytes16>(x >= bytes_of('0'));
        auto digit_words = reinterpret_cast<words8>(digits);
        auto weights = reinterpret_cast<words8>(load(fast_rules.weight + w * window_width));
        words8 tens = (digit_words & 0x00FF) * (weights & 0x00FF);
        words8 units = (digit_words >> 8) * (weights >> 8);
        return tens + units;
    }

    STARS_SAO_INLINE static bool field_numbers(const char *record,
                                               field_numbers &numbers) noexcept {
        // The record test: every window's bytes allowed, no line feed in
        // the other columns; one mask for the whole record.
        bytes16 window[window_count];
        bytes16 fault = {};
        for (std::size_t w = 0; w < window_count; ++w) {
            window[w] = load(record + fast_windows[w]);
            fault |= faults(window[w], w);
        }
        for (std::size_t block : line_feed_blocks) {
            fault |= equal(load(record + block), bytes_of('\n'));
        }
        auto halves = reinterpret_cast<halves2>(fault);
        if ((halves[0] | halves[1]) != 0) {
            return false;
        }

        std::uint16_t words[32];
        for (std::size_t w = 0; w < window_count; ++w) {
            words8 pairs = digit_pairs(window[w], w);
            __builtin_memcpy(words + w * 8, &pairs, sizeof pairs);
        }
        numbers_from_pairs(words, numbers);
        return true;
    }

    static constexpr std::size_t division_lanes = 2; // doubles in a vector of 16 bytes
};

// The fields that decode_record fills, and no other byte.
constexpr auto named_fields = [](orvane_star *star, double ra, const star_fields &fields) {
    star->ra = ra;
    star->dec = fields.dec;
    star->magnitude = fields.magnitude;
    star->catalogue_number = fields.catalogue_number;
    star->spectral_class = fields.spectral_class;
    star->spectral_subclass = fields.spectral_subclass;
};

} // namespace

void decode_record(const char *record, std::size_t available, orvane_star &star) noexcept {
    decode_run<portable_path, record_length>(record, available, 1, &star, named_fields);
}

void decode_records(const char *records, std::size_t bytes, std::size_t count, std::size_t stride,
                    orvane_star *stars) noexcept {
    if (stride == crlf_record_length) {
        decode_run<portable_path, crlf_record_length>(records, bytes, count, stars, named_fields);
    } else {
        decode_run<portable_path, record_length>(records, bytes, count, stars, named_fields);
    }
}

bool decode_table_portable(const char *records, std::size_t bytes, std::size_t count,
                           std::size_t stride, orvane_star *stars) noexcept {
    return decode_table_with<portable_path>(records, bytes, count, stride, stars);
}

} // namespace stars_sao
