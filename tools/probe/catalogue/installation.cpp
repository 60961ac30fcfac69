// SPDX-License-Identifier: MIT
// The new DIR/SAO written, read back by the module and renamed into place.

#include "catalogue/installation.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "platform/system.hpp"
#include "sao_layout.hpp"
#include "sao_record.hpp"

namespace stars_probe {

namespace {

// The first record whose star in the module's table is not the decoder's
// star for the bytes written, counting from 1; 0 when every one is.
std::size_t first_difference(std::span<const orvane_star> table, const std::string &bytes) {
    constexpr std::size_t records_per_block = 4096;
    std::vector<orvane_star> expected(records_per_block);
    std::size_t records = bytes.size() / stars_sao::record_length;
    for (std::size_t first = 0; first < records; first += records_per_block) {
        std::size_t count = std::min(records_per_block, records - first);
        const char *at = bytes.data() + first * stars_sao::record_length;
        // Where a line end is out of place the module gave no table at all.
        static_cast<void>(stars_sao::table_decoder_for_this_processor()(
            at, count * stars_sao::record_length, count, stars_sao::record_length,
            expected.data()));
        for (std::size_t k = 0; k < count; ++k) {
            if (std::memcmp(&expected[k], &table[first + k], sizeof(orvane_star)) != 0) {
                return first + k + 1;
            }
        }
    }
    return 0;
}

// `bytes` written to `out` in pieces, with the progress shown, and flushed.
bool write_and_flush(replacement_file &out, const std::string &bytes, write_progress &progress,
                     std::string &why) {
    constexpr std::size_t piece = std::size_t{1} << 20;
    progress.writing(0, bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        std::size_t size = std::min(piece, bytes.size() - at);
        if (!out.write(bytes.data() + at, size, why)) {
            progress.finish();
            return false;
        }
        progress.writing(at + size, bytes.size());
    }
    progress.flushing();
    bool flushed = out.flush(why);
    progress.finish();
    return flushed;
}

// "" when the module's table of the file at `temporary` is the records of
// `bytes`, star for star; else what differs.
std::string read_back(const std::string &temporary, const std::string &bytes,
                      const std::string &module_path, const stars_module &module,
                      module_header &header) {
    // The temporary file's path ends in "SAO": the module is given the
    // rest, as it is given a directory.
    star_table table(module.entry_point(),
                     star_table::file_prefix{temporary.substr(0, temporary.size() - 3)});
    std::fflush(stdout); // the module's own message, if any, comes first
    std::size_t records = bytes.size() / stars_sao::record_length;
    if (!table.read()) {
        return "the module " + module_path + " cannot read the new file (its message is above)";
    }
    const orvane_stars_table &read = table.header();
    if (static_cast<std::size_t>(read.count) != records ||
        static_cast<std::size_t>(table.result()) != records) {
        return "the module " + module_path + " read " + std::to_string(read.count) +
               " stars from the new file, not the " + std::to_string(records) + " records written";
    }
    if (std::size_t differs = first_difference({table.begin(), table.end()}, bytes)) {
        return "the module " + module_path + " read star " + std::to_string(differs) +
               " of the new file otherwise than the decoder reads record " +
               std::to_string(differs);
    }
    header.count = read.count;
    header.name.assign(read.name, strnlen(read.name, sizeof read.name));
    header.epoch = read.epoch;
    return "";
}

} // namespace

std::string write_read_and_rename(const std::string &file, const std::string &bytes,
                                  const std::string &module_path, const stars_module &module,
                                  write_progress &progress, module_header &header) {
    std::string why;
    replacement_file out;
    if (!out.create(file, why) || !write_and_flush(out, bytes, progress, why)) {
        return "cannot write " + file + ": " + why;
    }
    if (std::string differs = read_back(out.temporary_path(), bytes, module_path, module, header);
        !differs.empty()) {
        return differs;
    }
    if (!out.commit(why)) {
        return "cannot write " + file + ": " + why;
    }
    return "";
}

std::vector<std::string> missing_directories(const std::string &directory) {
    std::vector<std::string> missing;
    std::string path = directory;
    while (!path.empty() && !path_exists(path)) {
        missing.push_back(path);
        std::size_t end = path.size();
        while (end > 1 && (path[end - 1] == '/' || path[end - 1] == path_separator)) {
            --end;
        }
        std::size_t cut = path.find_last_of(std::string("/") + path_separator, end - 1);
        if (cut == std::string::npos || cut == 0) {
            break;
        }
        path.resize(cut);
    }
    return missing;
}

partial_file_cleanup remove_partial_files(const std::string &directory) {
    partial_file_cleanup cleanup;
    for (const std::string &name : partial_files_in(directory)) {
        std::string path = joined_path(directory, name);
        std::string why;
        if (remove_abandoned_partial_file(path, why)) {
            cleanup.removed.push_back(name);
        } else {
            cleanup.left.push_back({path, why});
        }
    }
    return cleanup;
}

} // namespace stars_probe
