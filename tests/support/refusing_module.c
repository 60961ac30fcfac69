/* SPDX-License-Identifier: MIT */
/* A stars module that loads and has its entry point but takes no file: every
 * call fails as the module fails on a file that it refuses, with its one
 * line on standard output.  A host that trusts a file before its module has
 * read it is caught by this. */
#define ORVANE_STARS_BUILDING_MODULE
#include "orvane_stars_table.h"

#include <stdio.h>

ORVANE_STARS_EXPORT int32_t ORVANE_STARS_CALL orvane_stars_table_read(orvane_stars_table *table,
                                                                      const char *directory) {
    (void)table;
    (void)directory;
    fputs("SAO format Error\n", stdout);
    fflush(stdout);
    return 0;
}
