// Decoding of one record of the SAO catalogue file into a star.
#pragma once

#include <cstddef>

#include "orvane_stars_table.h"

namespace stars_sao {

// Every record takes 205 bytes of the file: 204 columns and a line feed.
// Record i starts at byte 205 * i; records are found by this stride alone.
inline constexpr std::size_t record_length = 205;

// Columns 1 to 177 hold every field the reader uses.
inline constexpr std::size_t decoded_columns = 177;

// The magnitude the catalogue gives a star whose magnitude is unknown; a
// record without a magnitude (deleted stars have blank fields) gets it too.
inline constexpr double unknown_magnitude = 99.9;

// Decodes the record that starts at `record`, of which `available` bytes
// exist (fewer than 205 where the file ended early).  The record's line ends
// at its first line feed or where the bytes run out; from there on it reads
// as blanks.  Every field that the reader fills is written: a field without
// a number gives 0 (the magnitude: unknown_magnitude), a minutes or seconds
// part without one adds 0.  The reserved bytes of `star` are not touched.
void decode_record(const char *record, std::size_t available, orvane_star &star) noexcept;

// Decodes `count` records that stand one after the other from `records`, of
// which `bytes` exist, into stars[0 .. count): record k starts at byte
// 205 * k and is decoded as decode_record decodes it, with what remains of
// `bytes` from there as its available bytes.  The same stars, faster.
void decode_records(const char *records, std::size_t bytes, std::size_t count,
                    orvane_star *stars) noexcept;

} // namespace stars_sao
