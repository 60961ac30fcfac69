/* SPDX-License-Identifier: MIT */
/* A shared object that loads but is not a stars module: it has no
 * orvane_stars_table_read.  stars-probe must say so. */
int not_a_stars_module(void) {
    return 42;
}
