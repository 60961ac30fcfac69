// SPDX-License-Identifier: MIT
// stars-probe sample DIR: a SYNTHETIC catalogue in the file's exact layout,
// written whole or not at all.

#include <cstdio>
#include <string>

#include "catalogue_writer.hpp"
#include "command_line/options.hpp"
#include "commands/shared/catalogue_place.hpp"
#include "platform/printable_text.hpp"
#include "platform/system.hpp"

namespace stars_probe {

namespace {

// The most records a sample holds: the catalogue number has six columns.
constexpr std::size_t largest_sample = 999'999;

// Checks what it can before the first write: the count, the directory, then a file already in
// place. Records go block by block into a replacement_file, and the name SAO is taken only at the
// commit, so a failed write on the way leaves an existing catalogue as it was.
int sample(const command_options &o) {
    if (o.count < 1 || o.count > largest_sample) {
        usage_error("--count takes 1 to " + std::to_string(largest_sample) +
                    " (the catalogue number has six columns), not " + std::to_string(o.count));
    }
    // DIR is made if it is missing, as install makes it.
    if (path_exists(o.directory) && !is_directory(o.directory)) {
        fail(o.directory + " is not a directory");
    }
    std::string file = catalogue_in(o.directory);
    // This early look saves generating the records when SAO is already there; the commit mode
    // below covers a file that appears later.
    refuse_to_replace(file, o.force);
    std::string why;
    if (!make_directories(o.directory, why)) {
        fail("cannot create the directory " + o.directory + ": " + why);
    }
    replacement_file out;
    if (!out.create(file, why)) {
        fail("cannot write " + file + ": " + why);
    }
    std::string block;
    constexpr std::size_t records_per_block = 4096;
    for (std::size_t i = 0; i < o.count; ++i) {
        block += sao_writer::format_record(sao_writer::synthetic_star(i, o.seed)).bytes();
        // A write falls due at each full block and at the last record, which may end a shorter
        // one: 5000 records are written at i = 4095 and again at i = 4999, with the remaining 904.
        // Without the second test that tail would be lost.
        if ((i + 1) % records_per_block == 0 || i + 1 == o.count) {
            if (!out.write(block.data(), block.size(), why)) {
                fail("cannot write " + file + ": " + why + "; nothing was written");
            }
            block.clear();
        }
    }
    // Without --force the commit itself has to keep a file that appeared after refuse_to_replace
    // looked.
    if (!out.commit(o.force ? commit_mode::replace : commit_mode::keep_existing, why)) {
        fail("cannot write " + file + ": " + why + "; nothing was written");
    }
    std::printf("wrote %s: %zu synthetic records, seed %llu\n", printable_text(file).c_str(),
                o.count, static_cast<unsigned long long>(o.seed));
    return finished_output();
}

} // namespace

// A constexpr object at namespace scope has internal linkage by default; this earlier extern
// declaration lets other source files refer to the command.
extern const command sample_command;
constexpr command sample_command = {
    "sample",
    "write a SYNTHETIC catalogue (not the real stars) in the file's layout",
    "DIR [--count N] [--seed S] [--force]",
    R"(Writes DIR/SAO: a SYNTHETIC catalogue, not the real stars, in the file's
exact layout (all 204 columns filled plausibly, positions consistent with
each other), the same for the same seed.  As install does, it writes a
temporary file in DIR and renames it over DIR/SAO once it is whole, and
makes DIR if it is missing.

  --count N       records, 1 to 999999 (default 258997, as many as the
                  real catalogue)
  --seed S        the generator's seed (default 1)
  --force         replace a file SAO that is already there (without it,
                  one that appears while the sample is written is kept too)
)",
    {"--count", "--seed", "--force"},
    sample};
static_assert(takes_known_options(sample_command));

} // namespace stars_probe
