// SPDX-License-Identifier: MIT
// A Windows host in C++ (C++11 or later): the same as stars_host_windows.c,
// the DLL held by a std::unique_ptr that frees it, the table by one that
// releases it with msvcrt.dll's free, the allocator the DLL took it from
// (not necessarily this program's: a Visual Studio build links the UCRT).
//   stars_host_windows_cpp DIRECTORY [MODULE]
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

#include "orvane_stars_table.h"

#ifndef STARS_SAO_MODULE
#define STARS_SAO_MODULE "stars_SAO.dll"
#endif

namespace {

struct module_closer {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using module_handle = std::unique_ptr<std::remove_pointer<HMODULE>::type, module_closer>;

typedef void(__cdecl *crt_free_fn)(void *);

// Releases a table with msvcrt's free; the DLL is unloaded after it.
struct table_releaser {
    crt_free_fn msvcrt_free;
    void operator()(orvane_star *stars) const { msvcrt_free(stars); }
};

} // namespace

int main(int argc, char **argv) {
    // The DLL adds no separator before "SAO": a directory without one gets it.
    std::string directory = argc > 1 ? argv[1] : "";
    if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') {
        directory += '\\';
    }
    const char *module_path = argc > 2 ? argv[2] : STARS_SAO_MODULE;
    module_handle module(LoadLibraryA(module_path));
    if (!module) {
        std::fprintf(stderr, "cannot load %s: error %lu\n", module_path, GetLastError());
        return 2;
    }

    // GetProcAddress returns a FARPROC; the header's macro converts it to
    // the entry point's own type (calling convention included).
    orvane_stars_table_read_fn read_table =
        ORVANE_STARS_TABLE_READ_FN(GetProcAddress(module.get(), "orvane_stars_table_read"));
    crt_free_fn msvcrt_free = reinterpret_cast<crt_free_fn>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "free")));
    if (read_table == nullptr || msvcrt_free == nullptr) {
        std::fprintf(stderr, "%s: no orvane_stars_table_read, or no msvcrt.dll free\n",
                     module_path);
        return 2;
    }

    orvane_stars_table table{}; // stars nullptr: still nullptr if the read fails
    std::int32_t count = read_table(&table, directory.c_str());
    if (table.stars == nullptr) { // the module has printed why
        return 1;
    }
    std::unique_ptr<orvane_star, table_releaser> stars(table.stars, table_releaser{msvcrt_free});
    std::printf("stars: %ld\n", static_cast<long>(count));
    return 0;
}
