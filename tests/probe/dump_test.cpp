// SPDX-License-Identifier: MIT
// stars-probe dump: every star's numbers as CSV or JSON that read back to
// the module's doubles, and the stars asked for with --sao.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue_writer.hpp"
#include "orvane_stars_table.h"
#include "probe_fixture.hpp"
#include "reference_reader.hpp"

namespace {

using probe_test::exact_number;
using probe_test::module_option;
using probe_test::probe;
using probe_test::StarsProbe;
using sao_writer::catalogue_record;
using sao_writer::field;

// Compares doubles by their bit pattern. A plain == takes 0.0 and -0.0 as equal and a NaN as
// unequal to itself, so it would miss a dump that loses the sign of a zero.
std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// Every number of the dump reads back to the module's double, bit for bit.
TEST_F(StarsProbe, DumpWritesEveryNumberSoThatItReadsBackExactly) {
    std::vector<catalogue_record> records = sao_writer::synthetic_records(400, 8);
    // Inputs where an exact read-back is easiest to lose: a number in exponent form, a negative
    // zero and, in the next record, blank fields. Index 3 is star number 4, since the number is
    // the index plus one.
    records[3].set(field::ra_seconds, "1.5e01").set(field::magnitude, "-0.0");
    records[4].set(field::dec_degrees, "  ").set(field::magnitude, "    ");
    records[6] = sao_writer::format_record({7, 0, "", 0, 0, true}); // flagged deleted
    write(records);
    // Read from the file just written, so write() has to come first. The expected doubles come
    // from the reference reader, not from the output under test.
    std::vector<orvane_star> expected = *sao_reference::reference_read(scratch.catalogue());

    sao_process::program_result csv = probe({"dump", directory(), "--module", module_option()});
    ASSERT_EQ(csv.exit_status, 0) << csv.err;
    std::istringstream lines(csv.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "sao,ra,dec,magnitude,class,subclass,deleted");
    std::size_t row = 0;
    // Indexed by spectral_class, so the order must follow that field's numbering, from 0 for B to
    // 6 for other.
    static constexpr const char *letters[] = {"B", "A", "F", "G", "K", "M", "other"};
    for (; std::getline(lines, line); ++row) {
        // Stops at a surplus row before it indexes past the end of expected. Missing rows are
        // caught by the count after the loop.
        ASSERT_LT(row, expected.size());
        std::vector<std::string> cells;
        std::stringstream cut(line);
        // std::getline yields no cell after a trailing comma, so a row whose last column is empty
        // gives 6 cells and fails the count below.
        for (std::string cell; std::getline(cut, cell, ',');) {
            cells.push_back(cell);
        }
        ASSERT_EQ(cells.size(), 7u) << line;
        const orvane_star &e = expected[row];
        EXPECT_EQ(cells[0], std::to_string(e.catalogue_number));
        EXPECT_EQ(bits(exact_number(cells[1])), bits(e.ra)) << line;
        EXPECT_EQ(bits(exact_number(cells[2])), bits(e.dec)) << line;
        EXPECT_EQ(bits(exact_number(cells[3])), bits(e.magnitude)) << line;
        EXPECT_EQ(cells[4], letters[e.spectral_class]);
        EXPECT_EQ(cells[5], std::to_string(e.spectral_subclass));
        // The star of a record flagged deleted is marked: its fields are
        // blank, not a star at right ascension 0 and declination 0.
        EXPECT_EQ(cells[6], row == 6 ? "1" : "0") << line;
    }
    EXPECT_EQ(row, expected.size());

    // Numbers 4, 5 and 7 are the records altered above, at indexes 3, 4 and 6.
    sao_process::program_result json =
        probe({"dump", directory(), "--format", "json", "--sao", "4", "--sao", "5", "--sao", "7",
               "--module", module_option()});
    ASSERT_EQ(json.exit_status, 0) << json.err;
    // The two raw strings join into one pattern that ends with the object's line feed. The
    // iterator skips text that does not match, so a malformed object shows up only as a number
    // missing from the final comparison.
    std::regex object(R"re(\{"sao":(\d+),"ra":([^,]+),"dec":([^,]+),"magnitude":([^,]+),)re"
                      R"re("class":"(\w+)","subclass":(-?\d+),"deleted":(true|false)\}\n)re");
    std::vector<std::string> numbers;
    for (auto it = std::sregex_iterator(json.out.begin(), json.out.end(), object);
         it != std::sregex_iterator(); ++it) {
        const orvane_star &e = expected[std::stoul((*it)[1]) - 1];
        EXPECT_EQ(bits(exact_number((*it)[2].str())), bits(e.ra));
        EXPECT_EQ(bits(exact_number((*it)[3].str())), bits(e.dec));
        EXPECT_EQ(bits(exact_number((*it)[4].str())), bits(e.magnitude));
        EXPECT_EQ((*it)[7].str(), (*it)[1] == "7" ? "true" : "false");
        numbers.push_back((*it)[1]);
    }
    // Comparing the whole list also catches a star that is repeated, out of order or not asked
    // for.
    EXPECT_EQ(numbers, (std::vector<std::string>{"4", "5", "7"})) << json.out;
}

// A star asked for with --sao that the table does not hold is named on
// standard error, after the stars that it does hold, and the status is 1.
TEST_F(StarsProbe, DumpNamesTheStarsAskedForThatAreNotThere) {
    write(sao_writer::synthetic_records(30, 4));
    struct case_ {
        std::vector<std::string> numbers;
        std::vector<std::string> written; // the rows' catalogue numbers
        // Several missing numbers are joined with a comma and a space in the order asked: of 0,
        // 999999 and 12 in a table of 30 stars, only 12 is written and "0, 999999" is named.
        const char *missing;              // "" when every one is there
    } cases[] = {
        {{"7", "30"}, {"7", "30"}, ""},
        {{"7", "31"}, {"7"}, "31"},
        {{"0", "999999", "12"}, {"12"}, "0, 999999"},
        {{"-5"}, {}, "-5"},
    };
    for (const char *format : {"csv", "json"}) {
        for (const case_ &c : cases) {
            std::vector<std::string> arguments{"dump", directory(), "--format",
                                               format, "--module",  module_option()};
            for (const std::string &number : c.numbers) {
                // Each number gets its own --sao, so "-5" must be taken as the option's value and
                // reported as missing.
                arguments.insert(arguments.end(), {"--sao", number});
            }
            sao_process::program_result run = probe(arguments);
            std::string what = std::string(format) + " " + c.missing;
            std::vector<std::string> written;
            // The CSV header begins with a letter, so it never matches as a row. A match stops at
            // the first comma and leaves the row's line feed to start the next match.
            std::regex row(std::string(format) == "csv" ? "(?:^|\n)(\\d+)," : "\\{\"sao\":(\\d+),");
            for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), row);
                 it != std::sregex_iterator(); ++it) {
                written.push_back((*it)[1]);
            }
            EXPECT_EQ(written, c.written) << what;
            if (std::string(c.missing).empty()) {
                EXPECT_EQ(run.exit_status, 0) << what;
                EXPECT_EQ(run.err, "") << what;
            } else {
                EXPECT_EQ(run.exit_status, 1) << what;
                // The whole of standard error is compared, so one line must name all the missing
                // numbers and nothing may follow it.
                EXPECT_EQ(run.err, "stars-probe: no star with catalogue number " +
                                       std::string(c.missing) + " in " +
                                       scratch.catalogue().string() + "\n")
                    << what;
            }
        }
    }
}

} // namespace
