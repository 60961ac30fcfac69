/* SPDX-License-Identifier: MIT */
/* Built as strict C99: the interface header must compile there, its static
 * assertions included, and lay the records out as C++ does. */
#include "header_layout.h"
#include "orvane_stars_table.h"

void header_layout_from_c(struct header_layout *layout) {
    layout->star_size = sizeof(orvane_star);
    layout->ra = offsetof(orvane_star, ra);
    layout->dec = offsetof(orvane_star, dec);
    layout->magnitude = offsetof(orvane_star, magnitude);
    layout->catalogue_number = offsetof(orvane_star, catalogue_number);
    layout->spectral_class = offsetof(orvane_star, spectral_class);
    layout->spectral_subclass = offsetof(orvane_star, spectral_subclass);
    layout->table_size = sizeof(orvane_stars_table);
    layout->stars = offsetof(orvane_stars_table, stars);
    layout->count = offsetof(orvane_stars_table, count);
    layout->name = offsetof(orvane_stars_table, name);
    layout->name_size = sizeof(((orvane_stars_table *)0)->name);
    layout->epoch = offsetof(orvane_stars_table, epoch);
}
