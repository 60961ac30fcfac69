// SPDX-License-Identifier: MIT
// The module's one entry point: open the catalogue, recognise its layout,
// size and allocate the table, decode the records in file order, and only
// then hand the table over.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "catalogue_file.hpp"
#include "message_line.hpp"
#include "orvane_stars_table.h"
#include "sao_layout.hpp"
#include "sao_record.hpp"
#include "table_memory.hpp"

namespace {

using stars_sao::format_error;
using stars_sao::line_end_column;
using stars_sao::memory_error;
using stars_sao::open_error;
using stars_sao::read_error;
using stars_sao::record_length;
using stars_sao::report;

constexpr char catalogue_file_name[] = "SAO";

// Records decoded per read: about 205 KiB of file, so the work buffer stays
// far below 1 MiB whatever the catalogue's size, and is on the heap, not on
// the host thread's stack.
constexpr std::size_t records_per_block = 1024;

// `directory` followed directly by "SAO", in a block the caller frees.
char *catalogue_path(const char *directory) noexcept {
    std::size_t length = std::strlen(directory);
    if (length > SIZE_MAX - sizeof catalogue_file_name) {
        return nullptr;
    }
    char *path = static_cast<char *>(std::malloc(length + sizeof catalogue_file_name));
    if (path != nullptr) {
        std::memcpy(path, directory, length);
        std::memcpy(path + length, catalogue_file_name, sizeof catalogue_file_name);
    }
    return path;
}

bool open_catalogue(stars_sao::catalogue_file &file, const char *directory,
                    bool &out_of_memory) noexcept {
    char *path = catalogue_path(directory);
    if (path == nullptr) {
        out_of_memory = true;
        return false;
    }
    bool opened = file.open(path);
    std::free(path);
    return opened;
}

// The layout that the first record's line end gives the file (see
// stars_sao::recognise_layout); false when those bytes cannot be read.
bool first_record_layout(stars_sao::catalogue_file &file,
                         stars_sao::record_layout &layout) noexcept {
    char line_end[2];
    std::int64_t length = file.length();
    std::size_t wanted = length > static_cast<std::int64_t>(line_end_column + 1) ? 2 : 1;
    if (!file.read_exactly(line_end, wanted, static_cast<std::int64_t>(line_end_column))) {
        return false;
    }
    layout = stars_sao::recognise_layout(line_end, wanted);
    return true;
}

// Every record, block by block, into whole stars.  False as soon as a read
// fails or the file turns out shorter than it was at the open.
bool decode_all(stars_sao::catalogue_file &file, char *block, std::size_t block_records,
                std::size_t stride, orvane_star *stars, std::size_t count,
                stars_sao::table_decoder decode) noexcept {
    std::int64_t offset = 0;
    for (std::size_t first = 0; first < count; first += block_records) {
        std::size_t records = count - first < block_records ? count - first : block_records;
        std::size_t bytes = records * stride;
        if (!file.read_exactly(block, bytes, offset)) {
            return false;
        }
        offset += static_cast<std::int64_t>(bytes);
        decode(block, bytes, records, stride, stars + first);
    }
    return true;
}

} // namespace

extern "C" ORVANE_STARS_EXPORT std::int32_t ORVANE_STARS_CALL
orvane_stars_table_read(orvane_stars_table *table, const char *directory) {
    if (table == nullptr || directory == nullptr) {
        report(open_error);
        return 0;
    }

    stars_sao::catalogue_file file;
    bool out_of_memory = false;
    if (!open_catalogue(file, directory, out_of_memory)) {
        report(out_of_memory ? memory_error : open_error);
        return 0;
    }

    // A file shorter than one record has no line end to look at: it is an
    // empty catalogue.
    std::size_t stride = record_length;
    if (file.length() >= static_cast<std::int64_t>(record_length)) {
        stars_sao::record_layout layout{};
        if (!first_record_layout(file, layout)) {
            report(read_error);
            return 0;
        }
        if (layout == stars_sao::record_layout::not_a_catalogue) {
            report(format_error);
            return 0;
        }
        stride = stars_sao::record_stride(layout);
    }

    // A table of more than INT32_MAX stars cannot be counted in the header,
    // and one whose bytes exceed the address space cannot be allocated.
    std::int64_t records = file.length() / static_cast<std::int64_t>(stride);
    if (records > INT32_MAX ||
        static_cast<std::uint64_t>(records) > SIZE_MAX / sizeof(orvane_star)) {
        report(memory_error);
        return 0;
    }
    const std::size_t count = static_cast<std::size_t>(records);

    // Not cleared: the decoder writes every byte of every star, the reserved
    // ones as zeros, so no byte of a table handed over is uninitialised (and
    // none of a table that a failed read frees is ever seen).  A request for
    // zero stars still yields a block, which the host frees like any other.
    auto *stars = static_cast<orvane_star *>(std::malloc(count * sizeof(orvane_star)));
    std::size_t block_records = count < records_per_block ? count : records_per_block;
    char *block =
        block_records == 0 ? nullptr : static_cast<char *>(std::malloc(block_records * stride));
    if (stars == nullptr || (block_records != 0 && block == nullptr)) {
        std::free(block);
        std::free(stars);
        report(memory_error);
        return 0;
    }

    if (count * sizeof(orvane_star) >= stars_sao::large_table_bytes) {
        stars_sao::prefer_large_pages(stars, count * sizeof(orvane_star));
    }

    // The header is written only once every record has been read: a failing
    // disk or a file cut short while it is read gives no table at all, never
    // one with stars made from bytes that were not read.
    // The processor is asked once per call which decoder it runs (AVX2 or
    // the baseline): the module keeps nothing between calls.
    bool complete = decode_all(file, block, block_records, stride, stars, count,
                               stars_sao::table_decoder_for_this_processor());
    std::free(block);
    if (!complete) {
        std::free(stars);
        report(read_error);
        return 0;
    }

    table->stars = stars;
    table->count = static_cast<std::int32_t>(count);
    std::memcpy(table->name, catalogue_file_name, sizeof catalogue_file_name);
    table->epoch = ORVANE_STARS_EPOCH_J2000;
    return static_cast<std::int32_t>(count);
}
