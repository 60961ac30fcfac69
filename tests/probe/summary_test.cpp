// SPDX-License-Identifier: MIT
// stars-probe summary: the call's result and header, the table's ranges,
// classes and brightest stars, and what the bytes after the last whole record
// may be.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "catalogue_writer.hpp"
#include "probe_fixture.hpp"

namespace {

using probe_test::degrees;
using probe_test::hours;
using probe_test::module_option;
using probe_test::probe;
using probe_test::StarsProbe;
using sao_writer::catalogue_record;
using sao_writer::field;
using ::testing::HasSubstr;

// The deleted record's star, of blank fields (at 0 h, 0 degrees, magnitude
// 99.9, class other), is counted apart and left out of the ranges and the
// classes; the star of unknown magnitude is counted as one.
TEST_F(StarsProbe, SummaryShowsTheCallTheRangesTheClassesAndTheBrightest) {
    write({sao_writer::format_record({1, 5.0, "A0", 6 * hours, 30 * degrees}),
           sao_writer::format_record({2, 2.5, "K5", 18 * hours, -45 * degrees}),
           sao_writer::format_record({3, 8.0, "   ", 12 * hours, 0}),
           sao_writer::format_record({4, 0, "", 0, 0, true}),
           sao_writer::format_record({5, 99.9, "K0", 9 * hours, 10 * degrees})});
    sao_process::program_result run = probe({"summary", directory(), "--module", module_option()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(run.out, HasSubstr("result: 5\ncount: 5\nname: \"SAO\"\nepoch: 2451545 (J2000.0)\n"
                                   "records flagged deleted: 1 (left out below)\n"));
    EXPECT_THAT(run.out, HasSubstr("right ascension (degrees): 90.000000 to 270.000000\n"));
    EXPECT_THAT(run.out, HasSubstr("declination (degrees): -45.000000 to 30.000000\n"));
    EXPECT_THAT(run.out, HasSubstr("magnitude: 2.5 to 8\nunknown magnitude (99.9): 1\n"));
    EXPECT_THAT(run.out, HasSubstr("spectral classes: B 0 A 1 F 0 G 0 K 2 M 0 other 1\n"));
    EXPECT_EQ(run.out.find("bytes after the last whole record"), std::string::npos) << run.out;
    std::string brightest = run.out.substr(run.out.find("brightest:"));
    EXPECT_LT(brightest.find("SAO      2"), brightest.find("SAO      1"));
    EXPECT_LT(brightest.find("SAO      1"), brightest.find("SAO      3"));
    EXPECT_EQ(brightest.find("SAO      4"), std::string::npos) << "a deleted record is no star";
    EXPECT_EQ(brightest.find("SAO      5"), std::string::npos) << "an unknown magnitude is none";
}

// What summary cannot see in the table it sees in the file: the bytes
// after the last whole record, which may be a star the module did not
// read, or blank lines, which are none.
TEST_F(StarsProbe, SummarySaysWhatTheBytesAfterTheLastRecordMayBe) {
    std::string catalogue = sao_writer::catalogue_bytes(sao_writer::synthetic_records(8, 3));
    const std::string missing =
        "a star may be missing (stars-probe check " + directory() + " tells more)\n";
    const std::string none = "blank lines or an end-of-file mark, no star\n";
    struct case_ {
        const char *what;
        std::string bytes;
        const char *count;
        const char *after;
        const std::string &what_they_are;
    } cases[] = {
        {"the last line feed lost", catalogue.substr(0, catalogue.size() - 1), "count: 7\n",
         "bytes after the last whole record: 204, not read: ", missing},
        {"part of a record", catalogue + catalogue.substr(0, 100), "count: 8\n",
         "bytes after the last whole record: 100, not read: ", missing},
        {"blank lines", catalogue + "\n\n", "count: 8\n",
         "bytes after the last whole record: 2, not read: ", none},
        {"a Ctrl-Z", catalogue + "\x1a", "count: 8\n",
         "bytes after the last whole record: 1, not read: ", none},
    };
    for (const case_ &c : cases) {
        sao_writer::write_file(scratch.catalogue(), c.bytes);
        sao_process::program_result run =
            probe({"summary", directory(), "--module", module_option()});
        EXPECT_EQ(run.exit_status, 0) << c.what << "\n" << run.err;
        EXPECT_THAT(run.out, HasSubstr(c.count)) << c.what;
        EXPECT_THAT(run.out, HasSubstr(c.after + c.what_they_are)) << c.what << "\n" << run.out;
    }
}

// summary and check count the catalogue's marks alike: the deleted records
// apart, the unknown magnitudes, the stars of a class the code table does
// not name; on a sample that has them all.
TEST_F(StarsProbe, SummaryAndCheckCountTheSameThings) {
    std::vector<catalogue_record> records = sao_writer::synthetic_records(3000, 21);
    for (std::size_t k : {10u, 500u, 2999u}) {
        records[k] =
            sao_writer::format_record({static_cast<std::int32_t>(k + 1), 0, "", 0, 0, true});
    }
    for (std::size_t k : {11u, 700u}) {
        records[k].set(field::magnitude, "99.9");
    }
    write(records);
    sao_process::program_result summary =
        probe({"summary", directory(), "--module", module_option()});
    sao_process::program_result check = probe({"check", "--partial", directory()});
    ASSERT_EQ(summary.exit_status, 0) << summary.err;
    ASSERT_EQ(check.exit_status, 0) << check.out;
    // The number that `pattern` takes in `text`, 0 if none.
    auto number = [](const std::string &text, const char *pattern) {
        std::smatch found;
        EXPECT_TRUE(std::regex_search(text, found, std::regex(pattern))) << pattern << "\n" << text;
        return found.empty() ? 0ul : std::stoul(found[1].str());
    };
    std::size_t deleted = number(summary.out, R"(\nrecords flagged deleted: (\d+) )");
    EXPECT_EQ(number(check.out, R"(\nrecords flagged deleted: (\d+) \(note\))"), deleted);
    EXPECT_GE(deleted, 3u);
    std::size_t unknown = number(summary.out, R"(\nunknown magnitude \(99\.9\): (\d+)\n)");
    EXPECT_EQ(number(check.out, R"(\nunknown magnitudes \(99\.9\): (\d+) \(note\))"), unknown);
    EXPECT_GE(unknown, 2u);
    std::size_t other = number(summary.out, R"(\nspectral classes: B \d+ .* other (\d+)\n)");
    EXPECT_EQ(number(check.out, R"(\(class other\): (\d+) \(note\))"), other);
    EXPECT_GT(other, 30u);
}

// An empty file is an empty catalogue, not a failure.
TEST_F(StarsProbe, AnEmptyCatalogueIsNotAFailure) {
    write({});
    sao_process::program_result run = probe({"summary", directory(), "--module", module_option()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("result: 0\ncount: 0\n"));
    EXPECT_THAT(run.out, HasSubstr("magnitude: none\n"));
}

} // namespace
