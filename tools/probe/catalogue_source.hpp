// SPDX-License-Identifier: MIT
// The catalogue as a user downloaded it, read whole from a file or standard
// input: gzip-compressed data (known by its magic bytes, whatever the
// file's name) is decompressed with zlib on the way in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace stars_probe {

struct source_content {
    std::string bytes;            // the content, decompressed
    bool gzip = false;            // whether the source was gzip-compressed
    std::uint64_t source_bytes{}; // bytes read from the source
};

// Called now and then while the source is read, with the bytes read so far
// and the content so far.
using read_progress = std::function<void(std::uint64_t source_bytes, std::size_t content_bytes)>;

// No catalogue is this large: the real one holds 53 MB.  A source that
// would give more is refused rather than held in memory.
inline constexpr std::size_t largest_content = std::size_t{1} << 29;

// Reads all of `source` ("-" for standard input).  False with the reason
// when it cannot be read, when its gzip stream is corrupt or cut short, or
// when it holds more than largest_content.
bool read_source(const std::string &source, source_content &content, std::string &why,
                 const read_progress &progress);

} // namespace stars_probe
