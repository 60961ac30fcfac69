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
// `bytes`, star for star, with the module's header in `header`; else what
// differs.
std::string read_back(const std::string &temporary, const std::string &bytes,
                      const std::string &module_path, const stars_module &module,
                      module_header &header) {
    std::size_t records = bytes.size() / stars_sao::record_length;
    // The temporary file's path ends in "SAO": the module is given the
    // rest, as it is given a directory.
    star_table table(module.entry_point(),
                     star_table::file_prefix{temporary.substr(0, temporary.size() - 3)}, records);
    if (!table.fault().empty()) {
        return "the module " + module_path + " gave an answer for the new file that cannot be " +
               "used: " + table.fault();
    }
    if (!table.read()) {
        return "the module " + module_path + " cannot read the new file (its message is above)";
    }
    const orvane_stars_table &read = table.header();
    if (static_cast<std::size_t>(read.count) != records) {
        return "the module " + module_path + " read " + std::to_string(read.count) +
               " stars from the new file, not the " + std::to_string(records) + " records written";
    }
    if (std::size_t differs = first_difference({table.begin(), table.end()}, bytes)) {
        return "the module " + module_path + " read star " + std::to_string(differs) +
               " of the new file otherwise than the decoder reads record " +
               std::to_string(differs);
    }
    header.count = read.count;
    header.name = table.name();
    header.epoch = read.epoch;
    return "";
}

// The read-back's outcome as text, to cross from the process that called
// the module: "" and the header's fields, or what failed.
std::string packed(const std::string &failure, const module_header &header) {
    if (!failure.empty()) {
        return failure;
    }
    std::string out(1, '\0');
    out.append(reinterpret_cast<const char *>(&header.count), sizeof header.count);
    out.append(reinterpret_cast<const char *>(&header.epoch), sizeof header.epoch);
    return out + header.name;
}

std::string unpacked(const std::string &answer, module_header &header) {
    constexpr std::size_t fields = 1 + sizeof header.count + sizeof header.epoch;
    if (answer.empty() || answer[0] != '\0' || answer.size() < fields) {
        return answer;
    }
    std::memcpy(&header.count, answer.data() + 1, sizeof header.count);
    std::memcpy(&header.epoch, answer.data() + 1 + sizeof header.count, sizeof header.epoch);
    header.name = answer.substr(fields);
    return "";
}

} // namespace

std::string write_read_and_rename(const std::string &file, const std::string &bytes,
                                  const std::string &module_path, const stars_module &module,
                                  write_progress &progress, commit_mode mode,
                                  module_header &header) {
    std::string why;
    replacement_file out;
    if (!out.create(file, why) || !write_and_flush(out, bytes, progress, why)) {
        return "cannot write " + file + ": " + why;
    }
    // The module reads the file in a process of its own: whatever it does
    // there, exit(0) or _exit(0) or a crash, cannot end this one before the
    // file is removed, nor make it report an install.  (The module's own
    // message, if any, comes after what is printed so far.)
    separate_run call = run_separately([&] {
        module_header read;
        std::string failure = read_back(out.temporary_path(), bytes, module_path, module, read);
        return packed(failure, read);
    });
    if (!call.returned) {
        return "the module " + module_path + " ended its process while it read the new file (" +
               call.ending + ")";
    }
    if (std::string failure = unpacked(call.answer, header); !failure.empty()) {
        return failure;
    }
    // A report that nobody can read would leave an install unseen: where
    // the output is already gone, nothing is put in place.
    if (!standard_output_writable(why)) {
        return "cannot write the output: " + why;
    }
    if (!out.commit(mode, why)) {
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
