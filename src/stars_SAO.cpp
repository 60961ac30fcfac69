// SPDX-License-Identifier: MIT
// The module's one entry point: open the catalogue, recognise its layout,
// size and allocate the table, decode the records block by block in file
// order, and only then hand the table over; or print the one line that
// says why it failed.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/catalogue_file.hpp"
#include "platform/error_numbers.hpp"
#include "platform/float_environment.hpp"
#include "platform/message_line.hpp"
#include "orvane_stars_table.h"
#include "sao_layout.hpp"
#include "sao_record.hpp"
#include "platform/table_memory.hpp"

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

stars_sao::open_result open_catalogue(stars_sao::catalogue_file &file, const char *directory,
                                      bool &out_of_memory) noexcept {
    char *path = catalogue_path(directory);
    if (path == nullptr) {
        out_of_memory = true;
        return stars_sao::open_result::not_opened;
    }
    stars_sao::open_result opened = file.open(path);
    std::free(path);
    return opened;
}

// What the file's bytes say before any table is made.
enum class file_verdict {
    records,       // whole records in one of the two layouts: `stride` tells which
    empty,         // no whole record and no line end: the empty catalogue
    not_catalogue, // a line end where no record has one, or none where one must be
    unreadable,    // the bytes needed could not be read
};

// A file shorter than one record is the empty catalogue unless it holds a
// line feed: no line of the catalogue has one within its 204 columns, so a
// file that does is something else (a web page, a line of text, a
// record cut short).
file_verdict short_file(stars_sao::catalogue_file &file) noexcept {
    char bytes[record_length - 1];
    std::size_t length = static_cast<std::size_t>(file.length());
    if (length == 0) {
        return file_verdict::empty;
    }
    if (!file.read_exactly(bytes, length, 0)) {
        return file_verdict::unreadable;
    }
    return std::memchr(bytes, '\n', length) == nullptr ? file_verdict::empty
                                                       : file_verdict::not_catalogue;
}

// A file of a record or more: the layout that the first record's line end
// gives it (see stars_sao::recognise_layout), and the last whole record's
// line end where the layout puts it.  The last one is looked at before the
// table is allocated, so that a file that is mostly something else (a
// sparse file, a copy padded with NULs) is refused without one; every
// record's line end is checked as it is decoded.
file_verdict whole_records(stars_sao::catalogue_file &file, std::size_t &stride) noexcept {
    char line_end[2];
    std::int64_t length = file.length();
    std::size_t wanted = length > static_cast<std::int64_t>(line_end_column + 1) ? 2 : 1;
    if (!file.read_exactly(line_end, wanted, static_cast<std::int64_t>(line_end_column))) {
        return file_verdict::unreadable;
    }
    stride = stars_sao::record_stride(stars_sao::recognise_layout(line_end, wanted));
    if (stride == 0) {
        return file_verdict::not_catalogue;
    }
    const std::int64_t last_end =
        length / static_cast<std::int64_t>(stride) * static_cast<std::int64_t>(stride);
    const std::size_t end_bytes = stride - record_length + 1; // "\n", or "\r\n"
    if (!file.read_exactly(line_end, end_bytes, last_end - static_cast<std::int64_t>(end_bytes))) {
        return file_verdict::unreadable;
    }
    const bool in_place =
        end_bytes == 1 ? line_end[0] == '\n' : line_end[0] == '\r' && line_end[1] == '\n';
    return in_place ? file_verdict::records : file_verdict::not_catalogue;
}

// For a table that cannot be allocated: whether every record ends where
// its layout puts the line end, read a block at a time, as the decoding
// would have found it.  A build that cannot have the table (a 32-bit one,
// or one short of memory) so gives the answer of one that can: a file that
// is not the catalogue (a sparse file of 4 GB with its first and last
// records in place) is the format or the read error on every build, and
// only the catalogue itself is the memory error.  `records` when they all
// end in place, and when no block can be had to look at them.
file_verdict every_line_end(stars_sao::catalogue_file &file, std::size_t stride,
                            std::size_t count) noexcept {
    const std::size_t block_records = count < records_per_block ? count : records_per_block;
    char *block = static_cast<char *>(std::malloc(block_records * stride));
    if (block == nullptr) {
        return file_verdict::records;
    }
    file_verdict verdict = file_verdict::records;
    std::int64_t offset = 0;
    for (std::size_t first = 0; first < count && verdict == file_verdict::records;
         first += block_records) {
        std::size_t records = count - first < block_records ? count - first : block_records;
        if (!file.read_exactly(block, records * stride, offset)) {
            verdict = file_verdict::unreadable;
            break;
        }
        offset += static_cast<std::int64_t>(records * stride);
        for (const char *record = block; record < block + records * stride; record += stride) {
            if (record[stride - 1] != '\n' ||
                (stride == stars_sao::crlf_record_length && record[stride - 2] != '\r')) {
                verdict = file_verdict::not_catalogue;
                break;
            }
        }
    }
    std::free(block);
    return verdict;
}

// How the records' reading ended.
enum class decoding {
    complete,
    read_failed,        // a read failed, or the file was cut short since the open
    line_end_misplaced, // a record does not end where its layout puts the line end
};

// Every record, block by block, into whole stars; it stops at the first
// block that cannot be read or holds a record out of place.
decoding decode_all(stars_sao::catalogue_file &file, char *block, std::size_t block_records,
                    std::size_t stride, orvane_star *stars, std::size_t count,
                    stars_sao::table_decoder decode) noexcept {
    std::int64_t offset = 0;
    for (std::size_t first = 0; first < count; first += block_records) {
        std::size_t records = count - first < block_records ? count - first : block_records;
        std::size_t bytes = records * stride;
        if (!file.read_exactly(block, bytes, offset)) {
            return decoding::read_failed;
        }
        offset += static_cast<std::int64_t>(bytes);
        if (!decode(block, bytes, records, stride, stars + first)) {
            return decoding::line_end_misplaced;
        }
    }
    return decoding::complete;
}

} // namespace

extern "C" ORVANE_STARS_EXPORT std::int32_t ORVANE_STARS_CALL
orvane_stars_table_read(orvane_stars_table *table, const char *directory) {
    const stars_sao::float_environment_guard float_environment; // the host's, back at every return
    const stars_sao::error_numbers_guard error_numbers;         // errno, and Windows' last error
    if (table == nullptr || directory == nullptr) {
        report(open_error);
        return 0;
    }

    stars_sao::catalogue_file file;
    bool out_of_memory = false;
    switch (open_catalogue(file, directory, out_of_memory)) {
    case stars_sao::open_result::opened: break;
    case stars_sao::open_result::not_opened:
        report(out_of_memory ? memory_error : open_error);
        return 0;
    case stars_sao::open_result::length_unknown: report(read_error); return 0;
    case stars_sao::open_result::out_of_memory: report(memory_error); return 0;
    }

    std::size_t stride = record_length;
    file_verdict verdict = file.length() < static_cast<std::int64_t>(record_length)
                               ? short_file(file)
                               : whole_records(file, stride);
    if (verdict == file_verdict::unreadable) {
        report(read_error);
        return 0;
    }
    if (verdict == file_verdict::not_catalogue) {
        report(format_error);
        return 0;
    }

    // A table of more than INT32_MAX stars cannot be counted in the header,
    // on any build.
    std::int64_t records = file.length() / static_cast<std::int64_t>(stride);
    if (records > INT32_MAX) {
        report(memory_error);
        return 0;
    }
    const std::size_t count = static_cast<std::size_t>(records);

    // Not cleared: the decoder writes every byte of every star, the reserved
    // ones as zeros, so no byte of a table handed over is uninitialised (and
    // none of a table that a failed read frees is ever seen).  A request for
    // zero stars still yields a block, which the host frees like any other.
    // A table whose bytes exceed the address space, or that the allocator
    // will not give, is the memory error only once the records have been
    // looked at.
    auto *stars = count > SIZE_MAX / sizeof(orvane_star)
                      ? nullptr
                      : static_cast<orvane_star *>(std::malloc(count * sizeof(orvane_star)));
    if (stars == nullptr) {
        verdict = every_line_end(file, stride, count);
        report(verdict == file_verdict::not_catalogue ? format_error
               : verdict == file_verdict::unreadable  ? read_error
                                                      : memory_error);
        return 0;
    }
    std::size_t block_records = count < records_per_block ? count : records_per_block;
    char *block =
        block_records == 0 ? nullptr : static_cast<char *>(std::malloc(block_records * stride));
    if (block_records != 0 && block == nullptr) {
        std::free(stars);
        report(memory_error);
        return 0;
    }

    if (count * sizeof(orvane_star) >= stars_sao::large_table_bytes) {
        stars_sao::prefer_large_pages(stars, count * sizeof(orvane_star));
    }

    // The header is written only once every record has been read and found
    // in place: a failing disk, a file cut short while it is read or a
    // record that shifts every one after it gives no table at all, never
    // one with stars made from bytes that were not read, or not where the
    // layout puts them.
    // The processor is asked once per call which path it runs (AVX-512,
    // AVX2 or SSE2 on x86, the portable one elsewhere): the module keeps
    // nothing between calls.
    decoding outcome = decode_all(file, block, block_records, stride, stars, count,
                                  stars_sao::table_decoder_for_this_processor());
    std::free(block);
    if (outcome != decoding::complete) {
        std::free(stars);
        report(outcome == decoding::read_failed ? read_error : format_error);
        return 0;
    }

    table->stars = stars;
    table->count = static_cast<std::int32_t>(count);
    std::memcpy(table->name, catalogue_file_name, sizeof catalogue_file_name);
    table->epoch = ORVANE_STARS_EPOCH_J2000;
    return static_cast<std::int32_t>(count);
}
