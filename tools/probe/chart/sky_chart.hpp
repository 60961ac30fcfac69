// SPDX-License-Identifier: MIT
// An all-sky chart of a star table as SVG, in the Hammer-Aitoff equal-area
// projection, right ascension increasing to the left as on a sky map.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "orvane_stars_table.h"

namespace stars_probe {

struct chart_point {
    double x; // -2 sqrt 2 .. 2 sqrt 2, east (higher right ascension) negative
    double y; // -sqrt 2 .. sqrt 2, north positive
};

// Where the projection puts a direction on the sky.  Right ascension 12 h
// is the centre; right ascension 0 h runs down both edges.
chart_point hammer_aitoff(double ra_degrees, double dec_degrees);

// The most stars the chart draws when no limit is given: about as many as
// the eye sees on a dark night, few enough that the grid and its labels
// stay readable between them.
inline constexpr std::size_t readable_stars = 10'000;

struct chart_settings {
    // Only stars brighter than this magnitude (not NaN; +infinity for all,
    // -infinity for none).  None: the brightest stars, up to the faintest
    // magnitude that keeps them within readable_stars (every star when
    // there are no more than that).
    std::optional<double> magnitude_limit;
    // The file that the stars came from, named in the caption.
    std::string source;
};

// What the chart shows, as its caption says.
struct chart_contents {
    std::size_t drawn = 0;
    std::size_t known = 0;    // stars with a known magnitude (not 99.9) and a place on the sky
    std::size_t unplaced = 0; // stars with a known magnitude and none
    double limit = 0;         // +infinity when every one of them is drawn
};

// Writes the chart: the sky's outline is the ellipse with id "sky", whose
// centre and radii give the projection's scale; the stars are discs whose
// area grows with their brightness, from the faintest drawn to the
// brightest, coloured by spectral class; unknown magnitudes (99.9, NaN,
// infinities) are never drawn, nor positions off the sky (right ascension
// outside 0 to 360 degrees, declination outside -90 to 90, NaN).  A
// caption names the file, the stars drawn and the limit; a legend the
// classes and magnitudes that cover those drawn.  Any values whatever take
// time and space in proportion to the stars.
chart_contents write_sky_chart(std::ostream &out, std::span<const orvane_star> stars,
                               const chart_settings &settings);

} // namespace stars_probe
