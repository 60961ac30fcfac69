// SPDX-License-Identifier: MIT
// stars-probe chart: each star where the projection puts it, brighter
// stars larger, the default limit and the one given, the chart to a file or
// to standard output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <regex>
#include <string>
#include <thread>
#include <vector>
#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include "catalogue_writer.hpp"
#include "foreign_files.hpp"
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

// The chart's output as the tests look at it: its first and last tags.
bool is_a_chart(const std::string &bytes) {
    return bytes.rfind("<?xml", 0) == 0 && bytes.find("</svg>") != std::string::npos;
}

// The catalogue a chart is drawn from is never replaced by it, under any
// name, --force or not; another file that holds a catalogue (by the
// module's recognition of its first record, whatever its name) is only
// with --force.  A refusal is one line, before anything is drawn.
TEST_F(StarsProbe, ChartNeverReplacesTheCatalogueItIsDrawnFrom) {
    write(sao_writer::synthetic_records(40, 6));
    const std::string catalogue = file_bytes(scratch.catalogue());
    fs::create_directory(scratch.path() / "other");
    const std::string other = sao_writer::catalogue_bytes(sao_writer::synthetic_records(9, 1));
    const std::string drawn_from = "the catalogue that the chart is drawn from";
    struct case_ {
        const char *what;
        std::string output;
        std::string content; // what the output holds before, "" for the catalogue itself
        bool force;
        int status;
        std::string message;
    };
    std::vector<case_> cases = {
        {"the catalogue", scratch.catalogue().string(), "", false, 2, drawn_from},
        {"the catalogue, forced", scratch.catalogue().string(), "", true, 2, drawn_from},
        {"the catalogue by another spelling", (scratch.path() / "." / "SAO").string(), "", true, 2,
         drawn_from},
        {"another catalogue", (scratch.path() / "other" / "SAO").string(), other, false, 2,
         "holds a catalogue (its first record reads as one); --force replaces it"},
        {"an editor's copy named as a chart", (scratch.path() / "other" / "sky.svg").string(),
         "\xEF\xBB\xBF" + sao_test::crlf_copy(other), false, 2, "holds a catalogue"},
        {"another catalogue, forced", (scratch.path() / "other" / "SAO").string(), other, true, 0,
         ""},
    };
#if !defined(_WIN32)
    fs::create_hard_link(scratch.catalogue(), scratch.path() / "hard");
    fs::create_symlink(scratch.catalogue(), scratch.path() / "soft");
    cases.push_back({"a hard link to the catalogue", (scratch.path() / "hard").string(), "", true,
                     2, drawn_from});
    cases.push_back({"a symbolic link to the catalogue", (scratch.path() / "soft").string(), "",
                     true, 2, drawn_from});
#endif
    for (const case_ &c : cases) {
        if (!c.content.empty()) {
            sao_writer::write_file(c.output, c.content);
        }
        std::vector<std::string> arguments{"chart",  directory(), "-o",
                                           c.output, "--module",  module_option()};
        if (c.force) {
            arguments.push_back("--force");
        }
        sao_process::program_result run = probe(arguments);
        EXPECT_EQ(run.exit_status, c.status) << c.what << ": " << run.err;
        EXPECT_EQ(file_bytes(scratch.catalogue()), catalogue) << c.what;
        if (c.status == 0) {
            EXPECT_TRUE(is_a_chart(file_bytes(c.output))) << c.what;
            continue;
        }
        EXPECT_THAT(run.err, StartsWith("stars-probe: " + c.output + " ")) << c.what;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.what;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "") << c.what;
        if (!c.content.empty()) {
            EXPECT_EQ(file_bytes(c.output), c.content) << c.what;
        }
    }
}

// A regular file is replaced whole, its path printed; a symbolic link is
// followed, so that the file it names (there or not yet) takes the chart
// and the link stays a link; a directory is refused.
TEST_F(StarsProbe, ChartReplacesARegularFileAndFollowsASymbolicLink) {
    write(sao_writer::synthetic_records(30, 2));
    sao_writer::write_file(scratch.path() / "old.svg", "an older chart");
    fs::create_directory(scratch.path() / "charts");
    struct case_ {
        const char *what;
        std::string output;
        std::string written; // the file that holds the chart after
    };
    std::vector<case_> cases = {
        {"a regular file", (scratch.path() / "old.svg").string(),
         (scratch.path() / "old.svg").string()},
        {"a new file", (scratch.path() / "new.svg").string(),
         (scratch.path() / "new.svg").string()},
    };
#if !defined(_WIN32)
    fs::create_symlink("old.svg", scratch.path() / "link.svg");
    fs::create_symlink("charts/later.svg", scratch.path() / "dangling.svg");
    cases.push_back({"a link to a regular file", (scratch.path() / "link.svg").string(),
                     (scratch.path() / "old.svg").string()});
    cases.push_back({"a link to a file not there yet", (scratch.path() / "dangling.svg").string(),
                     (scratch.path() / "charts" / "later.svg").string()});
#endif
    for (const case_ &c : cases) {
        sao_process::program_result run =
            probe({"chart", directory(), "-o", c.output, "--module", module_option()});
        EXPECT_EQ(run.exit_status, 0) << c.what << ": " << run.err;
        EXPECT_EQ(run.out, c.output + "\n") << c.what;
        EXPECT_TRUE(is_a_chart(file_bytes(c.written))) << c.what;
        if (c.output != c.written) {
            EXPECT_TRUE(fs::is_symlink(c.output)) << c.what << ": the link was replaced";
        }
    }
#if !defined(_WIN32)
    EXPECT_EQ(names_in(scratch.path() / "charts"), std::vector<std::string>{"later.svg"});
#endif

    sao_process::program_result run =
        probe({"chart", directory(), "-o", (scratch.path() / "charts").string(), "--module",
               module_option()});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, "stars-probe: cannot write " + (scratch.path() / "charts").string() +
                           ": it is a directory\n");
}

#if !defined(_WIN32)
// What a reader of `descriptor` (opened without blocking) gets while
// `running` says the writer may still write, and what is left after.
std::string read_while(int descriptor, const std::atomic<bool> &running) {
    std::string got;
    char buffer[4096];
    for (bool last = false; !last;) {
        last = !running;
        pollfd ready{descriptor, POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0 || (ready.revents & POLLIN) == 0) {
            continue;
        }
        for (ssize_t n; (n = ::read(descriptor, buffer, sizeof buffer)) > 0;) {
            got.append(buffer, static_cast<std::size_t>(n));
            last = false;
        }
    }
    return got;
}
#endif

// A name that is not a regular file is written to as it is (opened for
// writing, never created, truncated or renamed), as a shell's > writes to
// it: a FIFO, a device, a terminal, a link to one.  It stays what it was,
// nothing else is left beside it, and no path is printed.
TEST_F(StarsProbe, ChartWritesThroughWhatIsNotARegularFile) {
    write(sao_writer::synthetic_records(30, 2));
    struct case_ {
        const char *what;
        std::string output;
        int reader = -1; // the reading side of a FIFO or a terminal
    };
    std::vector<case_> cases;
#if defined(_WIN32)
    cases.push_back({"the null device", "NUL"});
#else
    fs::path fifo = scratch.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int fifo_reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifo_reader, 0);
    fs::create_symlink("/dev/null", scratch.path() / "null-link");
    int terminal = -1, terminal_side = -1;
    ASSERT_EQ(openpty(&terminal, &terminal_side, nullptr, nullptr, nullptr), 0);
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    cases.push_back({"a FIFO", fifo.string(), fifo_reader});
    cases.push_back({"a terminal", ttyname(terminal_side), terminal});
    cases.push_back({"a link to /dev/null", (scratch.path() / "null-link").string()});
    // A device of the test's own (the null device's numbers), where the
    // test may make one.
    if (mknod((scratch.path() / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        cases.push_back({"a device", (scratch.path() / "null").string()});
    }
#endif
    const std::vector<std::string> names = names_in(scratch.path());
    for (const case_ &c : cases) {
        std::atomic<bool> running{true};
        std::string read;
#if !defined(_WIN32)
        std::thread reader([&] {
            if (c.reader >= 0) {
                read = read_while(c.reader, running);
            }
        });
#endif
        sao_process::program_result run =
            probe({"chart", directory(), "-o", c.output, "--module", module_option()});
        running = false;
#if !defined(_WIN32)
        reader.join();
#endif
        EXPECT_EQ(run.exit_status, 0) << c.what << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.what;
        if (c.reader >= 0) {
            EXPECT_THAT(read, StartsWith("<?xml")) << c.what;
            EXPECT_THAT(read, HasSubstr("</svg>")) << c.what;
        }
        EXPECT_EQ(names_in(scratch.path()), names) << c.what;
    }
#if !defined(_WIN32)
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(scratch.path() / "null-link"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    close(fifo_reader);
    close(terminal_side);
    close(terminal);
#endif
}

// A symbolic link that another user made in a directory that every user
// writes to (sticky, as /tmp) is not followed, as the system itself would
// not follow it: a planted link cannot aim the chart at a victim's file.
TEST_F(StarsProbe, ChartFollowsNoLinkThatAnotherUserPlanted) {
#if defined(_WIN32)
    GTEST_SKIP() << "files have no owning user id on Windows";
#else
    write(sao_writer::synthetic_records(30, 2));
    fs::path shared = scratch.path() / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    sao_writer::write_file(scratch.path() / "victim", "a file of the user's own");
    fs::path planted = shared / "sky.svg";
    fs::create_symlink(scratch.path() / "victim", planted);
    const uid_t someone_else = geteuid() == 65534 ? 65533 : 65534;
    if (lchown(planted.c_str(), someone_else, static_cast<gid_t>(-1)) != 0) {
        GTEST_SKIP() << "a link can be given to another user only as root";
    }
    sao_process::program_result run =
        probe({"chart", directory(), "-o", planted.string(), "--module", module_option()});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, "stars-probe: cannot write " + planted.string() +
                           ": it is a symbolic link that another user made in a directory that "
                           "every user may write to, and is not followed\n");
    EXPECT_EQ(file_bytes(scratch.path() / "victim"), "a file of the user's own");
    EXPECT_TRUE(fs::is_symlink(planted));
#endif
}

// Without --force a file that appears where the chart goes while it is
// drawn (the module's call held until then) is another program's: kept.
TEST_F(StarsProbe, ChartKeepsAFileThatAppearedWhileItWasDrawn) {
    write(sao_writer::synthetic_records(30, 2));
    fs::path svg = scratch.path() / "sky.svg";
    probe_test::held_module_call held(scratch.path());
    sao_process::program_result run;
    std::thread chart([&] {
        run = probe({"chart", directory(), "-o", svg.string(), "--module", LYING_MODULE});
    });
    // The chart has looked at where it goes before it calls the module.
    bool reached = held.reached();
    sao_writer::write_file(svg, "theirs");
    held.release();
    chart.join();
    ASSERT_TRUE(reached);
    EXPECT_EQ(run.exit_status, 2) << run.err;
    EXPECT_EQ(run.err, "stars-probe: cannot write " + svg.string() +
                           ": it appeared while this file was written (another install or "
                           "sample?), and is not replaced without --force\n");
    EXPECT_EQ(file_bytes(svg), "theirs");
}

// chart writes SVG: a name whose extension asks for another form is a
// usage error that says how to make that form (rsvg-convert makes PNG,
// PDF and PostScript of the SVG; for the others, a PNG), and nothing is
// written.  A name of no extension, or of .svg in any case, is SVG's.
TEST_F(StarsProbe, ChartRefusesANameThatAsksForAnotherForm) {
    write(sao_writer::synthetic_records(30, 2));
    const std::string at = directory() + "/";
    const std::string draw = "stars-probe chart " + directory() + " -o - | rsvg-convert";
    struct case_ {
        std::string name;
        std::string how; // "" where the chart is written
    } cases[] = {
        {"sky.png", draw + " -o " + at + "sky.png makes it"},
        {"sky.PDF", draw + " -f pdf -o " + at + "sky.PDF makes it"},
        {"sky.eps", draw + " -f eps -o " + at + "sky.eps makes it"},
        {"sky.jpeg", "-o " + at + "sky.svg writes the chart, and " + draw + " -o " + at +
                         "sky.png makes a PNG of it"},
        {"sky.svgz", "-o " + at + "sky.svg writes the chart, and " + draw + " -o " + at +
                         "sky.png makes a PNG of it"},
        {"sky.svg", ""},
        {"sky.SVG", ""},
        {"sky", ""},
    };
    for (const case_ &c : cases) {
        sao_process::program_result run =
            probe({"chart", directory(), "-o", at + c.name, "--module", module_option()});
        if (c.how.empty()) {
            EXPECT_EQ(run.exit_status, 0) << c.name << ": " << run.err;
            EXPECT_TRUE(is_a_chart(file_bytes(at + c.name))) << c.name;
            fs::remove(at + c.name);
            continue;
        }
        std::string form = c.name.substr(4);
        std::transform(form.begin(), form.end(), form.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
        EXPECT_EQ(run.exit_status, 64) << c.name;
        EXPECT_EQ(run.err, "stars-probe: chart writes SVG, not " + form + " (" + at + c.name +
                               "): " + c.how + "\n");
        EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"SAO"}) << c.name;
    }
}

// The numbers of a chart's attributes: none of them NaN or infinite.
bool every_number_finite(const std::string &svg) {
    static const std::regex attribute(R"re( (?:cx|cy|r|x|y)="([^"]*)")re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), attribute);
         it != std::sregex_iterator(); ++it) {
        std::string text = (*it)[1].str();
        if (text.find_first_not_of("-0123456789.") != std::string::npos) {
            return false;
        }
    }
    return true;
}

// The magnitudes of the legend's discs, in their order.
std::vector<double> legend_magnitudes(const std::string &svg) {
    std::string legend = svg.substr(svg.find(">magnitude</text>"));
    static const std::regex label(R"re(<circle [^>]*/><text [^>]*>([^<]+)</text>)re");
    std::vector<double> marks;
    for (auto it = std::sregex_iterator(legend.begin(), legend.end(), label);
         it != std::sregex_iterator(); ++it) {
        marks.push_back(exact_number((*it)[1].str()));
    }
    return marks;
}

// Every value a record's fields can give, as the module reads them: any
// magnitude (-2e9, 2e9, 1e99, NaN, infinities) and positions off the sky
// (1e300 seconds, NaN).  The chart draws in time and space in proportion
// to the stars (a magnitude range of 4e9 once took it billions of steps),
// with no NaN or infinity in its numbers and, under the sanitizers, no
// undefined behaviour: the stars of known magnitude with a place on the
// sky drawn, the others counted, the legend covering them all.
TEST_F(StarsProbe, ChartDrawsEveryValueARecordCanHold) {
    const char *magnitudes[] = {"-2e9", "2e9", "1e99", "9e99", "1e-9", "-1e9",
                                "nan",  "inf", "-inf", "99.9", "5.5"};
    const char *positions[][2] = {{"1e300", "00.00"},
                                  {"inf", "00.00"},
                                  {"nan", "nan"},
                                  {"00.000", "9e307"},
                                  {"-1e300", "-inf"}};
    // Each text over the whole field, blanks after it.
    auto set = [](catalogue_record &record, sao_writer::field f, std::string text) {
        text.resize(sao_writer::columns_of(f).width(), ' ');
        record.set(f, text);
    };
    std::vector<catalogue_record> records;
    for (const char *magnitude : magnitudes) {
        records.push_back(sao_writer::format_record(
            {static_cast<int>(records.size()) + 1, 5.0, "A0", 3 * hours, 10 * degrees}));
        set(records.back(), sao_writer::field::magnitude, magnitude);
    }
    for (const auto &position : positions) {
        records.push_back(sao_writer::format_record(
            {static_cast<int>(records.size()) + 1, 4.0, "K0", 3 * hours, 10 * degrees}));
        set(records.back(), sao_writer::field::ra_seconds, position[0]);
        set(records.back(), sao_writer::field::dec_seconds, position[1]);
    }
    write(records);
    const std::size_t placed = 7; // the finite magnitudes but 99.9
    struct case_ {
        std::vector<std::string> limit;
        std::size_t drawn;
        std::string said;
    } cases[] = {
        {{}, placed, "no magnitude limit"},
        {{"--limit", "inf"}, placed, "every one: --limit inf is no magnitude limit"},
        {{"--limit", "-inf"}, 0, "none: no magnitude is brighter than --limit -inf"},
        {{"--limit", "1e300"}, placed, "brighter than magnitude 1e+300 (--limit)"},
        {{"--limit", "0"}, 2, "brighter than magnitude 0 (--limit)"},
        // From -2e9 to 2e9 alone: the range that once took billions of steps.
        {{"--limit", "3e9"}, 5, "brighter than magnitude 3e+09 (--limit)"},
    };
    for (const case_ &c : cases) {
        std::vector<std::string> arguments{"chart", directory(), "-o",
                                           "-",     "--module",  module_option()};
        arguments.insert(arguments.end(), c.limit.begin(), c.limit.end());
        sao_process::program_result run = probe(arguments);
        std::string what = c.limit.empty() ? "no --limit" : c.limit[1];
        ASSERT_EQ(run.exit_status, 0) << what << ": " << run.err;
        EXPECT_EQ(run.err, "") << what;
        EXPECT_TRUE(every_number_finite(run.out)) << what;
        EXPECT_THAT(run.out, HasSubstr(": " + std::to_string(c.drawn) + " of " +
                                       std::to_string(placed) + " stars drawn, " + c.said +
                                       "; 5 more with no place on the sky (a position out of "
                                       "range) left out</text>"))
            << what;
        EXPECT_EQ(star_disc_radii(run.out).size(), c.drawn) << what;
        if (c.drawn == placed) {
            std::vector<double> marks = legend_magnitudes(run.out);
            ASSERT_FALSE(marks.empty()) << what;
            EXPECT_LE(marks.size(), 5u) << what;
            EXPECT_LE(marks.front(), -2e9) << what;
            EXPECT_GE(marks.back(), 9e99) << what;
            EXPECT_TRUE(std::is_sorted(marks.begin(), marks.end())) << what;
        }
    }
}

// --limit takes a magnitude: NaN is none, and a usage error.
TEST_F(StarsProbe, ChartTakesNoLimitThatIsNotAMagnitude) {
    for (const char *limit : {"nan", "NaN", "-nan"}) {
        sao_process::program_result run =
            probe({"chart", directory(), "--limit", limit, "-o", "sky.svg"});
        EXPECT_EQ(run.exit_status, 64) << limit;
        EXPECT_EQ(run.err, "stars-probe: --limit takes a magnitude (inf for all, -inf for none), "
                           "not " +
                               std::string(limit) + "\n");
    }
}

// The legend's magnitudes cover those drawn, from the brightest to the
// faintest: whole ones, in equal steps, at most five, the first at or
// above the brightest star and the last at or below the faintest.
TEST_F(StarsProbe, TheMagnitudeLegendCoversTheMagnitudesDrawn) {
    struct case_ {
        std::vector<double> magnitudes;
        std::vector<double> legend;
    } cases[] = {
        {{-1.46, 3.2, 8.99}, {-2, 1, 4, 7, 9}},
        {{0.03, 5.9}, {0, 2, 4, 6}},
        {{3.0}, {3}},
        {{2.5, 2.6}, {2, 3}},
        {{-0.5, 0.5}, {-1, 0, 1}},
    };
    for (const case_ &c : cases) {
        std::vector<catalogue_record> records;
        for (double magnitude : c.magnitudes) {
            records.push_back(sao_writer::format_record(
                {static_cast<int>(records.size()) + 1, magnitude, "F5", 6 * hours, 0}));
        }
        write(records);
        sao_process::program_result run =
            probe({"chart", directory(), "-o", "-", "--module", module_option()});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(legend_magnitudes(run.out), c.legend) << c.magnitudes.front();
    }
}

} // namespace
