// SPDX-License-Identifier: MIT
// What the file says of the stars that the module's table cannot tell:
// which records are flagged deleted (their stars are of blank fields), and
// what follows the last whole record.  Read block by block, whatever the
// file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stars_probe {

struct record_flags {
    std::vector<bool> deleted;        // for each of the records asked for
    std::uint64_t trailing_bytes = 0; // after the last whole record
    bool trailing_blank = true;       // blank lines, NUL bytes or a Ctrl-Z only
};

// The flags of the first `records` records of `file`, in the layout that
// its first record's line end gives (as the module reads it).  False, with
// why, when the file cannot be read.
bool read_record_flags(const std::string &file, std::size_t records, record_flags &flags,
                       std::string &why);

} // namespace stars_probe
