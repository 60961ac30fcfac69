// SPDX-License-Identifier: MIT
// An all-sky chart of a star table as SVG, in the Hammer-Aitoff equal-area
// projection, right ascension increasing to the left as on a sky map.
#pragma once

#include <ostream>
#include <span>

#include "orvane_stars_table.h"

namespace stars_probe {

struct chart_point {
    double x; // -2 sqrt 2 .. 2 sqrt 2, east (higher right ascension) negative
    double y; // -sqrt 2 .. sqrt 2, north positive
};

// Where the projection puts a direction on the sky.  Right ascension 12 h
// is the centre; right ascension 0 h runs down both edges.
chart_point hammer_aitoff(double ra_degrees, double dec_degrees);

// The chart's disc radius for a magnitude, in pixels: its area grows with
// the star's brightness.
double disc_radius(double magnitude);

// Writes the chart of the stars brighter than `magnitude_limit` (unknown
// magnitudes, 99.9, are never drawn).  The sky's outline is the ellipse
// with id "sky", whose centre and radii give the projection's scale.
void write_sky_chart(std::ostream &out, std::span<const orvane_star> stars, double magnitude_limit);

} // namespace stars_probe
