// SPDX-License-Identifier: MIT
// A plain reading of the catalogue, step by step through stdio: seek to each
// record, fgets its line, copy each field into its own buffer, convert it
// with sscanf in the "C" locale.  The tests and the fuzz target hold the
// module to it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orvane_stars_table.h"

namespace sao_reference {

// The star that `line` (one record's bytes, up to 205 of them) decodes to.
// The line ends at its first line feed; from there on it reads as blanks.
// A field without a number gives 0 (the magnitude 99.9); a minutes or
// seconds part without one adds 0.  Reserved bytes are zero.
orvane_star reference_decode(const std::string &line);

// Whether each of the first `count` records of `bytes`, `stride` bytes
// apart (205, or 206 for the CR LF copy), is whole and ends in its
// layout's line end: a line feed, or a carriage return and a line feed.
bool line_ends_in_place(const std::string &bytes, std::size_t stride, std::size_t count);

// Whether two stars hold the same fields (those the reader fills), bit for
// bit.
bool same_fields(const orvane_star &star, const orvane_star &expected);

// Every record of `file`, as the module must return them; empty when the
// file cannot be opened.
std::optional<std::vector<orvane_star>> reference_read(const std::filesystem::path &file);

} // namespace sao_reference
