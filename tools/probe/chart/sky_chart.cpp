// SPDX-License-Identifier: MIT
#include "chart/sky_chart.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "sao_layout.hpp"
#include "catalogue/spectral_classes.hpp"

namespace stars_probe {
namespace {

constexpr double degree = std::numbers::pi / 180.0;
const double sqrt2 = std::sqrt(2.0);

// The page: a caption above the sky's ellipse, twice as wide as high, and a
// legend below.
constexpr double sky_rx = 900.0;
constexpr double sky_ry = 450.0;
constexpr double sky_cx = 960.0;
constexpr double sky_cy = 500.0;
constexpr double page_width = 1920.0;
constexpr double page_height = 1080.0;

struct pixel {
    double x, y;
};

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

// The shortest text that reads back to the same double.
std::string shortest(double value) {
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

// `text` for an SVG text node: markup characters escaped, and bytes that
// are not UTF-8 (a path is whatever bytes the system gave) as U+FFFD.
std::string svg_text(std::string_view text) {
    std::string out;
    for (std::size_t k = 0; k < text.size();) {
        auto byte = static_cast<unsigned char>(text[k]);
        std::size_t length = byte < 0x80                   ? 1
                             : byte >= 0xC2 && byte < 0xE0 ? 2
                             : byte >= 0xE0 && byte < 0xF0 ? 3
                             : byte >= 0xF0 && byte < 0xF5 ? 4
                                                           : 0;
        bool whole = length != 0 && k + length <= text.size();
        for (std::size_t n = 1; whole && n < length; ++n) {
            whole = (static_cast<unsigned char>(text[k + n]) & 0xC0) == 0x80;
        }
        if (!whole || (byte < 0x20 && byte != '\t')) {
            out += "\xEF\xBF\xBD";
            ++k;
            continue;
        }
        switch (text[k]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out.append(text.substr(k, length));
        }
        k += length;
    }
    return out;
}

// The grid of hours and degrees, under the stars.
void write_grid(std::ostream &out) {
    out << "<g id=\"grid\" fill=\"none\" stroke=\"#4a5d85\" stroke-width=\"1.2\">\n";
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
    for (int dec = -60; dec <= 60; dec += 30) {
        std::vector<pixel> parallel;
        for (double ra = 0.0; ra <= 360.0; ra += 3.0) {
            parallel.push_back(to_page(hammer_aitoff(std::min(ra, 359.999), dec)));
        }
        write_line(out, parallel);
    }
    out << "</g>\n";
}

// The grid's labels, over the stars, each with a dark edge that keeps it
// readable wherever a star lies under it.
void write_grid_labels(std::ostream &out) {
    out << "<g id=\"grid-labels\" fill=\"#a9bde0\" stroke=\"#05070d\" stroke-width=\"4\" "
           "paint-order=\"stroke\" font-family=\"sans-serif\" font-size=\"18\" "
           "text-anchor=\"middle\">\n";
    for (int hours = 2; hours < 24; hours += 2) {
        pixel p = to_page(hammer_aitoff(hours * 15.0, 0.0));
        out << "<text x=\"" << number(p.x) << "\" y=\"" << number(p.y + 22) << "\">" << hours
            << "h</text>\n";
    }
    for (int dec = -60; dec <= 60; dec += 30) {
        if (dec == 0) {
            continue;
        }
        pixel p = to_page(hammer_aitoff(180.0, dec));
        out << "<text x=\"" << number(p.x + 30) << "\" y=\"" << number(p.y - 5) << "\">"
            << (dec > 0 ? "+" : "") << dec << "&#176;</text>\n";
    }
    out << "</g>\n";
}

// Disc radii, in pixels, from the faintest magnitude drawn to the
// brightest: the area grows with the brightness, on a scale that keeps the
// faintest discs visible and the brightest from covering their neighbours.
class disc_scale {
public:
    disc_scale(double brightest, double faintest, std::size_t drawn)
        : brightest_(brightest), faintest_(faintest) {
        // Below readable_stars the faintest stars are plainly seen; more
        // stars are drawn smaller, so that they cover no more of the sky.
        double crowding =
            drawn > readable_stars
                ? std::sqrt(static_cast<double>(readable_stars) / static_cast<double>(drawn))
                : 1.0;
        faint_radius_ = std::max(smallest_radius, faint_radius * crowding);
    }

    double radius(double magnitude) const {
        if (!(faintest_ > brightest_)) {
            return (faint_radius_ + bright_radius) / 2;
        }
        // In halves, so that no difference of two magnitudes overflows,
        // however far apart they are.
        double brightness = (faintest_ / 2 - magnitude / 2) / (faintest_ / 2 - brightest_ / 2);
        brightness = brightness > 0 ? std::min(brightness, 1.0) : 0.0;
        return faint_radius_ * std::pow(bright_radius / faint_radius_, brightness);
    }

    static constexpr double faint_radius = 1.8;
    static constexpr double smallest_radius = 0.4;
    static constexpr double bright_radius = 9.0;

private:
    double brightest_;
    double faintest_;
    double faint_radius_ = faint_radius;
};

// The magnitudes that the legend shows for stars drawn from `brightest`
// to `faintest`: whole ones from the first at or above the brightest to
// the first at or below the faintest, in equal steps, five at most, so that
// the legend covers every magnitude drawn; a range wider than a double
// holds, by its two ends.  Each is a double: any magnitude a table holds
// is one.
std::vector<double> legend_magnitudes(double brightest, double faintest) {
    const double first = std::floor(brightest);
    const double last = std::ceil(faintest);
    if (!std::isfinite(last - first)) {
        return {first, last};
    }
    const double step = std::max(1.0, std::ceil((last - first) / 4));
    std::vector<double> marks;
    for (int k = 0; k < 4; ++k) {
        double m = first + k * step;
        if (m >= last) {
            break;
        }
        if (marks.empty() || m > marks.back()) {
            marks.push_back(m);
        }
    }
    if (marks.empty() || last > marks.back()) {
        marks.push_back(last);
    }
    return marks;
}

// The legend: the colour of each class, and discs of a few magnitudes
// across the range drawn, none too small to be seen.
void write_legend(std::ostream &out, const disc_scale &scale, double brightest, double faintest) {
    double y = sky_cy + sky_ry + 60;
    out << "<g id=\"legend\" font-family=\"sans-serif\" font-size=\"18\" fill=\"#c8d2e6\">\n";
    out << "<text x=\"80\" y=\"" << number(y) << "\">spectral class</text>\n";
    for (std::size_t group = 0; group < spectral_class_groups; ++group) {
        double x = 260 + 90.0 * static_cast<double>(group);
        out << "<circle cx=\"" << number(x) << "\" cy=\"" << number(y - 6) << "\" r=\"7\" fill=\""
            << class_colours[group] << "\"/><text x=\"" << number(x + 14) << "\" y=\"" << number(y)
            << "\">" << class_labels[group] << "</text>\n";
    }
    if (!(faintest >= brightest)) {
        out << "</g>\n";
        return;
    }
    out << "<text x=\"1000\" y=\"" << number(y) << "\">magnitude</text>\n";
    double x = 1150;
    for (double m : legend_magnitudes(brightest, faintest)) {
        double r = std::max(scale.radius(m), disc_scale::faint_radius);
        out << "<circle cx=\"" << number(x) << "\" cy=\"" << number(y - 6) << "\" r=\""
            << number(r, 2) << "\" fill=\"#ffffff\"/><text x=\"" << number(x + 14) << "\" y=\""
            << number(y) << "\">" << shortest(m) << "</text>\n";
        x += 110;
    }
    out << "</g>\n";
}

// The caption: the file, the stars drawn, the limit, and the stars that
// have no place on the chart.
void write_caption(std::ostream &out, const chart_settings &settings,
                   const chart_contents &contents) {
    std::string limit;
    if (!settings.magnitude_limit) {
        limit = std::isinf(contents.limit) ? "no magnitude limit"
                                           : "brighter than magnitude " + shortest(contents.limit) +
                                                 ", the default limit (--limit MAG draws more)";
    } else if (contents.limit == INFINITY) {
        limit = "every one: --limit inf is no magnitude limit";
    } else if (contents.limit == -INFINITY) {
        limit = "none: no magnitude is brighter than --limit -inf";
    } else {
        limit = "brighter than magnitude " + shortest(contents.limit) + " (--limit)";
    }
    if (contents.unplaced != 0) {
        limit += "; " + std::to_string(contents.unplaced) +
                 " more with no place on the sky (a position out of range) left out";
    }
    out << "<text id=\"caption\" x=\"80\" y=\"34\" font-family=\"sans-serif\" font-size=\"20\" "
           "fill=\"#c8d2e6\">"
        << svg_text(settings.source) << ": " << contents.drawn << " of " << contents.known
        << " stars drawn, " << svg_text(limit) << "</text>\n";
}

using star_list = std::vector<const orvane_star *>;

// Whether a position lies on the sky, where the projection has a place
// for it: what a module gives for a record whose numbers are out of range
// (1e300 seconds, NaN) does not.
bool on_the_sky(const orvane_star &star) {
    return star.ra >= 0 && star.ra <= 360 && star.dec >= -90 && star.dec <= 90;
}

// The stars of known magnitude that have a place on the sky, brightest
// first, so that the default limit is the magnitude of the first star that
// would be one too many; those of known magnitude that have none counted
// in `unplaced`.
star_list known_brightest_first(std::span<const orvane_star> stars, std::size_t &unplaced) {
    star_list known;
    unplaced = 0;
    for (const orvane_star &star : stars) {
        if (star.magnitude != stars_sao::unknown_magnitude && std::isfinite(star.magnitude)) {
            if (on_the_sky(star)) {
                known.push_back(&star);
            } else {
                ++unplaced;
            }
        }
    }
    std::stable_sort(known.begin(), known.end(), [](const orvane_star *a, const orvane_star *b) {
        return a->magnitude < b->magnitude;
    });
    return known;
}

// The limit the chart draws to: the one asked for, or the magnitude that
// keeps the stars drawn within readable_stars, or none (+infinity).
double magnitude_limit(const star_list &known, const chart_settings &settings) {
    if (settings.magnitude_limit) {
        return *settings.magnitude_limit;
    }
    return known.size() > readable_stars ? known[readable_stars]->magnitude : INFINITY;
}

// The stars as discs.  Faint stars first, a whole magnitude at a time, so
// that bright ones are drawn over them; within a magnitude one group per
// class keeps each disc's markup short.
void write_stars(std::ostream &out, star_list shown, const disc_scale &scale) {
    auto group_of = [](const orvane_star *star) { return class_group(star->spectral_class); };
    std::stable_sort(shown.begin(), shown.end(), [&](const orvane_star *a, const orvane_star *b) {
        double faint_a = std::floor(a->magnitude), faint_b = std::floor(b->magnitude);
        return faint_a != faint_b ? faint_a > faint_b : group_of(a) < group_of(b);
    });
    out << "<g id=\"stars\">\n";
    bool group_open = false;
    std::size_t open_group = 0;
    double open_magnitude = 0.0;
    for (const orvane_star *star : shown) {
        std::size_t group = group_of(star);
        if (!group_open || group != open_group || std::floor(star->magnitude) != open_magnitude) {
            out << (group_open ? "</g>\n" : "") << "<g class=\"" << class_labels[group]
                << "\" fill=\"" << class_colours[group] << "\">\n";
            group_open = true;
            open_group = group;
            open_magnitude = std::floor(star->magnitude);
        }
        pixel p = to_page(hammer_aitoff(star->ra, star->dec));
        out << "<circle cx=\"" << number(p.x, 2) << "\" cy=\"" << number(p.y, 2) << "\" r=\""
            << number(scale.radius(star->magnitude), 2) << "\"/>\n";
    }
    out << (group_open ? "</g>\n" : "") << "</g>\n";
}

} // namespace

chart_point hammer_aitoff(double ra_degrees, double dec_degrees) {
    // Longitude from the centre at 12 h, positive to the west (lower right
    // ascension), so that right ascension grows to the left.
    double longitude = (180.0 - ra_degrees) * degree;
    double latitude = dec_degrees * degree;
    double half = longitude / 2.0;
    double scale = std::sqrt(1.0 + std::cos(latitude) * std::cos(half));
    return {2.0 * sqrt2 * std::cos(latitude) * std::sin(half) / scale,
            sqrt2 * std::sin(latitude) / scale};
}

chart_contents write_sky_chart(std::ostream &out, std::span<const orvane_star> stars,
                               const chart_settings &settings) {
    chart_contents contents;
    star_list known = known_brightest_first(stars, contents.unplaced);
    contents.known = known.size();
    contents.limit = magnitude_limit(known, settings);
    star_list shown;
    for (const orvane_star *star : known) {
        if (star->magnitude < contents.limit) {
            shown.push_back(star);
        }
    }
    contents.drawn = shown.size();
    double brightest = shown.empty() ? 0.0 : shown.front()->magnitude;
    double faintest = shown.empty() ? 0.0 : shown.back()->magnitude;
    disc_scale scale(brightest, std::isfinite(contents.limit) ? contents.limit : faintest,
                     shown.size());

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << page_width << "\" height=\""
        << page_height << "\" viewBox=\"0 0 " << page_width << ' ' << page_height << "\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#05070d\"/>\n";
    write_caption(out, settings, contents);
    out << "<ellipse id=\"sky\" cx=\"" << sky_cx << "\" cy=\"" << sky_cy << "\" rx=\"" << sky_rx
        << "\" ry=\"" << sky_ry << "\" fill=\"#0b1020\" stroke=\"#5a6a8a\" stroke-width=\"2\"/>\n";
    write_grid(out);
    write_stars(out, shown, scale);
    write_grid_labels(out);
    write_legend(out, scale, brightest, shown.empty() ? brightest - 1 : faintest);
    out << "</svg>\n";
    return contents;
}

} // namespace stars_probe
