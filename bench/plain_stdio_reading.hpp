// SPDX-License-Identifier: MIT
// The two yardsticks that the module's call is timed against, on the same
// catalogue file.  Each returns a table that the caller frees with free().
#pragma once

#include <cstddef>

#include "orvane_stars_table.h"

namespace sao_bench {

// The catalogue read step by step through stdio: seek to each record, fgets
// its line, copy each field into a buffer of its own and sscanf it.
orvane_star *plain_stdio_reading(const char *file, std::size_t &count);

// The floor: the file read through stdio in 1 MiB blocks and a cleared table
// of the same size filled, one value per record, with no decoding at all.
orvane_star *stdio_block_floor(const char *file, std::size_t &count);

} // namespace sao_bench
