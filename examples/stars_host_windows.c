/* SPDX-License-Identifier: MIT */
/* A Windows host in C99: loads stars_SAO.dll, reads DIRECTORY\SAO, prints
 * the number of stars and frees the table with msvcrt.dll's free, the
 * allocator the module took it from (not necessarily this program's).
 *   stars_host_windows DIRECTORY [MODULE] */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "orvane_stars_table.h"

#ifndef STARS_SAO_MODULE
#define STARS_SAO_MODULE "stars_SAO.dll"
#endif

typedef void(__cdecl *crt_free_fn)(void *);

int main(int argc, char **argv) {
    /* The DLL adds no separator before "SAO": the directory gets one. */
    const char *given = argc > 1 ? argv[1] : ""; /* "": the current directory */
    size_t length = strlen(given);
    int ends_in_one = length > 0 && (given[length - 1] == '\\' || given[length - 1] == '/');
    const char *separator = length > 0 && !ends_in_one ? "\\" : "";
    static char directory[32768]; /* the longest path that Windows opens */
    if ((size_t)snprintf(directory, sizeof directory, "%s%s", given, separator) >=
        sizeof directory) {
        fprintf(stderr, "too long a directory: %s\n", given);
        return 2;
    }
    const char *module_path = argc > 2 ? argv[2] : STARS_SAO_MODULE;
    HMODULE module = LoadLibraryA(module_path);
    if (module == NULL) {
        fprintf(stderr, "cannot load %s: error %lu\n", module_path, GetLastError());
        return 2;
    }

    /* GetProcAddress returns a FARPROC; the header's macro converts it to
     * the entry point's own type (calling convention included). */
    orvane_stars_table_read_fn read_table =
        ORVANE_STARS_TABLE_READ_FN(GetProcAddress(module, "orvane_stars_table_read"));
    crt_free_fn msvcrt_free =
        (crt_free_fn)(void (*)(void))GetProcAddress(GetModuleHandleA("msvcrt.dll"), "free");
    if (read_table == NULL || msvcrt_free == NULL) {
        fprintf(stderr, "%s: no orvane_stars_table_read, or no msvcrt.dll free\n", module_path);
        FreeLibrary(module);
        return 2;
    }

    orvane_stars_table table = {0}; /* stars NULL: still NULL if the read fails */
    int32_t count = read_table(&table, directory);
    if (table.stars == NULL) { /* the module has printed why */
        FreeLibrary(module);
        return 1;
    }
    printf("stars: %ld\n", (long)count);
    msvcrt_free(table.stars); /* before the module is unloaded */
    FreeLibrary(module);
    return 0;
}
