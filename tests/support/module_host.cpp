// SPDX-License-Identifier: MIT
#include "module_host.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define STARS_SAO_CHECK_DEFINED(address, size) VALGRIND_CHECK_MEM_IS_DEFINED(address, size)
#else
#define STARS_SAO_CHECK_DEFINED(address, size) ((void)(address), (void)(size))
#endif

namespace sao_test {

// Loads this build's module on first use, keeps it for the rest of the process and calls it with
// its output captured. The entry point is fetched before the capture begins, so loading is no part
// of the captured call.
const char *built_module_path() {
    return STARS_SAO_MODULE_PATH;
}

orvane_stars_table_read_fn stars_table_read() {
    // Initialised once, by the first call; a failed load aborts, so no caller gets an entry point
    // without a module.
    static const sao_host::stars_module module = [] {
        sao_host::stars_module loaded;
        std::string error;
        if (!loaded.load(built_module_path(), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return loaded;
    }();
    return module.entry_point();
}

sao_host::call_outcome call_module(orvane_stars_table *table, const char *directory) {
    orvane_stars_table_read_fn read = stars_table_read();
    sao_host::call_outcome outcome =
        sao_host::call_capturing_output([&] { return read(table, directory); });
    if (table != nullptr) {
        STARS_SAO_CHECK_DEFINED(table, sizeof *table);
        // A result of 0 or less leaves no stars to check; a result of 3 checks the first three.
        if (outcome.result > 0) {
            STARS_SAO_CHECK_DEFINED(table->stars,
                                    static_cast<std::size_t>(outcome.result) * sizeof(orvane_star));
        }
    }
    return outcome;
}

} // namespace sao_test
