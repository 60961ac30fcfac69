/* SPDX-License-Identifier: MIT */
/* Offsets and sizes of the interface records as one compiler lays them out. */
#ifndef STARS_SAO_TESTS_HEADER_LAYOUT_H
#define STARS_SAO_TESTS_HEADER_LAYOUT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct header_layout {
    size_t star_size, ra, dec, magnitude, catalogue_number, spectral_class, spectral_subclass;
    size_t table_size, stars, count, name, name_size, epoch;
};

/* The layout as the C compiler sees it (header_layout_c.c, built as C99). */
void header_layout_from_c(struct header_layout *layout);

#ifdef __cplusplus
}
#endif

#endif
