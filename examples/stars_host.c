/* SPDX-License-Identifier: MIT */
/* A host in C99: loads the stars module, reads DIRECTORY/SAO into a table
 * it owns, prints the number of stars and frees the table.
 *   stars_host DIRECTORY [MODULE]
 * MODULE defaults to STARS_SAO_MODULE, the path that the host's build found
 * (find_package's stars_SAO_MODULE, pkg-config's module variable). */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orvane_stars_table.h"

#ifndef STARS_SAO_MODULE
#define STARS_SAO_MODULE "stars_SAO.so"
#endif

int main(int argc, char **argv) {
    /* The module adds no separator before "SAO": the directory gets one. */
    const char *given = argc > 1 ? argv[1] : ""; /* "": the current directory */
    size_t length = strlen(given);
    const char *separator = length > 0 && given[length - 1] != '/' ? "/" : "";
    char directory[4096];
    if ((size_t)snprintf(directory, sizeof directory, "%s%s", given, separator) >=
        sizeof directory) {
        fprintf(stderr, "too long a directory: %s\n", given);
        return 2;
    }
    const char *module_path = argc > 2 ? argv[2] : STARS_SAO_MODULE;
    void *module = dlopen(module_path, RTLD_NOW | RTLD_LOCAL);
    if (module == NULL) {
        fprintf(stderr, "cannot load %s: %s\n", module_path, dlerror());
        return 2;
    }

    /* ISO C converts no object pointer to a function pointer; POSIX makes
     * dlsym's result the function's address, so its bytes are copied. */
    void *symbol = dlsym(module, "orvane_stars_table_read");
    if (symbol == NULL) {
        fprintf(stderr, "%s has no orvane_stars_table_read\n", module_path);
        dlclose(module);
        return 2;
    }
    orvane_stars_table_read_fn read_table;
    memcpy(&read_table, &symbol, sizeof read_table);

    orvane_stars_table table = {0}; /* stars NULL: still NULL if the read fails */
    int32_t count = read_table(&table, directory);
    if (table.stars == NULL) { /* the module has printed why */
        dlclose(module);
        return 1;
    }
    printf("stars: %ld\n", (long)count);
    free(table.stars); /* the table is the host's */
    dlclose(module);
    return 0;
}
