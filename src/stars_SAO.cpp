// The module's one entry point: open the catalogue, size and allocate the
// table, decode the records in file order.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalogue_file.hpp"
#include "orvane_stars_table.h"
#include "sao_record.hpp"
#include "table_memory.hpp"

namespace {

using stars_sao::record_length;

constexpr char catalogue_file_name[] = "SAO";
constexpr char open_error[] = "SAO open Error";
constexpr char memory_error[] = "SAO memory Error";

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

void decode_all(stars_sao::catalogue_file &file, char *block, std::size_t block_records,
                orvane_star *stars, std::size_t count) noexcept {
    std::int64_t offset = 0;
    for (std::size_t first = 0; first < count; first += block_records) {
        std::size_t records = count - first < block_records ? count - first : block_records;
        std::size_t bytes = file.read_at(block, records * record_length, offset);
        offset += static_cast<std::int64_t>(records * record_length);
        stars_sao::decode_records(block, bytes, records, stars + first);
    }
}

} // namespace

extern "C" ORVANE_STARS_EXPORT std::int32_t orvane_stars_table_read(orvane_stars_table *table,
                                                                    const char *directory) {
    if (table == nullptr || directory == nullptr) {
        std::puts(open_error);
        return 0;
    }

    stars_sao::catalogue_file file;
    bool out_of_memory = false;
    if (!open_catalogue(file, directory, out_of_memory)) {
        std::puts(out_of_memory ? memory_error : open_error);
        return 0;
    }

    // A table of more than INT32_MAX stars cannot be counted in the header,
    // and one whose bytes exceed the address space cannot be allocated.
    std::int64_t records = file.length() / static_cast<std::int64_t>(record_length);
    if (records > INT32_MAX ||
        static_cast<std::uint64_t>(records) > SIZE_MAX / sizeof(orvane_star)) {
        std::puts(memory_error);
        return 0;
    }
    const std::size_t count = static_cast<std::size_t>(records);

    // Cleared, so no byte of the table is ever uninitialised.  A request for
    // zero stars still yields a block, which the host frees like any other.
    auto *stars = static_cast<orvane_star *>(std::calloc(count, sizeof(orvane_star)));
    std::size_t block_records = count < records_per_block ? count : records_per_block;
    char *block = block_records == 0
                      ? nullptr
                      : static_cast<char *>(std::malloc(block_records * record_length));
    if (stars == nullptr || (block_records != 0 && block == nullptr)) {
        std::free(block);
        std::free(stars);
        std::puts(memory_error);
        return 0;
    }

    if (count * sizeof(orvane_star) >= stars_sao::large_table_bytes) {
        stars_sao::prefer_large_pages(stars, count * sizeof(orvane_star));
    }

    table->stars = stars;
    table->count = static_cast<std::int32_t>(count);
    std::memcpy(table->name, catalogue_file_name, sizeof catalogue_file_name);
    table->epoch = ORVANE_STARS_EPOCH_J2000;

    decode_all(file, block, block_records, stars, count);

    std::free(block);
    return static_cast<std::int32_t>(count);
}
