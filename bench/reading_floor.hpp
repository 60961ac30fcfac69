// SPDX-License-Identifier: MIT
// The floor that the module's call is timed against: the least that any
// reader of the catalogue has to do on this machine.  The file is read with
// the system's plain read (read(), ReadFile) in blocks of about 1 MiB into
// one buffer that is allocated once and reused, and the table is taken as
// the module takes it (malloc, and the same large-page request through the
// module's own stars_sao::prefer_large_pages) and written once, every star
// whole in the stores that the module uses on x86: 16-byte streaming stores
// where the table starts at a 16-byte boundary, then a fence.  Each star is
// the raw bytes of its record's four field windows and a block of zeros:
// nothing is checked and nothing converted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orvane_stars_table.h"

namespace sao_bench {

class reading_floor {
public:
    // Allocates the read buffer and touches every page of it, so that no
    // run, not even the first in a process, pays for its pages.
    reading_floor();
    reading_floor(const reading_floor &) = delete;
    reading_floor &operator=(const reading_floor &) = delete;
    ~reading_floor();

    // The table of the 205-byte records in `file`: a block the caller frees
    // with free(), `count` stars long; null when the file cannot be opened
    // or read, or the table cannot be allocated.
    orvane_star *read(const char *file, std::size_t &count);

private:
    char *buffer_;
};

// The file as the floor reads it, front to back, by the system's plain
// reads; floor_file_posix.cpp and floor_file_windows.cpp.
class floor_file {
public:
    floor_file() noexcept = default;
    floor_file(const floor_file &) = delete;
    floor_file &operator=(const floor_file &) = delete;
    ~floor_file();

    // Opens `path` for reading and takes its length; false when it cannot.
    bool open(const char *path) noexcept;
    std::int64_t length() const noexcept { return length_; }
    // The next `size` bytes of the file; false when they cannot all be read.
    bool read(char *buffer, std::size_t size) noexcept;

private:
    std::intptr_t handle_ = -1;
    std::int64_t length_ = 0;
};

} // namespace sao_bench
