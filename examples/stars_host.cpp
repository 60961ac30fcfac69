// SPDX-License-Identifier: MIT
// A host in C++ (C++11 or later): the same as stars_host.c, the module held
// by a std::unique_ptr that closes it.
//   stars_host_cpp DIRECTORY [MODULE]
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "orvane_stars_table.h"

#ifndef STARS_SAO_MODULE
#define STARS_SAO_MODULE "stars_SAO.so"
#endif

namespace {

struct module_closer {
    void operator()(void *module) const { dlclose(module); }
};
using module_handle = std::unique_ptr<void, module_closer>;

} // namespace

int main(int argc, char **argv) {
    // The module adds no separator before "SAO": the directory gets one.
    std::string directory = argc > 1 ? argv[1] : ""; // "": the current directory
    if (!directory.empty() && directory.back() != '/') {
        directory += '/';
    }
    const char *module_path = argc > 2 ? argv[2] : STARS_SAO_MODULE;
    module_handle module(dlopen(module_path, RTLD_NOW | RTLD_LOCAL));
    if (!module) {
        std::fprintf(stderr, "cannot load %s: %s\n", module_path, dlerror());
        return 2;
    }

    // dlsym gives the function's address as an object pointer: copy its bytes.
    void *symbol = dlsym(module.get(), "orvane_stars_table_read");
    if (symbol == nullptr) {
        std::fprintf(stderr, "%s has no orvane_stars_table_read\n", module_path);
        return 2;
    }
    orvane_stars_table_read_fn read_table;
    std::memcpy(&read_table, &symbol, sizeof read_table);

    orvane_stars_table table{}; // stars nullptr: still nullptr if the read fails
    std::int32_t count = read_table(&table, directory.c_str());
    if (table.stars == nullptr) { // the module has printed why
        return 1;
    }
    std::printf("stars: %ld\n", static_cast<long>(count));
    std::free(table.stars); // the table is the host's
    return 0;
}
