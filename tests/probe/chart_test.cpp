// SPDX-License-Identifier: MIT
// stars-probe chart: each star where the projection puts it, brighter
// stars larger, the default limit and the one given, the chart to a file or
// to standard output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "catalogue_writer.hpp"
#include "orvane_stars_table.h"
#include "probe_fixture.hpp"
#include "reference_reader.hpp"

namespace {

namespace fs = std::filesystem;
using probe_test::degrees;
using probe_test::exact_number;
using probe_test::file_bytes;
using probe_test::hours;
using probe_test::module_option;
using probe_test::names_in;
using probe_test::probe;
using probe_test::StarsProbe;
using sao_writer::catalogue_record;
using sao_writer::star_entry;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The inverse of the chart's projection is not needed: each star is looked
// for where the Hammer-Aitoff formulas put it within the chart's sky ellipse.
TEST_F(StarsProbe, ChartPutsEachStarWhereTheProjectionDoesAndBrighterStarsLarger) {
    struct placed {
        star_entry star;
        double ra, dec; // degrees
    } stars[] = {
        {{1, 1.0, "B0", 12 * hours, 0}, 180, 0},
        {{2, 4.0, "G2", 6 * hours, 45 * degrees}, 90, 45},
        {{3, 7.0, "M0", 20 * hours, -60 * degrees}, 300, -60},
        {{4, 10.0, "K0", 1 * hours, 10 * degrees}, 15, 10},
    };
    std::vector<catalogue_record> records;
    for (const placed &p : stars) {
        records.push_back(sao_writer::format_record(p.star));
    }
    write(records);
    fs::path svg = scratch.path() / "sky.svg";
    sao_process::program_result run =
        probe({"chart", directory(), "-o", svg.string(), "--module", module_option()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::ifstream in(svg);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::smatch sky;
    ASSERT_TRUE(std::regex_search(
        text, sky,
        std::regex(
            R"re(<ellipse id="sky" cx="([\d.]+)" cy="([\d.]+)" rx="([\d.]+)" ry="([\d.]+)")re")));
    // from_chars, not stod: this process runs under a German locale.
    double cx = exact_number(sky[1].str()), cy = exact_number(sky[2].str()),
           rx = exact_number(sky[3].str()), ry = exact_number(sky[4].str());
    std::string star_group = text.substr(text.find("<g id=\"stars\">"));
    star_group = star_group.substr(0, star_group.find("<g id=\"legend\""));
    std::regex disc(R"re(<circle cx="([-\d.]+)" cy="([-\d.]+)" r="([\d.]+)"/>)re");
    struct circle {
        double x, y, r;
    };
    std::vector<circle> circles;
    for (auto it = std::sregex_iterator(star_group.begin(), star_group.end(), disc);
         it != std::sregex_iterator(); ++it) {
        circles.push_back({exact_number((*it)[1].str()), exact_number((*it)[2].str()),
                           exact_number((*it)[3].str())});
    }
    ASSERT_EQ(circles.size(), 4u);

    std::vector<double> radii;
    for (const placed &p : stars) {
        // Right ascension grows to the left; 12 h is the centre.
        double lambda = (180.0 - p.ra) * std::numbers::pi / 180.0;
        double phi = p.dec * std::numbers::pi / 180.0;
        double d = std::sqrt(1 + std::cos(phi) * std::cos(lambda / 2));
        double x = cx + rx * std::cos(phi) * std::sin(lambda / 2) / d;
        double y = cy - ry * std::sin(phi) / d;
        auto found = std::find_if(circles.begin(), circles.end(), [&](const circle &c) {
            return std::abs(c.x - x) < 0.01 && std::abs(c.y - y) < 0.01;
        });
        ASSERT_NE(found, circles.end())
            << "no disc at " << x << ", " << y << " for SAO " << p.star.catalogue_number;
        radii.push_back(found->r);
    }
    for (std::size_t k = 1; k < radii.size(); ++k) {
        EXPECT_GT(radii[k - 1], radii[k])
            << "magnitudes " << stars[k - 1].star.magnitude << " and " << stars[k].star.magnitude;
    }
    for (const circle &c : circles) {
        double u = (c.x - cx) / rx, v = (c.y - cy) / ry;
        EXPECT_LE(u * u + v * v, 1.0) << "a disc outside the sky";
    }
    EXPECT_THAT(text, HasSubstr(">12h</text>"));

    in.close(); // Windows replaces no file that is open
    sao_process::program_result limited_run = probe(
        {"chart", directory(), "-o", svg.string(), "--limit", "5", "--module", module_option()});
    ASSERT_EQ(limited_run.exit_status, 0) << limited_run.err;
    std::ifstream limited(svg);
    std::string brighter((std::istreambuf_iterator<char>(limited)),
                         std::istreambuf_iterator<char>());
    std::string limited_stars = brighter.substr(brighter.find("<g id=\"stars\">"));
    limited_stars = limited_stars.substr(0, limited_stars.find("<g id=\"legend\""));
    EXPECT_EQ(std::distance(std::sregex_iterator(limited_stars.begin(), limited_stars.end(), disc),
                            std::sregex_iterator()),
              2);
}

// The discs of a chart's stars group, the legend left out.
std::vector<double> star_disc_radii(const std::string &svg) {
    std::string star_group = svg.substr(svg.find("<g id=\"stars\">"));
    star_group = star_group.substr(0, star_group.find("</g>\n</g>\n"));
    std::regex disc(R"re(<circle cx="[-\d.]+" cy="[-\d.]+" r="([\d.]+)"/>)re");
    std::vector<double> radii;
    for (auto it = std::sregex_iterator(star_group.begin(), star_group.end(), disc);
         it != std::sregex_iterator(); ++it) {
        radii.push_back(exact_number((*it)[1].str()));
    }
    return radii;
}

// Without --limit a catalogue of more stars than the chart can show
// readably gets its brightest ones: every star brighter than the limit in
// the caption, and the limit as faint as it can be with at most 10000
// drawn.  The grid's labels are drawn over the stars, and the legend's discs
// are large enough to be seen.
TEST_F(StarsProbe, TheDefaultChartShowsTheBrightestStarsAndSaysWhichItDrew) {
    write(sao_writer::synthetic_records(14'000, 3));
    std::vector<orvane_star> stars = *sao_reference::reference_read(scratch.catalogue());
    std::size_t known = 0;
    for (const orvane_star &star : stars) {
        known += star.magnitude != 99.9;
    }
    ASSERT_GT(known, 10'000u);
    fs::path svg = scratch.path() / "sky.svg";
    sao_process::program_result run =
        probe({"chart", directory(), "-o", svg.string(), "--module", module_option()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::string text = file_bytes(svg);

    std::smatch caption;
    ASSERT_TRUE(std::regex_search(
        text, caption,
        std::regex(R"re(<text id="caption"[^>]*>([^<]*): (\d+) of (\d+) stars drawn, brighter )re"
                   R"re(than magnitude ([\d.]+), the default limit)re")))
        << text.substr(0, 600);
    EXPECT_EQ(caption[1].str(), scratch.catalogue().string());
    std::size_t drawn = std::stoul(caption[2].str());
    EXPECT_EQ(std::stoul(caption[3].str()), known);
    double limit = exact_number(caption[4].str());
    std::size_t brighter = 0, at_most = 0;
    for (const orvane_star &star : stars) {
        brighter += star.magnitude < limit;
        at_most += star.magnitude <= limit && star.magnitude != 99.9;
    }
    EXPECT_EQ(drawn, brighter);
    EXPECT_LE(drawn, 10'000u);
    EXPECT_GT(at_most, 10'000u) << "a fainter limit would have kept within 10000";
    EXPECT_EQ(star_disc_radii(text).size(), drawn);

    EXPECT_LT(text.find("<g id=\"stars\">"), text.find("<g id=\"grid-labels\""));
    EXPECT_LT(text.find("<g id=\"grid\""), text.find("<g id=\"stars\">"));
    std::string legend = text.substr(text.find("<g id=\"legend\""));
    std::regex legend_disc(R"re(<circle cx="[\d.]+" cy="[\d.]+" r="([\d.]+)")re");
    std::size_t legend_discs = 0;
    for (auto it = std::sregex_iterator(legend.begin(), legend.end(), legend_disc);
         it != std::sregex_iterator(); ++it, ++legend_discs) {
        EXPECT_GE(exact_number((*it)[1].str()), 1.5) << "a legend disc too small to see";
    }
    EXPECT_GE(legend_discs, 7u + 3u) << "the classes and at least three magnitudes";

    // A limit given is the caption's, whatever the count.
    run = probe(
        {"chart", directory(), "-o", svg.string(), "--limit", "11.5", "--module", module_option()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    text = file_bytes(svg);
    std::size_t below = 0;
    for (const orvane_star &star : stars) {
        below += star.magnitude < 11.5;
    }
    EXPECT_THAT(text, HasSubstr(": " + std::to_string(below) + " of " + std::to_string(known) +
                                " stars drawn, brighter than magnitude 11.5 (--limit)</text>"));
    EXPECT_EQ(star_disc_radii(text).size(), below);
}

// -o - writes the chart to standard output, the same chart as -o FILE.
TEST_F(StarsProbe, ChartToStandardOutput) {
    write(sao_writer::synthetic_records(50, 2));
    fs::path svg = scratch.path() / "sky.svg";
    sao_process::program_result to_file =
        probe({"chart", directory(), "-o", svg.string(), "--module", module_option()});
    ASSERT_EQ(to_file.exit_status, 0) << to_file.err;
    sao_process::program_result to_output =
        probe({"chart", directory(), "-o", "-", "--module", module_option()});
    ASSERT_EQ(to_output.exit_status, 0) << to_output.err;
    EXPECT_EQ(to_output.err, "");
    EXPECT_THAT(to_output.out, StartsWith("<?xml"));
    EXPECT_EQ(to_output.out, file_bytes(svg));
    EXPECT_FALSE(fs::exists("-")) << "a file named -";
    EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"SAO", "sky.svg"}));
}

} // namespace
