// SPDX-License-Identifier: MIT
// The plain reading that the module's call is compared with, on the same
// catalogue file: what a host would write without the module.
#pragma once

#include <cstddef>

#include "orvane_stars_table.h"

namespace sao_bench {

// The catalogue read step by step through stdio: seek to each record, fgets
// its line, copy each field into a buffer of its own and sscanf it.  A
// table that the caller frees with free().
orvane_star *plain_stdio_reading(const char *file, std::size_t &count);

} // namespace sao_bench
