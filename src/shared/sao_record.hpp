// SPDX-License-Identifier: MIT
// The decoder's interface: records of the SAO catalogue file into stars,
// one record or a run of them (stars-probe and the tests) or a whole table
// through one of the paths (the module); a record's line and its fields;
// the list of paths and the choice of one for this processor.
#pragma once

#include <cstddef>

#include "field_scan.hpp"
#include "orvane_stars_table.h"
#include "sao_layout.hpp"

namespace stars_sao {

// The length of the line of the record that starts at `record`, of which
// `available` bytes exist: up to its first line feed within the decoded
// columns, or up to the end of the bytes.
std::size_t line_length(const char *record, std::size_t available) noexcept;

// A field of a line of `length` bytes as the reader converts it: its columns, cut short
// where the line ends and at a NUL byte.
field_text line_field(const char *record, std::size_t length, column_span span) noexcept;

// The decoder one record, or one run of records, at a time, through the
// portable path, writing the named fields alone: what stars-probe's check
// reads a record's star with, and the reading that the tests hold to the C
// library's conversions.  The module itself decodes whole tables through
// decoder_paths().
//
// Decodes the record that starts at `record`, of which `available` bytes
// exist (fewer than 205 where the file ended early).  The record's line ends
// at its first line feed or where the bytes run out; from there on it reads
// as blanks.  Every field that the reader fills is written: a field without
// a number gives 0 (the magnitude: unknown_magnitude), a minutes or seconds
// part without one adds 0.  The reserved bytes of `star` are not touched.
void decode_record(const char *record, std::size_t available, orvane_star &star) noexcept;

// Decodes `count` records that stand one after the other from `records`, of
// which `bytes` exist, into stars[0 .. count): record k starts at byte
// stride * k (record_length or crlf_record_length) and is decoded as
// decode_record decodes it, with what remains of `bytes` from there (at
// most `stride`) as its available bytes.  The same stars, faster.
void decode_records(const char *records, std::size_t bytes, std::size_t count, std::size_t stride,
                    orvane_star *stars) noexcept;

// The table decoders: the records as decode_records decodes them, written
// as whole stars, every byte of stars[0 .. count): the fields as
// decode_records fills them and zeros in the reserved bytes.  On x86 a
// table that starts at a 16-byte boundary is written with streaming
// stores, any other with ordinary ones.  All give the same bits for the
// same bytes.
//
// Each returns whether every record is whole (`bytes` reach its end) and
// ends where its layout puts the line end: a line feed in its last byte,
// and for crlf_record_length a carriage return before it.  When one does
// not, the records after it are not where the stride says, and the stars
// written are not to be used.  A line feed earlier in a record, its own
// line end in place, only ends that record's line.
//
// The paths are built as the target allows, chosen when the decoder is
// compiled: the portable one for every target, in the compiler's generic
// vectors; on x86 (STARS_SAO_X86_PATHS) also the SSE2 path, which runs
// on every x86 processor the module is built for, and AVX2 and
// AVX-512 (256-bit vectors), which run only where the processor and the
// system have them.  Their table decoders are the decoder's own
// (decode/table_decoders.hpp); everything outside it reaches them through
// decoder_paths().
#if defined(__x86_64__) || defined(__i386__)
#define STARS_SAO_X86_PATHS 1
#else
#define STARS_SAO_X86_PATHS 0
#endif

using table_decoder = bool (*)(const char *records, std::size_t bytes, std::size_t count,
                               std::size_t stride, orvane_star *stars) noexcept;

// A path of the decoder: its name, its table decoder, and whether this
// processor and its operating system run it.
struct decoder_path {
    const char *name;
    table_decoder decode;
    bool (*usable)() noexcept;
};

// Every path that this target is built with, fastest first: on x86
// AVX-512, then AVX2, then SSE2, then the portable one;
// elsewhere the portable one alone.  The module takes the first usable
// one; the tests, the fuzz target and the cross-build check hold every
// usable one to the same answers, so that a new path is one more entry
// here.
struct decoder_path_list {
    const decoder_path *begin_;
    const decoder_path *end_;
    const decoder_path *begin() const noexcept { return begin_; }
    const decoder_path *end() const noexcept { return end_; }
};
decoder_path_list decoder_paths() noexcept;

// The first usable path's table decoder, asked of the processor on every
// call (no state is kept).
table_decoder table_decoder_for_this_processor() noexcept;

} // namespace stars_sao
