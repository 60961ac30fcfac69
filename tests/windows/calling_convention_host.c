/* SPDX-License-Identifier: MIT */
/* A 32-bit host whose compiler's default convention is stdcall (-mrtd, as
 * /Gz is for Visual Studio), calling the DLL through
 * orvane_stars_table_read_fn.  Were the pointer type without the entry
 * point's __cdecl, every call would leave the stack 8 bytes off and this
 * function's return would jump astray.
 *   calling_convention_host MODULE DIRECTORY/   (an existing directory) */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orvane_stars_table.h"

enum { records = 3, record_bytes = 205 };

/* A catalogue of blank records, each 204 columns and a line feed. */
static int write_catalogue(const char *directory) {
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%sSAO", directory);
    FILE *file = fopen(path, "wb");
    if (file == NULL) {
        return 0;
    }
    char record[record_bytes];
    memset(record, ' ', sizeof record);
    record[record_bytes - 1] = '\n';
    for (int i = 0; i < records; ++i) {
        fwrite(record, 1, sizeof record, file);
    }
    return fclose(file) == 0;
}

/* Several calls in a frame of its own, without a frame pointer: the stack
 * pointer must come back from each call where the caller expects it. */
static __attribute__((noinline)) int32_t read_repeatedly(orvane_stars_table_read_fn read_table,
                                                         const char *directory, int calls) {
    int32_t total = 0;
    for (int i = 0; i < calls; ++i) {
        orvane_stars_table table = {0};
        total += read_table(&table, directory);
        free(table.stars); /* this host's C runtime is msvcrt, the module's */
    }
    return total;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: calling_convention_host MODULE DIRECTORY/\n");
        return 2;
    }
    if (!write_catalogue(argv[2])) {
        fprintf(stderr, "cannot write %sSAO\n", argv[2]);
        return 2;
    }
    HMODULE module = LoadLibraryA(argv[1]);
    if (module == NULL) {
        fprintf(stderr, "cannot load %s\n", argv[1]);
        return 2;
    }
    orvane_stars_table_read_fn read_table =
        ORVANE_STARS_TABLE_READ_FN(GetProcAddress(module, "orvane_stars_table_read"));
    if (read_table == NULL) {
        fprintf(stderr, "%s has no orvane_stars_table_read\n", argv[1]);
        return 2;
    }
    const int calls = 4;
    int32_t total = read_repeatedly(read_table, argv[2], calls);
    FreeLibrary(module);
    if (total != calls * records) {
        fprintf(stderr, "%d calls read %ld stars, not %d\n", calls, (long)total, calls * records);
        return 1;
    }
    printf("%d calls from a stdcall-default host, %ld stars\n", calls, (long)total);
    return 0;
}
