// SPDX-License-Identifier: MIT
// The catalogue as a user downloaded it, read whole from a file or standard
// input: gzip-compressed data (known by its magic bytes, whatever the
// file's name) is decompressed with zlib on the way in, and again as long
// as what comes out is gzip data too (a .gz that was compressed twice).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace stars_probe {

struct source_content {
    std::string bytes;            // the content, decompressed
    unsigned gzip_layers = 0;     // how many times it was gzip-decompressed
    std::uint64_t source_bytes{}; // bytes read from the source
    std::uint64_t source_size{};  // the source's size where it is known before reading; 0 if not
    bool gzip() const { return gzip_layers != 0; }
};

// Called now and then while the source is read, with the bytes read so far
// and the content so far (`content.source_size` is set before the first
// call); once more at the end of the source.
using read_progress = std::function<void(const source_content &content)>;

// The most gzip layers taken off: a gzip file can decompress to itself.
inline constexpr unsigned deepest_gzip = 16;

// No catalogue is this large: the real one holds 53 MB.  A source that
// would give more is refused rather than held in memory.
inline constexpr std::size_t largest_content = std::size_t{1} << 29;

// Reads all of `source` ("-" for standard input).  False with the reason
// when it cannot be read, when a gzip stream is corrupt or cut short, when
// it holds more than largest_content, or when it is gzip data deeper than
// deepest_gzip.
bool read_source(const std::string &source, source_content &content, std::string &why,
                 const read_progress &progress);

} // namespace stars_probe
