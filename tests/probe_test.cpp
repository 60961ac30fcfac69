// stars-probe run as a user runs it: the built program as a process, on
// small fixture catalogues, its output, exit status and errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "catalogue_writer.hpp"
#include "host_checks.hpp"
#include "module_host.hpp"
#include "program_run.hpp"
#include "reference_reader.hpp"
#include "scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using sao_catalogue::catalogue_record;
using sao_catalogue::field;
using sao_catalogue::star_entry;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The program as this build's test programs are run: directly, or under
// the build's emulator (qemu-user for the ARM builds), which the emulated
// test program could not start an ARM program without.
sao_test::program_result probe(const std::vector<std::string> &arguments) {
    const std::string emulator = STARS_PROBE_EMULATOR;
    if (emulator.empty()) {
        return sao_test::run_program(STARS_PROBE_PATH, arguments);
    }
    std::vector<std::string> emulated{STARS_PROBE_PATH};
    emulated.insert(emulated.end(), arguments.begin(), arguments.end());
    return sao_test::run_program(emulator, emulated);
}

std::string module_option() {
    return sao_test::built_module_path();
}

std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

double exact_number(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
    return value;
}

// Positions in the catalogue's units: thousandths of a time second and
// hundredths of an arcsecond.
constexpr std::int64_t hours = 3'600'000;
constexpr std::int64_t degrees = 360'000;

class StarsProbe : public ::testing::Test {
protected:
    void write(const std::vector<catalogue_record> &records) {
        sao_catalogue::write_catalogue(scratch.catalogue(), records);
    }
    std::string directory() const { return scratch.path().string(); }

    sao_test::scratch_directory scratch;
};

TEST_F(StarsProbe, SummaryShowsTheCallTheRangesTheClassesAndTheBrightest) {
    write({sao_catalogue::format_record({1, 5.0, "A0", 6 * hours, 30 * degrees}),
           sao_catalogue::format_record({2, 2.5, "K5", 18 * hours, -45 * degrees}),
           sao_catalogue::format_record({3, 8.0, "   ", 12 * hours, 0}),
           sao_catalogue::format_record({4, 0, "", 0, 0, true})});
    sao_test::program_result run = probe({"summary", directory(), "--module", module_option()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(run.out,
                HasSubstr("result: 4\ncount: 4\nname: \"SAO\"\nepoch: 2451545 (J2000.0)\n"));
    EXPECT_THAT(run.out, HasSubstr("right ascension (degrees): 0 to 270\n"));
    EXPECT_THAT(run.out, HasSubstr("declination (degrees): -45 to 30\n"));
    EXPECT_THAT(run.out, HasSubstr("magnitude: 2.5 to 8\nunknown magnitude (99.9): 1\n"));
    EXPECT_THAT(run.out, HasSubstr("spectral classes: B 0 A 1 F 0 G 0 K 1 M 0 other 2\n"));
    std::string brightest = run.out.substr(run.out.find("brightest:"));
    EXPECT_LT(brightest.find("SAO      2"), brightest.find("SAO      1"));
    EXPECT_LT(brightest.find("SAO      1"), brightest.find("SAO      3"));
    EXPECT_EQ(brightest.find("SAO      4"), std::string::npos) << "an unknown magnitude is no star";
}

// An empty file is an empty catalogue, not a failure.
TEST_F(StarsProbe, AnEmptyCatalogueIsNotAFailure) {
    write({});
    sao_test::program_result run = probe({"summary", directory(), "--module", module_option()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("result: 0\ncount: 0\n"));
    EXPECT_THAT(run.out, HasSubstr("magnitude: none\n"));
}

// Every number of the dump reads back to the module's double, bit for bit.
TEST_F(StarsProbe, DumpWritesEveryNumberSoThatItReadsBackExactly) {
    std::vector<catalogue_record> records = sao_catalogue::synthetic_records(400, 8);
    records[3].set(field::ra_seconds, "1.5e01").set(field::magnitude, "-0.0");
    records[4].set(field::dec_degrees, "  ").set(field::magnitude, "    ");
    write(records);
    std::vector<orvane_star> expected = *sao_test::reference_read(scratch.catalogue());

    sao_test::program_result csv = probe({"dump", directory(), "--module", module_option()});
    ASSERT_EQ(csv.exit_status, 0) << csv.err;
    std::istringstream lines(csv.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "sao,ra,dec,magnitude,class,subclass");
    std::size_t row = 0;
    static constexpr const char *letters[] = {"B", "A", "F", "G", "K", "M", "other"};
    for (; std::getline(lines, line); ++row) {
        ASSERT_LT(row, expected.size());
        std::vector<std::string> cells;
        std::stringstream cut(line);
        for (std::string cell; std::getline(cut, cell, ',');) {
            cells.push_back(cell);
        }
        ASSERT_EQ(cells.size(), 6u) << line;
        const orvane_star &e = expected[row];
        EXPECT_EQ(cells[0], std::to_string(e.catalogue_number));
        EXPECT_EQ(bits(exact_number(cells[1])), bits(e.ra)) << line;
        EXPECT_EQ(bits(exact_number(cells[2])), bits(e.dec)) << line;
        EXPECT_EQ(bits(exact_number(cells[3])), bits(e.magnitude)) << line;
        EXPECT_EQ(cells[4], letters[e.spectral_class]);
        EXPECT_EQ(cells[5], std::to_string(e.spectral_subclass));
    }
    EXPECT_EQ(row, expected.size());

    sao_test::program_result json = probe({"dump", directory(), "--format", "json", "--sao", "4",
                                           "--sao", "5", "--module", module_option()});
    ASSERT_EQ(json.exit_status, 0) << json.err;
    std::regex object(R"re(\{"sao":(\d+),"ra":([^,]+),"dec":([^,]+),"magnitude":([^,]+),)re"
                      R"re("class":"(\w+)","subclass":(-?\d+)\}\n)re");
    std::vector<std::string> numbers;
    for (auto it = std::sregex_iterator(json.out.begin(), json.out.end(), object);
         it != std::sregex_iterator(); ++it) {
        const orvane_star &e = expected[std::stoul((*it)[1]) - 1];
        EXPECT_EQ(bits(exact_number((*it)[2].str())), bits(e.ra));
        EXPECT_EQ(bits(exact_number((*it)[3].str())), bits(e.dec));
        EXPECT_EQ(bits(exact_number((*it)[4].str())), bits(e.magnitude));
        numbers.push_back((*it)[1]);
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"4", "5"})) << json.out;
}

// A fixture for each kind of finding: the record, the columns, the kind.
TEST_F(StarsProbe, CheckNamesEachKindOfFindingWithItsRecordAndColumns) {
    struct case_ {
        const char *what;
        void (*damage)(std::vector<catalogue_record> &, std::string &);
        const char *heading;
        const char *line;
        int exit_status = 1; // 0 for the catalogue's own marks, listed as notes
    } cases[] = {
        {"bytes after the last record", [](auto &, std::string &bytes) { bytes += "12345"; },
         "bytes after the last whole record: 1\n", "5 bytes after record 6"},
        {"line feed inside", [](auto &r, std::string &) { r[2].put(100, "\n"); },
         "records with a line feed inside: 1\n", "record 3: line feed in column 100"},
        {"NUL inside", [](auto &r, std::string &) { r[1].put(82, std::string(1, '\0')); },
         "NUL bytes inside records: 1\n", "record 2: NUL byte in column 82"},
        {"deleted", [](auto &r, std::string &) { r[4].put(7, "D"); },
         "records flagged deleted: 1 (note)\n", "record 5: flagged deleted (column 7)", 0},
        {"no number", [](auto &r, std::string &) { r[0].set(field::ra_minutes, "xx"); },
         "fields without a number: 1\n", "record 1: right ascension minutes (columns 153-154)"},
        {"hours", [](auto &r, std::string &) { r[3].set(field::ra_hours, "24"); },
         "values out of range: 1\n", "record 4: right ascension hours 24 (columns 151-152)"},
        {"seconds", [](auto &r, std::string &) { r[3].set(field::dec_seconds, "60.00"); },
         "values out of range: 1\n", "record 4: declination seconds 60 (columns 173-177)"},
        {"degrees", [](auto &r, std::string &) { r[3].set(field::dec_degrees, "91"); },
         "values out of range: 1\n", "record 4: declination degrees 91 (columns 169-170)"},
        {"magnitude", [](auto &r, std::string &) { r[5].set(field::magnitude, "20.5"); },
         "values out of range: 1\n", "record 6: magnitude 20.5 (columns 81-84)"},
        {"unknown magnitude", [](auto &r, std::string &) { r[5].set(field::magnitude, "99.9"); },
         "unknown magnitudes (99.9): 1 (note)\n",
         "record 6: magnitude 99.9 (columns 81-84): unknown", 0},
        {"out of order",
         [](auto &r, std::string &) { r[2].set(field::catalogue_number, "     9"); },
         "catalogue numbers out of order: 1\n",
         "record 3: catalogue number 9 (columns 1-6), expected 3"},
    };
    for (const case_ &c : cases) {
        std::vector<catalogue_record> records = sao_catalogue::synthetic_records(6, 1);
        std::string extra;
        c.damage(records, extra);
        sao_catalogue::write_file(scratch.catalogue(),
                                  sao_catalogue::catalogue_bytes(records) + extra);
        sao_test::program_result run = probe({"check", directory()});
        EXPECT_EQ(run.exit_status, c.exit_status) << c.what << "\n" << run.out;
        EXPECT_THAT(run.out, HasSubstr(c.heading)) << c.what;
        EXPECT_THAT(run.out, HasSubstr(c.line)) << c.what << "\n" << run.out;
    }
}

TEST_F(StarsProbe, CheckFindsNothingInACleanFile) {
    write(sao_catalogue::synthetic_records(50, 2));
    sao_test::program_result run = probe({"check", directory()});
    EXPECT_EQ(run.exit_status, 0) << run.out;
    EXPECT_THAT(run.out,
                HasSubstr("records: 50 of 205 bytes, 0 bytes after the last whole record\n"));
    EXPECT_THAT(run.out, HasSubstr("no findings: the file is clean\n"));
}

// Lines that end in CR LF are said once, with the cure, not record by record.
TEST_F(StarsProbe, CheckTellsOnceThatLinesEndInCarriageReturns) {
    std::string bytes;
    for (const catalogue_record &r : sao_catalogue::synthetic_records(30, 3)) {
        bytes += r.bytes().substr(0, 204) + "\r\n";
    }
    sao_catalogue::write_file(scratch.catalogue(), bytes);
    sao_test::program_result run = probe({"check", directory()});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(run.out, HasSubstr("lines ending in carriage return and line feed: 1\n"
                                   "  record 1: the lines end in carriage return and line feed"));
    EXPECT_THAT(run.out, HasSubstr("tr -d '\\r'"));
    EXPECT_EQ(run.out.find("record 2"), std::string::npos) << run.out;
}

TEST_F(StarsProbe, CheckCapsEachKindAndCountsTheRest) {
    std::vector<catalogue_record> records = sao_catalogue::synthetic_records(12, 4);
    for (catalogue_record &r : records) {
        r.set(field::magnitude, "    ");
    }
    write(records);
    sao_test::program_result run = probe({"check", directory(), "--max", "3"});
    EXPECT_THAT(run.out, HasSubstr("fields without a number: 12\n  record 1: magnitude"));
    EXPECT_THAT(run.out, HasSubstr("  record 3: magnitude (columns 81-84)\n  ... and 9 more\n"));
}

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
        records.push_back(sao_catalogue::format_record(p.star));
    }
    write(records);
    fs::path svg = scratch.path() / "sky.svg";
    sao_test::program_result run =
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

    probe({"chart", directory(), "-o", svg.string(), "--limit", "5", "--module", module_option()});
    std::ifstream limited(svg);
    std::string brighter((std::istreambuf_iterator<char>(limited)),
                         std::istreambuf_iterator<char>());
    std::string limited_stars = brighter.substr(brighter.find("<g id=\"stars\">"));
    limited_stars = limited_stars.substr(0, limited_stars.find("<g id=\"legend\""));
    EXPECT_EQ(std::distance(std::sregex_iterator(limited_stars.begin(), limited_stars.end(), disc),
                            std::sregex_iterator()),
              2);
}

TEST_F(StarsProbe, SampleWritesTheSameSyntheticCatalogueForTheSameSeed) {
    auto sampled = [&](const std::string &seed) {
        EXPECT_EQ(
            probe({"sample", directory(), "--count", "300", "--seed", seed, "--force"}).exit_status,
            0);
        std::ifstream in(scratch.catalogue(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::string first = sampled("7");
    EXPECT_EQ(first.size(), 300u * 205);
    EXPECT_EQ(sampled("7"), first);
    EXPECT_NE(sampled("8"), first);
    sao_test::program_result summary = probe({"summary", directory(), "--module", module_option()});
    EXPECT_THAT(summary.out, HasSubstr("result: 300\n"));
}

TEST_F(StarsProbe, ErrorsAreOneClearLine) {
    write(sao_catalogue::synthetic_records(3, 5));
    fs::create_directory(scratch.path() / "empty");
    fs::create_directory(scratch.path() / "fifo");
    ASSERT_EQ(mkfifo((scratch.path() / "fifo" / "SAO").c_str(), 0600), 0);
    fs::create_directory(scratch.path() / "device");
    fs::create_symlink("/dev/zero", scratch.path() / "device" / "SAO");
    struct case_ {
        std::vector<std::string> arguments;
        const char *message;
    } cases[] = {
        {{"summary", directory(), "--module", (scratch.path() / "none.so").string()},
         "cannot load the module"},
        {{"summary", directory(), "--module", NO_ENTRY_POINT_MODULE},
         "has no entry point orvane_stars_table_read"},
        {{"summary", (scratch.path() / "missing").string(), "--module", module_option()},
         "no such directory"},
        {{"dump", (scratch.path() / "empty").string(), "--module", module_option()},
         "the catalogue could not be read"},
        {{"check", (scratch.path() / "empty").string()}, "cannot read"},
        {{"check", (scratch.path() / "fifo").string()}, "not a regular file"},
        {{"check", (scratch.path() / "device").string()}, "not a regular file"},
        {{"check", directory(), "--module", module_option()}, "unknown option --module for check"},
        {{"sample", directory()}, "exists (it may be the real catalogue); --force replaces it"},
        {{"chart", directory(), "--module", module_option()}, "chart needs -o FILE.svg"},
        {{"frobnicate", directory()}, "unknown command frobnicate"},
        {{"dump", directory(), "--format", "xml"}, "--format takes csv or json"},
    };
    for (const case_ &c : cases) {
        sao_test::program_result run = probe(c.arguments);
        EXPECT_EQ(run.exit_status, 2) << c.message;
        EXPECT_THAT(run.err, StartsWith("stars-probe: ")) << c.message;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST_F(StarsProbe, HelpForTheProgramAndEveryCommand) {
    for (const char *command : {"summary", "dump", "check", "chart", "sample"}) {
        sao_test::program_result run = probe({command, "--help"});
        EXPECT_EQ(run.exit_status, 0) << command;
        EXPECT_THAT(run.out, StartsWith(std::string("usage: stars-probe ") + command));
    }
    sao_test::program_result run = probe({"--help"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_THAT(run.out, HasSubstr("SYNTHETIC"));
}

// The program's help lists the commands that it runs: each one listed has a
// help of its own, under both spellings of the option.  Run bare, the
// program gives the same text as its usage, on standard error.
TEST_F(StarsProbe, TheProgramHelpListsTheCommandsItRuns) {
    sao_test::program_result help = probe({"--help"});
    ASSERT_EQ(help.exit_status, 0);
    sao_test::program_result bare = probe({});
    EXPECT_EQ(bare.exit_status, 2);
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err, help.out);

    std::istringstream lines(help.out.substr(help.out.find("commands:\n") + 10));
    std::vector<std::string> listed;
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        listed.push_back(name);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"summary", "dump", "check", "chart", "sample"}));
    for (const std::string &command : listed) {
        sao_test::program_result long_help = probe({command, "--help"});
        sao_test::program_result short_help = probe({command, "-h"});
        EXPECT_EQ(long_help.exit_status, 0) << command;
        EXPECT_THAT(long_help.out, StartsWith("usage: stars-probe " + command + " DIR")) << command;
        EXPECT_EQ(short_help.exit_status, 0) << command;
        EXPECT_EQ(short_help.out, long_help.out) << command;
    }
}

// A word that is not a command runs none, whatever follows it: given what
// sample takes, no catalogue is written.
TEST_F(StarsProbe, AnUnknownCommandRunsNone) {
    for (const char *name :
         {"frobnicate", "Summary", "summar", "samples", "help", "-x", "--force", ""}) {
        sao_test::program_result run =
            probe({name, directory(), "--count", "3", "--seed", "1", "--force"});
        EXPECT_EQ(run.exit_status, 2) << name;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_EQ(run.err, "stars-probe: unknown command " + std::string(name) +
                               " (stars-probe --help lists them)\n");
        EXPECT_FALSE(fs::exists(scratch.catalogue())) << name;
    }
}

// Each option is taken by the commands whose help names it and refused by
// every other command.  The help after it ends each run before any work.
TEST_F(StarsProbe, EachCommandTakesItsOwnOptionsAndNoOthers) {
    struct case_ {
        std::vector<std::string> option; // the option and its value
        std::vector<std::string> taken_by;
    } cases[] = {
        {{"--module", "stars_SAO.so"}, {"summary", "dump", "chart"}},
        {{"--format", "json"}, {"dump"}},
        {{"--sao", "3"}, {"dump"}},
        {{"--max", "3"}, {"check"}},
        {{"-o", "sky.svg"}, {"chart"}},
        {{"--limit", "6"}, {"chart"}},
        {{"--count", "3"}, {"sample"}},
        {{"--seed", "2"}, {"sample"}},
        {{"--force"}, {"sample"}},
    };
    for (const std::string command : {"summary", "dump", "check", "chart", "sample"}) {
        for (const case_ &c : cases) {
            std::vector<std::string> arguments{command, directory()};
            arguments.insert(arguments.end(), c.option.begin(), c.option.end());
            arguments.push_back("--help");
            sao_test::program_result run = probe(arguments);
            const std::string &option = c.option[0];
            if (std::find(c.taken_by.begin(), c.taken_by.end(), command) != c.taken_by.end()) {
                EXPECT_EQ(run.exit_status, 0) << command << ' ' << option << ": " << run.err;
                EXPECT_THAT(run.out, StartsWith("usage: stars-probe " + command + " "));
            } else {
                EXPECT_EQ(run.exit_status, 2) << command << ' ' << option;
                EXPECT_THAT(run.err, HasSubstr("unknown option " + option + " for " + command))
                    << run.err;
            }
        }
    }
}

} // namespace
