// SPDX-License-Identifier: MIT
// The line of a record and its fields as the reader converts them: where
// the line ends and whether a NUL byte stands in it (the line feed and the
// NULs found in one look, in SSE2 blocks on x86), and a field's text cut
// short at the line's end and at a NUL.
#include "decode/record_line.hpp"
#include "sao_record.hpp"

#include <cstring>

#include "sao_layout.hpp"
#if STARS_SAO_X86_PATHS
#include <emmintrin.h>
#endif

namespace stars_sao {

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

std::size_t line_length(const char *record, std::size_t available) noexcept {
    return line_of(record, available).length;
}

field_text line_field(const char *record, std::size_t length, column_span span) noexcept {
    return field_of_line(record, length, span);
}

} // namespace stars_sao
