// SPDX-License-Identifier: MIT
#include "sky_chart.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "sao_layout.hpp"
#include "spectral_classes.hpp"

namespace stars_probe {
namespace {

// Draws a star table as one SVG page, written straight to a stream. A direction in degrees passes
// through hammer_aitoff to chart units and through to_page to pixels, and the grid and the stars
// share this path, so they stay aligned. SVG paints in document order, so write_sky_chart emits
// background, sky ellipse, grid, stars and legend in that sequence. The legend takes its colours
// and disc sizes from the same table and function as the stars.
constexpr double degree = std::numbers::pi / 180.0;
const double sqrt2 = std::sqrt(2.0);

// The page: the sky's ellipse, twice as wide as high, and a legend below.
constexpr double sky_rx = 900.0;
// Must stay half of sky_rx: the projection spans 4 sqrt 2 by 2 sqrt 2, and another ratio would
// stretch the sky and spoil its equal areas.
constexpr double sky_ry = 450.0;
constexpr double sky_cx = 960.0;
constexpr double sky_cy = 500.0;
constexpr double page_width = 1920.0;
constexpr double page_height = 1080.0;

struct pixel {
    double x, y;
};

// Divides by the projection's half-width and half-height, then scales to the ellipse. SVG's y
// grows downwards, hence the minus: the north pole (0, sqrt 2) lands at (960, 50).
pixel to_page(chart_point p) {
    return {sky_cx + p.x / (2.0 * sqrt2) * sky_rx, sky_cy - p.y / sqrt2 * sky_ry};
}

// A colour for each group of spectral classes, indexed as class_labels.
constexpr std::array<const char *, spectral_class_groups> class_colours = [] {
    std::array<const char *, spectral_class_groups> colours{};
    colours[ORVANE_SPECTRAL_B] = "#9bb0ff";
    colours[ORVANE_SPECTRAL_A] = "#cad7ff";
    colours[ORVANE_SPECTRAL_F] = "#f8f7ff";
    colours[ORVANE_SPECTRAL_G] = "#fff4ea";
    colours[ORVANE_SPECTRAL_K] = "#ffd2a1";
    colours[ORVANE_SPECTRAL_M] = "#ffad51";
    colours[ORVANE_SPECTRAL_OTHER] = "#9a9a9a";
    return colours;
}();

std::string number(double value, int decimals = 1) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void write_line(std::ostream &out, const std::vector<pixel> &points) {
    out << "<polyline points=\"";
    for (const pixel &p : points) {
        out << number(p.x) << ',' << number(p.y) << ' ';
    }
    out << "\"/>\n";
}

void write_grid(std::ostream &out) {
    out << "<g id=\"grid\" fill=\"none\" stroke=\"#3a4a6a\" stroke-width=\"1\">\n";
    for (int hours = 0; hours < 24; hours += 2) {
        std::vector<pixel> meridian;
        for (int dec = -90; dec <= 90; dec += 2) {
            // 0 h lies on both edges: draw it on each.
            double ra = hours == 0 ? 359.999 : hours * 15.0;
            meridian.push_back(to_page(hammer_aitoff(ra, dec)));
        }
        write_line(out, meridian);
        if (hours == 0) {
            meridian.clear();
            for (int dec = -90; dec <= 90; dec += 2) {
                meridian.push_back(to_page(hammer_aitoff(0.001, dec)));
            }
            write_line(out, meridian);
        }
    }
    // Each parallel runs from the right edge to the left in 3-degree steps, short enough for the
    // straight pieces to look curved.
    for (int dec = -60; dec <= 60; dec += 30) {
        std::vector<pixel> parallel;
        for (double ra = 0.0; ra <= 360.0; ra += 3.0) {
            parallel.push_back(to_page(hammer_aitoff(std::min(ra, 359.999), dec)));
        }
        write_line(out, parallel);
    }
    out << "</g>\n<g id=\"grid-labels\" fill=\"#8fa3c8\" font-family=\"sans-serif\" "
           "font-size=\"16\" text-anchor=\"middle\">\n";
    for (int hours = 2; hours < 24; hours += 2) {
        pixel p = to_page(hammer_aitoff(hours * 15.0, 0.0));
        out << "<text x=\"" << number(p.x) << "\" y=\"" << number(p.y + 20) << "\">" << hours
            << "h</text>\n";
    }
    for (int dec = -60; dec <= 60; dec += 30) {
        // The equator's label would crowd the "12h" one, which already stands at the centre.
        if (dec == 0) {
            continue;
        }
        pixel p = to_page(hammer_aitoff(180.0, dec));
        // Only the plus sign is added by hand, as a negative number prints its own minus. For +60
        // the projection gives y = 1, so the point is at about (960, 181.8) and the text slightly
        // right of and above it.
        out << "<text x=\"" << number(p.x + 28) << "\" y=\"" << number(p.y - 4) << "\">"
            << (dec > 0 ? "+" : "") << dec << "&#176;</text>\n";
    }
    out << "</g>\n";
}

void write_legend(std::ostream &out) {
    // 500 + 450 + 60 puts the text's baseline at 1010, below the ellipse and inside the page's
    // 1080.
    double y = sky_cy + sky_ry + 60;
    out << "<g id=\"legend\" font-family=\"sans-serif\" font-size=\"18\" fill=\"#c8d2e6\">\n";
    out << "<text x=\"80\" y=\"" << number(y) << "\">spectral class</text>\n";
    for (std::size_t group = 0; group < spectral_class_groups; ++group) {
        double x = 260 + 90.0 * static_cast<double>(group);
        // Text is placed by its baseline, so the disc's centre is raised 6 pixels to sit level
        // with the middle of the letters.
        out << "<circle cx=\"" << number(x) << "\" cy=\"" << number(y - 6) << "\" r=\"7\" fill=\""
            << class_colours[group] << "\"/><text x=\"" << number(x + 14) << "\" y=\"" << number(y)
            << "\">" << class_labels[group] << "</text>\n";
    }
    out << "<text x=\"1000\" y=\"" << number(y) << "\">magnitude</text>\n";
    for (int m = 0; m <= 12; m += 3) {
        // m / 3 is the sample's index, 0 to 4, so the discs stand at x = 1150, 1260 and on to
        // 1590.
        double x = 1150 + 110.0 * (m / 3);
        out << "<circle cx=\"" << number(x) << "\" cy=\"" << number(y - 6) << "\" r=\""
            << number(disc_radius(m), 2) << "\" fill=\"#ffffff\"/><text x=\"" << number(x + 14)
            << "\" y=\"" << number(y) << "\">" << m << "</text>\n";
    }
    out << "</g>\n";
}

} // namespace

chart_point hammer_aitoff(double ra_degrees, double dec_degrees) {
    // Longitude from the centre at 12 h, positive to the west (lower right
    // ascension), so that right ascension grows to the left.
    double longitude = (180.0 - ra_degrees) * degree;
    double latitude = dec_degrees * degree;
    double half = longitude / 2.0;
    // For right ascensions from 0 to 360, half lies within 90 degrees of zero, so its cosine is
    // not negative and the scale is at least 1: no division by zero. Example: 18 h on the equator
    // gives half = -45 degrees, scale 1.307 and x = -1.531, which to_page puts near pixel 473,
    // left of the centre.
    double scale = std::sqrt(1.0 + std::cos(latitude) * std::cos(half));
    return {2.0 * sqrt2 * std::cos(latitude) * std::sin(half) / scale,
            sqrt2 * std::sin(latitude) / scale};
}

double disc_radius(double magnitude) {
    // Area proportional to 10^(-0.2 m): one magnitude brighter, 1.58 times
    // the area, so that the brightest stars stand out without swamping.
    double m = std::clamp(magnitude, -2.0, 16.0);
    // The radius carries half the area's exponent. Magnitude 12 gives 0.35 pixels and magnitude 2
    // ten times that, 3.5; the clamp holds every radius between about 0.14 and 8.8.
    return 0.35 * std::pow(10.0, -0.1 * (m - 12.0));
}

void write_sky_chart(std::ostream &out, std::span<const orvane_star> stars,
                     double magnitude_limit) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << page_width << "\" height=\""
        << page_height << "\" viewBox=\"0 0 " << page_width << ' ' << page_height << "\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#05070d\"/>\n"
        << "<ellipse id=\"sky\" cx=\"" << sky_cx << "\" cy=\"" << sky_cy << "\" rx=\"" << sky_rx
        << "\" ry=\"" << sky_ry << "\" fill=\"#0b1020\" stroke=\"#5a6a8a\" stroke-width=\"2\"/>\n";
    write_grid(out);

    // Faint stars first, a whole magnitude at a time, so that bright ones are
    // drawn over them; within a magnitude one group per class keeps each
    // disc's markup short.
    std::vector<const orvane_star *> shown;
    for (const orvane_star &star : stars) {
        // The limit itself is excluded. The second test matters when the limit lies above the
        // unknown marker, which would otherwise pass as a very faint star.
        if (star.magnitude < magnitude_limit && star.magnitude != stars_sao::unknown_magnitude) {
            shown.push_back(&star);
        }
    }
    auto group_of = [](const orvane_star *star) { return class_group(star->spectral_class); };
    // Magnitudes 5.2 and 5.9 both floor to 5 and are then ordered by class, after everything of
    // magnitude 6 or fainter. Ties keep the table's order, so the same input gives the same file.
    std::stable_sort(shown.begin(), shown.end(), [&](const orvane_star *a, const orvane_star *b) {
        double faint_a = std::floor(a->magnitude), faint_b = std::floor(b->magnitude);
        return faint_a != faint_b ? faint_a > faint_b : group_of(a) < group_of(b);
    });
    out << "<g id=\"stars\">\n";
    // The flag is needed because the starting values, group 0 and magnitude 0, could match the
    // first star, whose group would then never be opened.
    bool group_open = false;
    std::size_t open_group = 0;
    double open_magnitude = 0.0;
    for (const orvane_star *star : shown) {
        std::size_t group = group_of(star);
        // The sort has brought equal pairs of class and whole magnitude together, so a change in
        // either closes one group and opens the next. A class therefore recurs, once for each
        // magnitude in which it has stars.
        if (!group_open || group != open_group || std::floor(star->magnitude) != open_magnitude) {
            out << (group_open ? "</g>\n" : "") << "<g class=\"" << class_labels[group]
                << "\" fill=\"" << class_colours[group] << "\">\n";
            group_open = true;
            open_group = group;
            open_magnitude = std::floor(star->magnitude);
        }
        pixel p = to_page(hammer_aitoff(star->ra, star->dec));
        out << "<circle cx=\"" << number(p.x, 2) << "\" cy=\"" << number(p.y, 2) << "\" r=\""
            << number(disc_radius(star->magnitude), 2) << "\"/>\n";
    }
    // Closes the last class group, if there was one, then the "stars" group, so a table with
    // nothing to show still gives well-formed markup.
    out << (group_open ? "</g>\n" : "") << "</g>\n";
    write_legend(out);
    out << "</svg>\n";
}

} // namespace stars_probe
