// SPDX-License-Identifier: MIT
// The catalogue as a user downloaded or saved it, read from a file or
// standard input block by block: gzip-compressed data (known by its magic
// bytes, whatever the file's name) is decompressed with zlib on the way,
// and again as long as what comes out is gzip data too (a .gz that was
// compressed twice); text saved with a UTF-8 byte-order mark or as UTF-16
// (with its byte-order mark, as Windows editors save "Unicode") is given
// on as the bytes of its ASCII text.  Nothing is held whole: each block
// goes on as it comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace stars_probe {

class module_view;
struct check_report;

// What the content went through on its way from the source.
struct source_forms {
    unsigned gzip_layers = 0;
    enum class text { as_is, utf8_with_mark, utf16_little_endian, utf16_big_endian };
    text encoding = text::as_is;
    // The reading stopped at what the content is (a corrupt gzip stream,
    // UTF-16 text that is not ASCII), not at what the system gave.
    bool content_fault = false;
    bool gzip() const { return gzip_layers != 0; }
};

// How far the reading has come: bytes read from the source, and its size
// where that is known before it is read (a regular file; 0 if not).
struct source_progress {
    std::uint64_t source_bytes = 0;
    std::uint64_t source_size = 0;
};
using read_progress = std::function<void(const source_progress &progress)>;

// Where the content goes, block by block.
class content_consumer {
public:
    virtual ~content_consumer() = default;
    // Before the first block: what the content came through.
    virtual void begin(const source_forms &forms) = 0;
    // False when no more is wanted: the reading stops there, with success.
    virtual bool take(std::string_view block) = 0;
};

// The most gzip layers taken off: a gzip file can decompress to itself.
inline constexpr unsigned deepest_gzip = 16;

// No layer of a catalogue comes near this: the real one holds 53 MB.  A
// gzip layer that would give more is refused rather than read on.
inline constexpr std::uint64_t largest_layer = std::uint64_t{1} << 29;

// Reads all of `source` ("-" for standard input) into `consumer`, with the
// progress told now and then and once at the end; `raw`, when given, sees
// the source's own bytes as they are read (the file as the module reads
// it); with `regular_only`, a source that is not a regular file is
// refused without waiting for it.  False with the reason when it cannot be
// read, when a gzip stream is corrupt or cut short, when a layer holds more
// than largest_layer, or when UTF-16 text holds what is not ASCII.
bool read_source(const std::string &source, content_consumer &consumer, source_forms &forms,
                 std::string &why, const read_progress &progress = {}, module_view *raw = nullptr,
                 bool regular_only = false);

// The findings that name what the content came through, each with what
// install does about it: `file` and `directory` as the next step names
// them.
void add_source_findings(const source_forms &forms, check_report &report);

} // namespace stars_probe
