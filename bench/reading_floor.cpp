// SPDX-License-Identifier: MIT
#include "reading_floor.hpp"

#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

#include "catalogue_writer.hpp"
#include "platform/table_memory.hpp"

namespace sao_bench {
namespace {

constexpr std::size_t record_length = sao_writer::record_length;
// The whole records that fit in 1 MiB, read at once.
constexpr std::size_t buffer_bytes = std::size_t{1} << 20;
// With records of 205 bytes this is 1,048,576 / 205 = 5,115 records, or 1,048,575 bytes. Blocks
// hold whole records, so none is split between two reads.
constexpr std::size_t block_records = buffer_bytes / record_length;

static_assert(sizeof(orvane_star) == 5 * 16, "a star is five 16-byte blocks");

// The four 16-byte windows of a record that hold the fields the module
// reads (columns 1-16, 81-96, 147-162, 163-178), in the star's first four
// blocks, zeros in its last.
constexpr std::size_t field_windows[] = {0, 80, 146, 162};

// A template parameter, so that the choice of store is made at compile time and not in the inner
// loop. The streaming form needs `stars` on a 16-byte boundary.
template <bool streaming>
void write_stars(const char *records, std::size_t count, orvane_star *stars) {
    for (std::size_t i = 0; i < count; ++i) {
        const char *record = records + i * record_length;
        auto *star = reinterpret_cast<__m128i *>(stars + i);
        // The last window ends at byte 162 + 16 = 178, within the record, so no load runs past the
        // buffer's last record.
        for (std::size_t b = 0; b < 5; ++b) {
            __m128i bytes =
                b < 4
                    ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(record + field_windows[b]))
                    : _mm_setzero_si128();
            if constexpr (streaming) {
                _mm_stream_si128(star + b, bytes);
            } else {
                _mm_storeu_si128(star + b, bytes);
            }
        }
    }
}

} // namespace

reading_floor::reading_floor() : buffer_(static_cast<char *>(std::malloc(buffer_bytes))) {
    if (buffer_ != nullptr) {
        std::memset(buffer_, 0, buffer_bytes);
    }
}

reading_floor::~reading_floor() {
    std::free(buffer_);
}

// `count` is zero on each failing return and is set once the whole table is written.
orvane_star *reading_floor::read(const char *file, std::size_t &count) {
    count = 0;
    floor_file input;
    if (buffer_ == nullptr || !input.open(file)) {
        return nullptr;
    }
    // The division drops an incomplete record at the end: 510 bytes give 2 records.
    const std::size_t records = static_cast<std::size_t>(input.length()) / record_length;
    const std::size_t table_bytes = records * sizeof(orvane_star);
    auto *stars = static_cast<orvane_star *>(std::malloc(table_bytes));
    if (stars == nullptr) {
        return nullptr;
    }
    if (table_bytes >= stars_sao::large_table_bytes) {
        stars_sao::prefer_large_pages(stars, table_bytes);
    }
    // One test serves the whole table: a star is 80 bytes, a multiple of 16, so an aligned start
    // keeps each later block aligned.
    const bool streaming = reinterpret_cast<std::uintptr_t>(stars) % 16 == 0;
    for (std::size_t first = 0; first < records; first += block_records) {
        // For 258,997 records, 50 full blocks take 255,750 and the last one takes 3,247.
        const std::size_t in_block =
            records - first < block_records ? records - first : block_records;
        if (!input.read(buffer_, in_block * record_length)) {
            std::free(stars);
            return nullptr;
        }
        if (streaming) {
            write_stars<true>(buffer_, in_block, stars + first);
        } else {
            write_stars<false>(buffer_, in_block, stars + first);
        }
    }
    // Streaming stores are weakly ordered; the fence completes them before the table is handed
    // back.
    _mm_sfence();
    count = records;
    return stars;
}

} // namespace sao_bench
