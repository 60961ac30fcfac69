// SPDX-License-Identifier: MIT
// The module of this build, loaded once for the test program through the
// host library, and called as a host calls it.
#pragma once

#include "orvane_stars_table.h"
#include "stars_module.hpp"

namespace sao_test {

// The stars_SAO module of this build.
const char *built_module_path();

// Its entry point, the module loaded once for the process; a test program
// that cannot load it stops with the loader's reason.
orvane_stars_table_read_fn stars_table_read();

// Calls the module of this build as a host does, capturing its output.
// Under valgrind, the header and a returned table must also be wholly
// defined: memcheck reports any byte that is not.
sao_host::call_outcome call_module(orvane_stars_table *table, const char *directory);

} // namespace sao_test
