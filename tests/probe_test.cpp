// SPDX-License-Identifier: MIT
// stars-probe run as a user runs it: the built program as a process, on
// small fixture catalogues, its output, exit status and errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>
#if !defined(_WIN32)
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <zlib.h>

#include "catalogue_writer.hpp"
#include "download_forms.hpp"
#include "foreign_files.hpp"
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

// Starts the program at STARS_PROBE_PATH as a process of its own and hands back its exit status
// and the text of its two output streams. Leave `settings` out for an ordinary run; a test passes
// it to feed standard input, to limit the size of written files or to make the output fail.
sao_test::program_result probe(const std::vector<std::string> &arguments,
                               const sao_test::run_settings &settings = {}) {
    return sao_test::run_program(STARS_PROBE_PATH, arguments, settings);
}

// The tests name the module outright with this path, so that a result does not depend on where the
// program looks by itself. TheDefaultModuleIsDescribedOneWayAndTheDescriptionHolds leaves the
// option out on purpose, since that search is what it tests.
std::string module_option() {
    return sao_test::built_module_path();
}

std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// Reads a number with from_chars, which takes a point as the decimal mark in any locale, and
// demands that the whole text is used: "1.5x" stops at the x and fails the expectation. The
// expectation does not end the test, so the caller goes on with whatever value was read, or 0 if
// there was none.
double exact_number(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
    return value;
}

// `content` as gzip data made by zlib, as a data centre's sao.dat.gz is.
std::string zlib_gzip(const std::string &content) {
    // The braces set every member to zero, which also leaves the allocator pointers null; zlib
    // then uses its own allocation functions. deflateInit2 reads these members, so they must be
    // set before it is called.
    z_stream stream{};
    // The fourth number is the window size, 15 bits, plus 16, which asks zlib for a gzip header
    // and trailer in place of its own zlib wrapping. Without the 16 the result would not start
    // with the gzip signature and would not stand for a .gz download.
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the largest size that the compressed data can take with the settings made
    // above, so it has to come after deflateInit2. With a buffer that large, the single deflate
    // call with Z_FINISH below can finish the stream and return Z_STREAM_END; a smaller buffer
    // would need a loop.
    std::string gz(deflateBound(&stream, static_cast<uLong>(content.size())) + 64, '\0');
    // The cast drops const because zlib's input pointer may be declared without it; deflate reads
    // from the input and does not write to it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef *>(gz.data());
    stream.avail_out = static_cast<uInt>(gz.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // total_out is the number of bytes really produced. The buffer was filled with NUL bytes up to
    // the bound, and whatever is left of them must go, or they would follow the gzip member as
    // stray data. It is read before deflateEnd, which releases the stream's state.
    gz.resize(stream.total_out);
    deflateEnd(&stream);
    return gz;
}

// Opens the file in binary mode, so that on Windows no CR LF is turned into a line feed and sizes
// and contents compare byte for byte. A file that cannot be opened gives an empty string, so a
// comparison with the expected content then fails instead of throwing.
std::string file_bytes(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The names in `directory`, sorted; none if it does not exist.
std::vector<std::string> names_in(const fs::path &directory) {
    std::vector<std::string> names;
    // With an error code given, the iterator for a directory that cannot be opened is simply the
    // end iterator, so the loop runs zero times. The tests rely on this to ask for the names in a
    // target directory that may not have been made.
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(directory, error)) {
        names.push_back(entry.path().filename().string());
    }
    // The file system returns the names in an order of its own. Sorting them lets a test compare
    // the list with a fixed one, so an expected list must be in the same byte order, in which '.'
    // comes before capitals and capitals before small letters.
    std::sort(names.begin(), names.end());
    return names;
}

// What a target directory must list after a run that worked, or one that failed over an existing
// catalogue: the catalogue and nothing beside it. Comparing the whole list, not just looking for
// SAO, is what shows a partial file left behind.
const std::vector<std::string> only_sao{"SAO"};

// Positions in the catalogue's units: thousandths of a time second and
// hundredths of an arcsecond.
constexpr std::int64_t hours = 3'600'000;
// A degree is 3600 arcseconds of 100 units each, so 360'000; an hour above is 3600 time seconds of
// 1000 units each, so 3'600'000. The two scales differ, and a right ascension must be built from
// hours and a declination from degrees: -45 * degrees is -16'200'000.
constexpr std::int64_t degrees = 360'000;

// The ground for the tests of the program: a scratch directory whose SAO file a test fills, and
// whose path it then gives to the program. GoogleTest makes a new fixture object for each test, so
// nothing that one test writes is there for the next, and a test that needs a catalogue must write
// it first.
class StarsProbe : public ::testing::Test {
protected:
    // Puts the records into the file that the program will look for in directory(). An empty list
    // is allowed and stands for the catalogue without stars; tests that need damaged or foreign
    // bytes bypass this and write the file's bytes themselves.
    void write(const std::vector<catalogue_record> &records) {
        sao_catalogue::write_catalogue(scratch.catalogue(), records);
    }
    std::string directory() const { return scratch.path().string(); }

    sao_test::scratch_directory scratch;
};

// The deleted record's star, of blank fields (at 0 h, 0 degrees, magnitude
// 99.9, class other), is counted apart and left out of the ranges and the
// classes; the star of unknown magnitude is counted as one.
TEST_F(StarsProbe, SummaryShowsTheCallTheRangesTheClassesAndTheBrightest) {
    // The values are chosen so that each mistake shows. Star 4 is deleted and would pull the
    // lowest right ascension down to 0 if it were counted; star 5 has the unknown magnitude 99.9
    // but a sound class and place, so it must count among the classes and not in the magnitude
    // range.
    write({sao_catalogue::format_record({1, 5.0, "A0", 6 * hours, 30 * degrees}),
           sao_catalogue::format_record({2, 2.5, "K5", 18 * hours, -45 * degrees}),
           sao_catalogue::format_record({3, 8.0, "   ", 12 * hours, 0}),
           sao_catalogue::format_record({4, 0, "", 0, 0, true}),
           sao_catalogue::format_record({5, 99.9, "K0", 9 * hours, 10 * degrees})});
    sao_test::program_result run = probe({"summary", directory(), "--module", module_option()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // This block is matched as one string, so the order of the lines and the absence of anything
    // between them are tested too. The count stays 5, since it is the module's table with the
    // deleted record in it; the leaving out starts below this line.
    EXPECT_THAT(run.out, HasSubstr("result: 5\ncount: 5\nname: \"SAO\"\nepoch: 2451545 (J2000.0)\n"
                                   "records flagged deleted: 1 (left out below)\n"));
    // An hour is 15 degrees: star 1 at 6 h gives 90 and star 2 at 18 h gives 270. Stars 3 and 5,
    // at 180 and 135, lie between and do not move the ends.
    EXPECT_THAT(run.out, HasSubstr("right ascension (degrees): 90 to 270\n"));
    EXPECT_THAT(run.out, HasSubstr("declination (degrees): -45 to 30\n"));
    EXPECT_THAT(run.out, HasSubstr("magnitude: 2.5 to 8\nunknown magnitude (99.9): 1\n"));
    // K 2 is star 2 and star 5, the one of unknown magnitude; A 1 is star 1; other 1 is star 3
    // with its blank type. The deleted record has a blank type as well, so counting it would make
    // other 2.
    EXPECT_THAT(run.out, HasSubstr("spectral classes: B 0 A 1 F 0 G 0 K 2 M 0 other 1\n"));
    EXPECT_EQ(run.out.find("bytes after the last whole record"), std::string::npos) << run.out;
    // Cuts the output down to the list of the brightest, since the same numbers might stand
    // elsewhere. The positions of the stars in this text then give their order: 2 (magnitude 2.5),
    // 1 (5.0), 3 (8.0), the smallest magnitude first.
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
    // Eight records of 205 bytes make 1640 bytes. With the last line feed gone there are 1639,
    // which is seven whole records and 204 bytes over: hence the count of 7 and the 204 in the
    // first case, although all the columns of the eighth star are there.
    std::string catalogue = sao_catalogue::catalogue_bytes(sao_catalogue::synthetic_records(8, 3));
    const std::string missing =
        "a star may be missing (stars-probe check " + directory() + " tells more)\n";
    const std::string none = "blank lines or an end-of-file mark, no star\n";
    // `what_they_are` is a reference to one of the two strings declared above, not a copy, so
    // these must stay declared before the table and live as long as it does. A temporary string
    // bound there through a later edit would be easy to get wrong.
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
        // The cases go through the same file one after another, each replacing the bytes of the
        // one before. They are written as raw bytes because what is tested lies outside any
        // record.
        sao_catalogue::write_file(scratch.catalogue(), c.bytes);
        sao_test::program_result run = probe({"summary", directory(), "--module", module_option()});
        // Bytes left over are a remark and not a failure: the module has read a table, so summary
        // ends with 0. The count expected next shows that the whole records before the odd bytes
        // were still read.
        EXPECT_EQ(run.exit_status, 0) << c.what << "\n" << run.err;
        EXPECT_THAT(run.out, HasSubstr(c.count)) << c.what;
        // The two parts are joined before the search, so the explanation has to follow the number
        // on the same line. Looking for them apart would let a right count pass with the wrong
        // explanation.
        EXPECT_THAT(run.out, HasSubstr(c.after + c.what_they_are)) << c.what << "\n" << run.out;
    }
}

// summary and check count the catalogue's marks alike: the deleted records
// apart, the unknown magnitudes, the stars of a class the code table does
// not name; on a sample that has them all.
TEST_F(StarsProbe, SummaryAndCheckCountTheSameThings) {
    // The generated records bring marks of their own, whose numbers depend on the seed. The test
    // therefore compares the two commands with each other and sets only lower bounds from the
    // marks that it adds itself.
    std::vector<catalogue_record> records = sao_catalogue::synthetic_records(3000, 21);
    // The catalogue number is k + 1, since the records are numbered from 1 and the index starts at
    // 0: index 10 becomes SAO 11. A wrong number here would be a finding of its own and check
    // would no longer exit with 0. Index 2999 puts a deleted record at the very end.
    for (std::size_t k : {10u, 500u, 2999u}) {
        records[k] =
            sao_catalogue::format_record({static_cast<std::int32_t>(k + 1), 0, "", 0, 0, true});
    }
    // These indexes differ from the deleted ones above, so that two stars of unknown magnitude
    // remain to be counted by a command that leaves deleted records out.
    for (std::size_t k : {11u, 700u}) {
        records[k].set(field::magnitude, "99.9");
    }
    write(records);
    sao_test::program_result summary = probe({"summary", directory(), "--module", module_option()});
    sao_test::program_result check = probe({"check", directory()});
    ASSERT_EQ(summary.exit_status, 0) << summary.err;
    ASSERT_EQ(check.exit_status, 0) << check.out;
    // The number that `pattern` takes in `text`, 0 if none.
    auto number = [](const std::string &text, const char *pattern) {
        // `found` refers into `text`, so the text must outlive it; it does, being the caller's
        // string. If nothing matches, the expectation fails with the pattern and the whole output,
        // and 0 is returned so that the test can go on and compare the rest.
        std::smatch found;
        EXPECT_TRUE(std::regex_search(text, found, std::regex(pattern))) << pattern << "\n" << text;
        return found.empty() ? 0ul : std::stoul(found[1].str());
    };
    // The leading \n ties the pattern to the start of a line. The wording differs a little between
    // the commands, summary ending with "(left out below)" and check with "(note)", so each has
    // its own pattern and the numbers alone are compared.
    std::size_t deleted = number(summary.out, R"(\nrecords flagged deleted: (\d+) )");
    EXPECT_EQ(number(check.out, R"(\nrecords flagged deleted: (\d+) \(note\))"), deleted);
    EXPECT_GE(deleted, 3u);
    std::size_t unknown = number(summary.out, R"(\nunknown magnitude \(99\.9\): (\d+)\n)");
    EXPECT_EQ(number(check.out, R"(\nunknown magnitudes \(99\.9\): (\d+) \(note\))"), unknown);
    EXPECT_GE(unknown, 2u);
    // The dot does not match a line end in this regex grammar, so the search for "other" stays on
    // the line of the classes. A deleted record has a blank type; if one command counted it as
    // class other and the other did not, the two numbers would differ by the deleted ones.
    std::size_t other = number(summary.out, R"(\nspectral classes: B \d+ .* other (\d+)\n)");
    EXPECT_EQ(number(check.out, R"(\(class other\): (\d+) \(note\))"), other);
    // The sample must hold more than a few such stars, or the equality above would prove little.
    // If the generator of the records is changed so that it makes fewer, this line tells that the
    // test has lost its ground.
    EXPECT_GT(other, 30u);
}

// An empty file is an empty catalogue, not a failure.
TEST_F(StarsProbe, AnEmptyCatalogueIsNotAFailure) {
    // Writes a file with no records, which is different from having no file: the missing file is
    // an error elsewhere in these tests, while this one gives a table of no stars.
    write({});
    sao_test::program_result run = probe({"summary", directory(), "--module", module_option()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("result: 0\ncount: 0\n"));
    // With no star there is no smallest or largest magnitude, so the range must be given in words
    // and not as the start values of a search for them.
    EXPECT_THAT(run.out, HasSubstr("magnitude: none\n"));
}

// Every number of the dump reads back to the module's double, bit for bit.
TEST_F(StarsProbe, DumpWritesEveryNumberSoThatItReadsBackExactly) {
    std::vector<catalogue_record> records = sao_catalogue::synthetic_records(400, 8);
    // Spellings that a simple writer would get wrong: an exponent in the seconds field and a
    // negative zero in the magnitude, both in the record of SAO 4. The next line leaves fields of
    // SAO 5 blank. These are the two stars that the JSON dump below asks for.
    records[3].set(field::ra_seconds, "1.5e01").set(field::magnitude, "-0.0");
    records[4].set(field::dec_degrees, "  ").set(field::magnitude, "    ");
    write(records);
    // The values expected come from the tests' reference reader on the same file and not from the
    // module that the program loads, so an error in the module's numbers is not repeated in what
    // they are compared with.
    std::vector<orvane_star> expected = *sao_test::reference_read(scratch.catalogue());

    sao_test::program_result csv = probe({"dump", directory(), "--module", module_option()});
    ASSERT_EQ(csv.exit_status, 0) << csv.err;
    std::istringstream lines(csv.out);
    std::string line;
    // Takes the heading off before the loop, so that row 0 of the loop is the first star and lines
    // up with expected[0].
    std::getline(lines, line);
    EXPECT_EQ(line, "sao,ra,dec,magnitude,class,subclass");
    std::size_t row = 0;
    // Indexed by the star's spectral_class, so the order is fixed: B is 0, A is 1, and so on to 6
    // for other. It is the order in which summary prints its classes; a class added to the table
    // needs its place here.
    static constexpr const char *letters[] = {"B", "A", "F", "G", "K", "M", "other"};
    for (; std::getline(lines, line); ++row) {
        // Ends the test before expected[row] would be read past its end, should the dump hold too
        // many rows. Too few rows are caught by the comparison of `row` with the size after the
        // loop.
        ASSERT_LT(row, expected.size());
        std::vector<std::string> cells;
        std::stringstream cut(line);
        // getline yields no empty cell after a final comma, so a row that lost its last value
        // gives 5 cells and fails the count below, before cells[5] is touched.
        for (std::string cell; std::getline(cut, cell, ',');) {
            cells.push_back(cell);
        }
        ASSERT_EQ(cells.size(), 6u) << line;
        const orvane_star &e = expected[row];
        EXPECT_EQ(cells[0], std::to_string(e.catalogue_number));
        // The dump must print enough digits for the same double to come back. Seventeen
        // significant digits are always enough for that; with fewer, a value could come back as
        // its neighbour, which a comparison within a tolerance would miss but the comparison of
        // bits does not.
        EXPECT_EQ(bits(exact_number(cells[1])), bits(e.ra)) << line;
        EXPECT_EQ(bits(exact_number(cells[2])), bits(e.dec)) << line;
        EXPECT_EQ(bits(exact_number(cells[3])), bits(e.magnitude)) << line;
        EXPECT_EQ(cells[4], letters[e.spectral_class]);
        EXPECT_EQ(cells[5], std::to_string(e.spectral_subclass));
    }
    EXPECT_EQ(row, expected.size());

    // The same demand on the other format, limited to the two stars with the odd spellings set
    // above. Asking for two numbers also shows that --sao can be repeated and that the rows of
    // other stars stay out.
    sao_test::program_result json = probe({"dump", directory(), "--format", "json", "--sao", "4",
                                           "--sao", "5", "--module", module_option()});
    ASSERT_EQ(json.exit_status, 0) << json.err;
    // An object takes one line of its own, with the keys in this order. The numbers are caught as
    // anything up to the next comma and judged by exact_number afterwards, so a badly written
    // number shows as such and not as a missing row.
    std::regex object(R"re(\{"sao":(\d+),"ra":([^,]+),"dec":([^,]+),"magnitude":([^,]+),)re"
                      R"re("class":"(\w+)","subclass":(-?\d+)\}\n)re");
    std::vector<std::string> numbers;
    for (auto it = std::sregex_iterator(json.out.begin(), json.out.end(), object);
         it != std::sregex_iterator(); ++it) {
        // Catalogue numbers run from 1 without a gap in this sample, so star 4 is expected[3].
        const orvane_star &e = expected[std::stoul((*it)[1]) - 1];
        EXPECT_EQ(bits(exact_number((*it)[2].str())), bits(e.ra));
        EXPECT_EQ(bits(exact_number((*it)[3].str())), bits(e.dec));
        EXPECT_EQ(bits(exact_number((*it)[4].str())), bits(e.magnitude));
        numbers.push_back((*it)[1]);
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"4", "5"})) << json.out;
}

// A star asked for with --sao that the table does not hold is named on
// standard error, after the stars that it does hold, and the status is 1.
TEST_F(StarsProbe, DumpNamesTheStarsAskedForThatAreNotThere) {
    write(sao_catalogue::synthetic_records(30, 4));
    // The catalogue holds the numbers 1 to 30, so 30 and 31 test the two sides of its end. In the
    // third case the missing stars surround the one that is there, and they are named in the order
    // asked for. The last case has a value that begins with a dash, which must still be taken as
    // the value of --sao.
    struct case_ {
        std::vector<std::string> numbers;
        std::vector<std::string> written; // the rows' catalogue numbers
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
            // Every number gets a --sao in front of it, as a user would type them; the option
            // takes one value at a time.
            for (const std::string &number : c.numbers) {
                arguments.insert(arguments.end(), {"--sao", number});
            }
            sao_test::program_result run = probe(arguments);
            std::string what = std::string(format) + " " + c.missing;
            std::vector<std::string> written;
            // For CSV a row is a line that starts with digits, which keeps the heading out. The
            // pattern takes the line feed before the number and not the one after it, so rows next
            // to each other are all found. For JSON the start of an object is enough.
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
                // The status 1 stands apart from 2, a failure, and from 64, a wrong command line:
                // the dump did its work, but its answer is not complete. A script can tell the
                // cases apart by the status alone.
                EXPECT_EQ(run.exit_status, 1) << what;
                // The whole of standard error is compared, so the missing stars come in one
                // message together and nothing else is printed.
                EXPECT_EQ(run.err, "stars-probe: no star with catalogue number " +
                                       std::string(c.missing) + " in " +
                                       scratch.catalogue().string() + "\n")
                    << what;
            }
        }
    }
}

// A fixture for each kind of finding: the record, the columns, the kind.
// The catalogue's own marks and spectral forms are notes, which leave the
// file clean.  The report's first line is its verdict, and what it says of
// the module is what the module does with the file.
TEST_F(StarsProbe, CheckNamesEachKindOfFindingWithItsRecordAndColumns) {
    // What a case may change: the records themselves, and loose bytes around them for the kinds of
    // damage that no record can hold, such as a byte-order mark or a blank line at the end. The
    // file is put together as before, records, after.
    struct fixture {
        std::vector<catalogue_record> records;
        std::string before, after; // bytes before the first record and after the last
    };
    // The damage is a plain function pointer, so its lambdas can capture nothing and work on the
    // fixture they are given. Columns count from 1 and indexes from 0: records[2].put(100, "\n")
    // is reported as record 3, column 100. A case that gives no status expects 1, a finding; a
    // note sets it to 0, and `refused` is for a file the module gives no table for.
    struct case_ {
        const char *what;
        void (*damage)(fixture &);
        const char *heading;
        const char *line;
        int exit_status = 1; // 0 for the catalogue's own marks, listed as notes
        bool refused = false;
    } cases[] = {
        {"bytes after the last record", [](fixture &f) { f.after += "12345"; },
         "bytes after the last whole record: 1\n", "5 bytes after record 6"},
        {"line feed inside", [](fixture &f) { f.records[2].put(100, "\n"); },
         "records with a line feed inside: 1\n", "record 3: line feed in column 100"},
        {"NUL inside", [](fixture &f) { f.records[1].put(82, std::string(1, '\0')); },
         "NUL bytes inside records: 1\n", "record 2: NUL byte in column 82"},
        {"deleted", [](fixture &f) { f.records[4].put(7, "D"); },
         "records flagged deleted: 1 (note)\n", "record 5: flagged deleted (column 7)", 0},
        {"no number", [](fixture &f) { f.records[0].set(field::ra_minutes, "xx"); },
         "fields without a number: 1\n", "record 1: right ascension minutes (columns 153-154)"},
        {"hours", [](fixture &f) { f.records[3].set(field::ra_hours, "24"); },
         "values out of range: 1\n", "record 4: right ascension hours 24 (columns 151-152)"},
        {"seconds", [](fixture &f) { f.records[3].set(field::dec_seconds, "60.00"); },
         "values out of range: 1\n", "record 4: declination seconds 60 (columns 173-177)"},
        {"degrees", [](fixture &f) { f.records[3].set(field::dec_degrees, "91"); },
         "values out of range: 1\n", "record 4: declination degrees 91 (columns 169-170)"},
        {"magnitude", [](fixture &f) { f.records[5].set(field::magnitude, "20.5"); },
         "values out of range: 1\n", "record 6: magnitude 20.5 (columns 81-84)"},
        {"unknown magnitude", [](fixture &f) { f.records[5].set(field::magnitude, "99.9"); },
         "unknown magnitudes (99.9): 1 (note)\n",
         "record 6: magnitude 99.9 (columns 81-84): unknown", 0},
        {"a letter in column 86", [](fixture &f) { f.records[1].put(85, "Ma "); },
         "spectral types without a subclass digit (subclass 0): 1 (note)\n",
         "record 2: spectral type \"Ma\" (columns 85-87): no digit in column 86, subclass 0", 0},
        {"a letter alone", [](fixture &f) { f.records[0].put(85, "K  "); },
         "spectral types without a subclass digit (subclass 0): 1 (note)\n",
         "record 1: spectral type \"K\" (columns 85-87): no digit in column 86, subclass 0", 0},
        {"a class not named", [](fixture &f) { f.records[2].put(85, "WN "); },
         "spectral classes that the code table does not name (class other): 1 (note)\n",
         "record 3: spectral type \"WN\" (columns 85-87): class other", 0},
        {"a class not named, with a digit", [](fixture &f) { f.records[4].put(85, "O5 "); },
         "spectral classes that the code table does not name (class other): 1 (note)\n",
         "record 5: spectral type \"O5\" (columns 85-87): class other", 0},
        {"a blank type", [](fixture &f) { f.records[3].put(85, "   "); },
         "spectral classes that the code table does not name (class other): 1 (note)\n",
         "record 4: spectral type blank (columns 85-87): class other", 0},
        {"a subclass that is no letter", [](fixture &f) { f.records[1].put(85, "K+ "); },
         "fields without a number: 1\n", "record 2: spectral subclass (column 86)"},
        {"out of order", [](fixture &f) { f.records[2].set(field::catalogue_number, "     9"); },
         "catalogue numbers out of order: 1\n",
         "record 3: catalogue number 9 (columns 1-6), expected 3"},
        {"a record repeated",
         [](fixture &f) { f.records.insert(f.records.begin() + 2, f.records[1]); },
         "catalogue numbers out of order: 1\n",
         "record 3: catalogue number 2 (columns 1-6) again, as in the record before"},
        {"a record missing", [](fixture &f) { f.records.erase(f.records.begin() + 3); },
         "catalogue numbers missing: 1\n",
         "record 4: catalogue number 5 (columns 1-6) after 3: number 4 missing"},
        {"two records missing",
         [](fixture &f) { f.records.erase(f.records.begin(), f.records.begin() + 2); },
         "catalogue numbers missing: 1\n",
         "record 1: catalogue number 3 (columns 1-6) in the first record: numbers 1-2 missing"},
        {"blank lines at the end", [](fixture &f) { f.after += "\n\n"; },
         "blank lines after the last record: 1 (note)\n",
         "2 blank lines after record 6 (2 bytes), which the module does not read", 0},
        {"a byte-order mark", [](fixture &f) { f.before = "\xEF\xBB\xBF"; },
         "a UTF-8 byte-order mark before the first record: 1\n",
         "the file starts with a UTF-8 byte-order mark (the 3 bytes EF BB BF)", 1, true},
    };
    for (const case_ &c : cases) {
        // Six records are made afresh for each case, so damage does not add up. The numbers matter
        // for the cases of order: with record 2 repeated the file runs 1, 2, 2, 3, 4, 5, 6, and
        // check must report the one repeat and not the shifted numbers behind it.
        fixture f{sao_catalogue::synthetic_records(6, 1), "", ""};
        for (catalogue_record &record : f.records) {
            record.put(85, "K0 "); // no spectral note but the one a case makes
        }
        // The damage comes after the spectral types were made alike, because several cases set a
        // spectral type themselves and would be overwritten the other way round.
        c.damage(f);
        sao_catalogue::write_file(scratch.catalogue(),
                                  f.before + sao_catalogue::catalogue_bytes(f.records) + f.after);
        sao_test::program_result run = probe({"check", directory()});
        EXPECT_EQ(run.exit_status, c.exit_status) << c.what << "\n" << run.out;
        EXPECT_THAT(run.out, HasSubstr(c.heading)) << c.what;
        EXPECT_THAT(run.out, HasSubstr(c.line)) << c.what << "\n" << run.out;
        // The verdict is the first line by itself. Cutting it out makes sure that the words tested
        // next stand there and not somewhere among the findings below it.
        std::string verdict = run.out.substr(0, run.out.find('\n'));
        EXPECT_THAT(verdict, StartsWith(c.exit_status == 0 ? "clean: no findings, the module reads "
                                                           : "not sound: "))
            << c.what;
        // Both directions are tested: the refusal must be in the verdict when it is expected and
        // must be absent when it is not. Of these cases only the byte-order mark leads to one,
        // since its three bytes push all the records out of step.
        EXPECT_EQ(verdict.find("the module refuses") != std::string::npos, c.refused) << c.what;
        // Check has another message for a file that is made of lines of a different length. One
        // damaged record must not make it take the catalogue for such a file.
        EXPECT_EQ(run.out.find("text lines of"), std::string::npos) << c.what << "\n" << run.out;
        // The module itself: summary has a table or names why there is none.
        int summary = probe({"summary", directory(), "--module", module_option()}).exit_status;
        // Ties the verdict to what really happens: where check said that the module refuses the
        // file, summary must fail with 2, and where it did not, summary must succeed, even if the
        // records hold bad values.
        EXPECT_EQ(summary, c.refused ? 2 : 0) << c.what;
    }
}

// The verdict first, then the notes: a sample of the catalogue's size has
// thousands of them, every one normal.
TEST_F(StarsProbe, CheckFindsNothingInACleanFile) {
    write(sao_catalogue::synthetic_records(50, 2));
    sao_test::program_result run = probe({"check", directory()});
    EXPECT_EQ(run.exit_status, 0) << run.out;
    // The verdict is tested with the number of stars and the path in it, so it also shows that the
    // file found in the directory is the one that was checked.
    EXPECT_THAT(run.out, StartsWith("clean: no findings, the module reads 50 stars from " +
                                    scratch.catalogue().string()));
    EXPECT_THAT(run.out,
                HasSubstr("records: 50 of 205 bytes, 0 bytes after the last whole record\n"));

    // The file from the step above exists already, so --force is needed to replace it. Twenty
    // thousand records are enough for all the four kinds of note looked for below to turn up.
    ASSERT_EQ(probe({"sample", directory(), "--count", "20000", "--force"}).exit_status, 0);
    // The cap of 2 keeps thousands of notes out of the output. It must not change the verdict or
    // the numbers in the headings.
    run = probe({"check", directory(), "--max", "2"});
    EXPECT_EQ(run.exit_status, 0) << run.out;
    EXPECT_THAT(run.out, StartsWith("clean: no findings, the module reads 20000 stars from " +
                                    scratch.catalogue().string() +
                                    " (the notes below are normal in the catalogue)\n"));
    for (const char *note : {"records flagged deleted: ", "unknown magnitudes (99.9): ",
                             "spectral classes that the code table does not name (class other): ",
                             "spectral types without a subclass digit (subclass 0): "}) {
        // The line feed in front makes the note count only at the start of a line, so the words in
        // the middle of some other line are not taken for its heading.
        std::size_t at = run.out.find(std::string("\n") + note);
        ASSERT_NE(at, std::string::npos) << note << "\n" << run.out;
        // `at` is the position of the line feed before the heading, so the line starts at at + 1
        // and its length is the next line feed's position less at and less 1. The heading must end
        // in "(note)", the mark that keeps it from counting as a finding.
        std::string line = run.out.substr(at + 1, run.out.find('\n', at + 1) - at - 1);
        EXPECT_THAT(line, ::testing::EndsWith(" (note)")) << line;
    }
}

// A byte lost or added shifts every record after it: check names the
// record where they shift, once, and the first line says that the module
// refuses the file.  summary, dump and chart, which get no table, say the
// same in one line and name the command that tells more.
TEST_F(StarsProbe, CheckNamesTheRecordWhereTheRecordsShiftOnce) {
    const std::string catalogue =
        sao_catalogue::catalogue_bytes(sao_catalogue::synthetic_records(30, 14));
    // Makes a changed copy: `erase` bytes go at the offset `at`, then `insert` comes in at the
    // same place. The offset is 205 times the record's index plus a column counted from 0, so 11 *
    // 205 + 90 lies in record 12. The lambda returns a string by value, so no reference to its
    // local copy gets out.
    auto edited = [&](std::size_t at, std::size_t erase, const char *insert) {
        std::string bytes = catalogue;
        return bytes.erase(at, erase).insert(at, insert);
    };
    // Five sound records, then 25 lines cut to 190 columns. With its line feed each takes 191
    // bytes, and 25 * 191 is the 4775 that the report gives. Check must sum these lines up in one
    // finding instead of naming each.
    std::string shorter_lines = catalogue.substr(0, 5 * 205);
    for (std::size_t k = 5; k < 30; ++k) {
        shorter_lines += catalogue.substr(k * 205, 190) + "\n";
    }
    // The lengths in the messages follow from the edits. A record is 204 columns and a line feed,
    // so offset 204 is the line end; taking it away joins two lines into 205 + 205 - 1 = 409
    // bytes. A lost byte in the last record shifts nothing after it, so that file is still read,
    // as 29 stars, and `refused` is false.
    struct case_ {
        const char *what;
        std::string bytes;
        const char *line;
        bool refused = true;
    } cases[] = {
        {"a byte lost", edited(11 * 205 + 90, 1, ""),
         "record 12: a byte lost (its line is 204 bytes, not 205): every record after it is "
         "shifted"},
        {"a byte added", edited(11 * 205 + 90, 0, "7"),
         "record 12: a byte added (its line is 206 bytes, not 205): every record after it is "
         "shifted"},
        {"three bytes lost in the first record", edited(20, 3, ""),
         "record 1: 3 bytes lost (its line is 202 bytes, not 205): every record after it is "
         "shifted"},
        {"a line of CR LF", edited(11 * 205 + 204, 0, "\r"),
         "record 12: its line ends in CR LF (206 bytes, not 205: a carriage return added): every "
         "record after it is shifted"},
        {"a line end lost", edited(11 * 205 + 204, 1, ""),
         "record 12: its line end lost: it and the next record run together in one line of 409 "
         "bytes, and every record after them is shifted"},
        {"a block pasted in", edited(11 * 205 + 90, 0, std::string(1000, '*').c_str()),
         "record 12: 1000 bytes added (its line is 1205 bytes, not 205): every record after it "
         "is shifted"},
        {"lines of 190 columns after record 5", shorter_lines,
         "record 6: 25 lines of other lengths (4775 bytes) to the end of the file"},
        {"a byte lost in the last record", edited(29 * 205 + 90, 1, ""),
         "record 30: a byte lost (its line is 204 bytes, not 205): it is the last record, and "
         "the module does not read it",
         false},
    };
    for (const case_ &c : cases) {
        sao_catalogue::write_file(scratch.catalogue(), c.bytes);
        sao_test::program_result run = probe({"check", directory()});
        EXPECT_EQ(run.exit_status, 1) << c.what << "\n" << run.out;
        // One finding is demanded although every record behind the damage is out of step.
        // Reporting the effects one by one would bury the place where the fault is.
        EXPECT_THAT(run.out, StartsWith(c.refused ? "not sound: 1 finding; the module refuses "
                                                  : "not sound: 1 finding; the module reads 29 "
                                                    "stars from "))
            << c.what << "\n"
            << run.out;
        // Heading, count and line are matched as one string up to the final line feed, so the
        // finding must come directly below its heading and say nothing more than the text given.
        EXPECT_THAT(run.out,
                    HasSubstr("records that do not end where the layout puts the line end: 1\n  " +
                              std::string(c.line) + "\n"))
            << c.what << "\n"
            << run.out;
        // The number columns of shifted records hold other bytes, which would look like numbers
        // out of order or missing. Check has to keep quiet about them once it knows that the
        // records are shifted.
        EXPECT_EQ(run.out.find("catalogue numbers"), std::string::npos) << c.what << run.out;

        std::string svg = (scratch.path() / "sky.svg").string();
        // The three commands that need a table. Each gets the module's path appended, and chart a
        // file to write, so that the only thing wrong with the command line's subject is the
        // damaged file.
        for (std::vector<std::string> command :
             {std::vector<std::string>{"summary", directory()},
              std::vector<std::string>{"dump", directory()},
              std::vector<std::string>{"chart", directory(), "-o", svg}}) {
            command.insert(command.end(), {"--module", module_option()});
            sao_test::program_result refused = probe(command);
            // A fault in the last record leaves 29 whole records that the module reads, so these
            // commands must work. The comparison of the message further down applies to refused
            // files alone.
            if (!c.refused) {
                EXPECT_EQ(refused.exit_status, 0) << c.what << ": " << command[0] << refused.err;
                continue;
            }
            EXPECT_EQ(refused.exit_status, 2) << c.what << ": " << command[0];
            // The reason in this message is the very line that check prints, so the two commands
            // cannot describe the same damage differently. The comparison covers all of standard
            // error and so holds the message to one line.
            EXPECT_EQ(refused.err, "stars-probe: the module cannot read " +
                                       scratch.catalogue().string() + ": " + c.line +
                                       "; stars-probe check " + directory() + " tells more\n")
                << c.what << ": " << command[0];
        }
    }
}

// A record that is not there at all leaves the others in step: the module
// reads the file, and check names the number missing, not every number
// after it.
TEST_F(StarsProbe, CheckNamesAMissingRecordByItsNumber) {
    std::vector<catalogue_record> records = sao_catalogue::synthetic_records(9000, 15);
    // Index 6999 is SAO 7000. Once it is gone, record 7000 holds the number 7001, and from there
    // to the end every number is one ahead of its place; the report must tell that as a single
    // missing number.
    records.erase(records.begin() + 6999);
    write(records);
    sao_test::program_result run = probe({"check", directory()});
    EXPECT_EQ(run.exit_status, 1) << run.out;
    EXPECT_THAT(run.out, StartsWith("not sound: 1 finding; the module reads 8999 stars from "));
    EXPECT_THAT(run.out, HasSubstr("catalogue numbers missing: 1\n  record 7000: catalogue number "
                                   "7001 (columns 1-6) after 6999: number 7000 missing\n"));
    // If check compared each number with its position, some two thousand records would be out of
    // order here. It has to go on from the number before, so this heading must not appear at all.
    EXPECT_EQ(run.out.find("out of order"), std::string::npos) << run.out;
}

// A CR LF copy is read as the module reads it: 206-byte records, each
// checked; its line ends are said once, as a note, with the command that
// rewrites them.
TEST_F(StarsProbe, CheckReadsACrLfCopyRecordByRecordAndNotesItsLineEndsOnce) {
    std::vector<catalogue_record> records = sao_catalogue::synthetic_records(30, 3);
    // Every line gains a carriage return, so a record takes 206 bytes, while the columns stay
    // where they were. The copy is kept in `clean` because the last part of this test damages it
    // again.
    std::string clean = sao_test::crlf_copy(sao_catalogue::catalogue_bytes(records));
    sao_catalogue::write_file(scratch.catalogue(), clean);
    sao_test::program_result run = probe({"check", directory()});
    EXPECT_EQ(run.exit_status, 0) << run.out;
    EXPECT_THAT(run.out,
                HasSubstr("records: 30 of 206 bytes, 0 bytes after the last whole record\n"));
    EXPECT_THAT(run.out, HasSubstr("lines ending in carriage return and line feed: 1 (note)\n"
                                   "  the lines end in carriage return and line feed"));
    EXPECT_THAT(run.out, HasSubstr("stars-probe install"));
    EXPECT_THAT(run.out, StartsWith("clean: no findings"));

    // The same bad field as in a file with plain line feeds, to show that the columns are still
    // counted within the record: minutes stand in 153-154, whatever the length of the line end,
    // and the record is number 12 for index 11.
    records[11].set(field::ra_minutes, "xx");
    sao_catalogue::write_file(scratch.catalogue(),
                              sao_test::crlf_copy(sao_catalogue::catalogue_bytes(records)));
    run = probe({"check", directory()});
    EXPECT_EQ(run.exit_status, 1) << run.out;
    EXPECT_THAT(run.out, HasSubstr("fields without a number: 1\n"
                                   "  record 12: right ascension minutes (columns 153-154)\n"));

    // One line feed alone: the records after it are a byte early, which is
    // one finding.
    std::string bare = clean;
    // Offset 4 * 206 skips four records, and 204 more the columns of the fifth, which leads to its
    // carriage return. Taking that one away leaves a line of 205 bytes that ends in a line feed
    // alone.
    bare.erase(4 * 206 + 204, 1);
    sao_catalogue::write_file(scratch.catalogue(), bare);
    run = probe({"check", directory()});
    // The even line ends of a whole CR LF copy are a note, but one line that differs from the rest
    // is a finding: the records after it no longer start at a multiple of 206, and the file is
    // refused.
    EXPECT_EQ(run.exit_status, 1) << run.out;
    EXPECT_THAT(run.out, StartsWith("not sound: 1 finding; the module refuses "));
    EXPECT_THAT(run.out, HasSubstr("records that do not end where the layout puts the line end: 1\n"
                                   "  record 5: its line ends in a line feed without the carriage "
                                   "return (205 bytes, not 206): every record after it is "
                                   "shifted\n"));
}

// --max limits the lines printed below a heading and not the counting. Twelve records with a blank
// magnitude and a cap of 3 must give a heading of 12, the first three records and "... and 9
// more", so that a reader still learns how large the damage is.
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
    // Each star is given twice, in the catalogue's units and in degrees, and the two must agree
    // when a row is changed: 20 h is 300 degrees, since an hour is 15. The rows are ordered from
    // bright to faint, which the comparison of the discs' sizes below relies on.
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
    // The centre and the two radii of the sky are read from the chart itself, so the test does not
    // fix the size or the margins of the drawing. It needs the attributes in this order, directly
    // after the id.
    ASSERT_TRUE(std::regex_search(
        text, sky,
        std::regex(
            R"re(<ellipse id="sky" cx="([\d.]+)" cy="([\d.]+)" rx="([\d.]+)" ry="([\d.]+)")re")));
    // from_chars, not stod: this process runs under a German locale.
    double cx = exact_number(sky[1].str()), cy = exact_number(sky[2].str()),
           rx = exact_number(sky[3].str()), ry = exact_number(sky[4].str());
    // Only the part between the stars and the legend is searched, because the legend draws discs
    // of the same form, and these would be counted as stars. It follows that the legend has to
    // come after the stars in the file.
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
    // The number comes before the places: with exactly four discs, and each star found below, no
    // disc is left over that belongs to no star.
    ASSERT_EQ(circles.size(), 4u);

    std::vector<double> radii;
    for (const placed &p : stars) {
        // Right ascension grows to the left; 12 h is the centre.
        double lambda = (180.0 - p.ra) * std::numbers::pi / 180.0;
        double phi = p.dec * std::numbers::pi / 180.0;
        // The common divisor of both coordinates. For the star at 90, 45 lambda is 90 degrees, so
        // cos(45) * cos(45) is 0.5 and d is about 1.225; it stands 0.408 of rx to the right of the
        // centre and 0.577 of ry above it. The star at 180, 0 falls on the centre exactly.
        double d = std::sqrt(1 + std::cos(phi) * std::cos(lambda / 2));
        double x = cx + rx * std::cos(phi) * std::sin(lambda / 2) / d;
        // The minus sign puts north at the top, because y grows downwards in SVG.
        double y = cy - ry * std::sin(phi) / d;
        // The chart holds its coordinates as decimal text, so the disc is looked for within a
        // hundredth of a unit. The four stars lie far apart, and so at most one disc can fit.
        auto found = std::find_if(circles.begin(), circles.end(), [&](const circle &c) {
            return std::abs(c.x - x) < 0.01 && std::abs(c.y - y) < 0.01;
        });
        ASSERT_NE(found, circles.end())
            << "no disc at " << x << ", " << y << " for SAO " << p.star.catalogue_number;
        radii.push_back(found->r);
    }
    // The sizes were collected in the order of the stars, so each must be strictly smaller than
    // the one before it. Equal discs for different magnitudes would fail as well.
    for (std::size_t k = 1; k < radii.size(); ++k) {
        EXPECT_GT(radii[k - 1], radii[k])
            << "magnitudes " << stars[k - 1].star.magnitude << " and " << stars[k].star.magnitude;
    }
    for (const circle &c : circles) {
        // Scaling by the radii turns the ellipse into the unit circle, so one test is enough for
        // all directions. It is made on the centres of the discs; their edges may reach a little
        // over.
        double u = (c.x - cx) / rx, v = (c.y - cy) / ry;
        EXPECT_LE(u * u + v * v, 1.0) << "a disc outside the sky";
    }
    EXPECT_THAT(text, HasSubstr(">12h</text>"));

    in.close(); // Windows replaces no file that is open
    // Draws over the same file again with a limit of 5, which leaves the stars of magnitude 1.0
    // and 4.0 and drops those of 7.0 and 10.0. Reading the file anew shows that the old chart with
    // its four discs was replaced.
    sao_test::program_result limited_run = probe(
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
    // Starts at the stars group, so that discs drawn earlier in the file do not count.
    std::string star_group = svg.substr(svg.find("<g id=\"stars\">"));
    // The end is taken where two closing tags follow each other, since the group can hold groups
    // of its own and a single closing tag might belong to one of those. The function depends on
    // how the chart writes its line ends there.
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
    // More stars than the 10000 that a chart without --limit may draw, so that the program has to
    // choose a limit itself. The records are then read back through the reference reader, to count
    // for any limit what the chart should hold.
    write(sao_catalogue::synthetic_records(14'000, 3));
    std::vector<orvane_star> stars = *sao_test::reference_read(scratch.catalogue());
    std::size_t known = 0;
    for (const orvane_star &star : stars) {
        // Adds 1 for each star whose magnitude is known. Comparing with the literal 99.9 is exact
        // here: both are the double nearest to the same decimal text.
        known += star.magnitude != 99.9;
    }
    // A check of the sample and not of the program: were there 10000 known stars or fewer, the
    // default limit would not be put to work and the rest would prove nothing.
    ASSERT_GT(known, 10'000u);
    fs::path svg = scratch.path() / "sky.svg";
    sao_test::program_result run =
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
    // `brighter` counts what lies strictly below the limit and `at_most` adds the stars exactly at
    // it. The chart must draw the first number, at most 10000, while the second must be above
    // 10000: moving the limit any fainter would take in those stars at once and break the cap.
    std::size_t brighter = 0, at_most = 0;
    for (const orvane_star &star : stars) {
        brighter += star.magnitude < limit;
        at_most += star.magnitude <= limit && star.magnitude != 99.9;
    }
    EXPECT_EQ(drawn, brighter);
    EXPECT_LE(drawn, 10'000u);
    EXPECT_GT(at_most, 10'000u) << "a fainter limit would have kept within 10000";
    // The caption's number has to be what was really drawn, one disc for each star.
    EXPECT_EQ(star_disc_radii(text).size(), drawn);

    // SVG paints in the order of the file, later elements over earlier ones. So the lines of the
    // grid must come before the stars and its labels after them, or thousands of discs would cover
    // the labels.
    EXPECT_LT(text.find("<g id=\"stars\">"), text.find("<g id=\"grid-labels\""));
    EXPECT_LT(text.find("<g id=\"grid\""), text.find("<g id=\"stars\">"));
    std::string legend = text.substr(text.find("<g id=\"legend\""));
    // This pattern stops after the radius and does not ask for the end of the tag, so a legend
    // disc may carry further attributes, such as a colour.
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
    // The stars of unknown magnitude need no test of their own here, as 99.9 is not below 11.5.
    // Their exclusion still shows in the caption, whose second number is `known` and not the size
    // of the catalogue.
    std::size_t below = 0;
    for (const orvane_star &star : stars) {
        below += star.magnitude < 11.5;
    }
    EXPECT_THAT(text, HasSubstr(": " + std::to_string(below) + " of " + std::to_string(known) +
                                " stars drawn, brighter than magnitude 11.5 (--limit)</text>"));
    // A limit that the user gave is not cut back to 10000 stars; the chart has to hold all that
    // are brighter, however many.
    EXPECT_EQ(star_disc_radii(text).size(), below);
}

// -o - writes the chart to standard output, the same chart as -o FILE.
TEST_F(StarsProbe, ChartToStandardOutput) {
    write(sao_catalogue::synthetic_records(50, 2));
    fs::path svg = scratch.path() / "sky.svg";
    sao_test::program_result to_file =
        probe({"chart", directory(), "-o", svg.string(), "--module", module_option()});
    ASSERT_EQ(to_file.exit_status, 0) << to_file.err;
    sao_test::program_result to_output =
        probe({"chart", directory(), "-o", "-", "--module", module_option()});
    ASSERT_EQ(to_output.exit_status, 0) << to_output.err;
    // The chart shares the terminal or the pipe with whatever else the program prints, so nothing
    // may be added to it. Equality with the file below covers standard output; this covers
    // standard error.
    EXPECT_EQ(to_output.err, "");
    EXPECT_THAT(to_output.out, StartsWith("<?xml"));
    EXPECT_EQ(to_output.out, file_bytes(svg));
    EXPECT_FALSE(fs::exists("-")) << "a file named -";
    // Besides the chart from the first run nothing new may be in the directory, so writing to
    // standard output must not go through a file that is then left there.
    EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"SAO", "sky.svg"}));
}

// Runs the command twice with one seed and once with another. The bytes must be the same for the
// same seed, which makes a sample repeatable from its command line, and must differ for another,
// which shows that the seed is used at all.
TEST_F(StarsProbe, SampleWritesTheSameSyntheticCatalogueForTheSameSeed) {
    // Writes the sample and returns its bytes. --force is given from the start because the second
    // and the third call find the file of the call before. The read is binary, so the size counts
    // each line feed as one byte on every platform.
    auto sampled = [&](const std::string &seed) {
        EXPECT_EQ(
            probe({"sample", directory(), "--count", "300", "--seed", seed, "--force"}).exit_status,
            0);
        std::ifstream in(scratch.catalogue(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::string first = sampled("7");
    // 300 records of 205 bytes, 61,500 in all, with nothing before the first or after the last.
    EXPECT_EQ(first.size(), 300u * 205);
    EXPECT_EQ(sampled("7"), first);
    EXPECT_NE(sampled("8"), first);
    sao_test::program_result summary = probe({"summary", directory(), "--module", module_option()});
    EXPECT_THAT(summary.out, HasSubstr("result: 300\n"));
}

// sample makes its directory, and the ones above it, as install does; a
// file where the directory should be is refused.
TEST_F(StarsProbe, SampleMakesItsDirectoryAsInstallDoes) {
    // Neither of the two directories is there, so both have to be made for the file to be written.
    fs::path nested = scratch.path() / "new" / "sky";
    sao_test::program_result run = probe({"sample", nested.string(), "--count", "5"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(names_in(nested), only_sao);
    EXPECT_EQ(file_bytes(nested / "SAO").size(), 5u * 205);

    // A plain file stands where the directory should be. The command must fail without touching
    // it, which the comparison of its content at the end confirms.
    sao_catalogue::write_file(scratch.path() / "plain", "not a directory");
    run = probe({"sample", (scratch.path() / "plain").string(), "--count", "5"});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err,
              "stars-probe: " + (scratch.path() / "plain").string() + " is not a directory\n");
    EXPECT_EQ(file_bytes(scratch.path() / "plain"), "not a directory");
}

// For a command line that is sound but cannot be carried out, such as one with a missing module,
// directory or file, the program must end with 2 and print exactly one line that begins with its
// name. The program's own output is not looked at, just the status and the message.
TEST_F(StarsProbe, ErrorsAreOneClearLine) {
    write(sao_catalogue::synthetic_records(3, 5));
    // A directory without a catalogue, in contrast to "missing", which is not made at all. The two
    // lead to different messages, and dump and check also word the first one differently.
    fs::create_directory(scratch.path() / "empty");
    struct case_ {
        std::vector<std::string> arguments;
        const char *message;
    };
    // A vector and not an array, so that the cases which need POSIX files can be added below. For
    // each, a part of the message is enough to tell that the right cause was found.
    std::vector<case_> cases = {
        {{"summary", directory(), "--module", (scratch.path() / "none.so").string()},
         "cannot load the module"},
        {{"summary", directory(), "--module", NO_ENTRY_POINT_MODULE},
         "has no entry point orvane_stars_table_read"},
        {{"summary", (scratch.path() / "missing").string(), "--module", module_option()},
         "no such directory"},
        {{"dump", (scratch.path() / "empty").string(), "--module", module_option()},
         "the module cannot read"},
        {{"check", (scratch.path() / "empty").string()}, "there is no file SAO in"},
        {{"check", (scratch.path() / "missing").string()}, "no such file or directory"},
        {{"sample", directory()}, "exists (it may be the real catalogue); --force replaces it"},
        {{"chart", directory(), "-o", (scratch.path() / "missing" / "sky.svg").string(), "--module",
          module_option()},
         "cannot write"},
        {{"install", (scratch.path() / "none.gz").string(), (scratch.path() / "sky").string()},
         "cannot install from"},
        {{"install", directory(), (scratch.path() / "sky").string()}, "a directory, not a file"},
        {{"install", scratch.catalogue().string(), directory()},
         "exists (it may be the real catalogue); --force replaces it"},
    };
#if !defined(_WIN32)
    // Two files that must not simply be opened and read: opening a FIFO that nobody writes to
    // would block, and /dev/zero never ends. A program that did not look at the kind of file first
    // would hang here and not fail. The second is a link, so the kind of its target has to be
    // judged.
    fs::create_directory(scratch.path() / "fifo");
    ASSERT_EQ(mkfifo((scratch.path() / "fifo" / "SAO").c_str(), 0600), 0);
    fs::create_directory(scratch.path() / "device");
    fs::create_symlink("/dev/zero", scratch.path() / "device" / "SAO");
    cases.push_back({{"check", (scratch.path() / "fifo").string()}, "not a regular file"});
    cases.push_back({{"check", (scratch.path() / "device").string()}, "not a regular file"});
#endif
    for (const case_ &c : cases) {
        sao_test::program_result run = probe(c.arguments);
        EXPECT_EQ(run.exit_status, 2) << c.message;
        EXPECT_THAT(run.err, StartsWith("stars-probe: ")) << c.message;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        // One line feed in the whole of standard error means one line, with its end. A message
        // that carries a line break from elsewhere would be caught here.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// A command line that cannot be run as given is a usage error, with a
// status of its own: one line on standard error, nothing on standard
// output, nothing written.
TEST_F(StarsProbe, UsageErrorsHaveTheirOwnExitStatus) {
    // A directory that does not exist. The cases with sample name it together with a bad option,
    // and it must not have been made when they are over.
    fs::path fresh = scratch.path() / "fresh";
    // The cases cover what can be wrong with a command line: an unknown command, an option of
    // another command, a required one left out, a bad value, a missing value, and too few or too
    // many words. Where a word is at fault, the message repeats it.
    struct case_ {
        std::vector<std::string> arguments;
        const char *message;
    } cases[] = {
        {{"frobnicate", directory()}, "unknown command frobnicate"},
        {{"check", directory(), "--module", module_option()}, "unknown option --module for check"},
        {{"chart", directory(), "--module", module_option()}, "chart needs -o FILE.svg"},
        {{"chart", directory(), "--limit", "bright", "-o", "sky.svg"},
         "not a valid magnitude: bright"},
        {{"dump", directory(), "--format", "xml"}, "--format takes csv or json"},
        {{"dump", directory(), "--sao", "Sirius"}, "not a valid catalogue number: Sirius"},
        {{"check", directory(), "--max"}, "--max needs a value"},
        {{"summary"}, "summary needs a directory"},
        {{"summary", directory(), directory()}, "one directory only"},
        {{"install", directory()}, "install needs a source and a directory"},
        {{"install", "-", directory(), "extra"}, "one source and one directory only: extra"},
        {{"sample", fresh.string(), "--count", "0"}, "--count takes 1 to 999999"},
        {{"sample", fresh.string(), "--seed", "-1"}, "not a valid seed: -1"},
        {{"help", "frobnicate"}, "unknown command frobnicate"},
        {{"help", "chart", "dump"}, "help takes one command only: dump"},
    };
    for (const case_ &c : cases) {
        sao_test::program_result run = probe(c.arguments);
        // The status 64 keeps a mistyped command apart from one that was tried and failed, which
        // gives 2. Standard output must stay empty, so that a pipe behind the program gets no
        // stray text.
        EXPECT_EQ(run.exit_status, 64) << c.message;
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_THAT(run.err, StartsWith("stars-probe: ")) << c.message;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // No test step writes into the scratch directory here, so it has to be empty at the end. This
    // one look covers all the cases together.
    EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{}) << "a usage error wrote";
}

// A command followed by --help needs none of its other arguments and ends with 0. The last part
// asks that the program's own help says in capitals that the sample is not real data.
TEST_F(StarsProbe, HelpForTheProgramAndEveryCommand) {
    for (const char *command : {"install", "summary", "dump", "check", "chart", "sample"}) {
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
    // Run without any word, the program shows what it could do, but as a complaint: on standard
    // error and with the status of a wrong command line, while standard output stays empty.
    sao_test::program_result bare = probe({});
    EXPECT_EQ(bare.exit_status, 64);
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err, help.out);

    // The 10 is the length of "commands:\n", so reading starts with the first line below that
    // heading.
    std::istringstream lines(help.out.substr(help.out.find("commands:\n") + 10));
    std::vector<std::string> listed;
    // The list ends at the first empty line or at the end of the text. From each line the first
    // word is taken, so a command's description must stay on the line that names it, or its next
    // line would be taken for a command.
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        listed.push_back(name);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"install", "summary", "dump", "check", "chart",
                                                "sample", "help"}));
    // help is the last of the list and is dropped, because it has no usage line with a directory.
    // Its own spellings are tried in the loop at the end of this test.
    listed.pop_back();
    for (const std::string &command : listed) {
        sao_test::program_result long_help = probe({command, "--help"});
        sao_test::program_result short_help = probe({command, "-h"});
        sao_test::program_result help_command = probe({"help", command});
        EXPECT_EQ(long_help.exit_status, 0) << command;
        // Of the commands listed, install takes a source before the directory; the rest take the
        // directory alone.
        std::string places = command == "install" ? " SOURCE DIR" : " DIR";
        EXPECT_THAT(long_help.out, StartsWith("usage: stars-probe " + command + places)) << command;
        EXPECT_EQ(short_help.exit_status, 0) << command;
        EXPECT_EQ(short_help.out, long_help.out) << command;
        // `help NAME` is the third way to ask for the same text. Comparing all the output leaves
        // no room for a second version of it.
        EXPECT_EQ(help_command.exit_status, 0) << command;
        EXPECT_EQ(help_command.out, long_help.out) << command;
    }
    // Asking for help about help gives the program's own help, in three spellings. Unlike the bare
    // run above, these were asked for, so the text goes to standard output and the status is 0.
    for (const std::vector<std::string> &asked :
         std::vector<std::vector<std::string>>{{"help"}, {"help", "help"}, {"help", "--help"}}) {
        sao_test::program_result run = probe(asked);
        EXPECT_EQ(run.exit_status, 0) << asked.back();
        EXPECT_EQ(run.out, help.out) << asked.back();
    }
}

// A word that is not a command runs none, whatever follows it: given what
// sample takes, no catalogue is written.
TEST_F(StarsProbe, AnUnknownCommandRunsNone) {
    // Among the words are near misses of real commands: another case, a letter missing, a letter
    // added. They must not be completed or corrected. Options in the place of the command and an
    // empty word are refused in the same way.
    for (const char *name :
         {"frobnicate", "Summary", "summar", "samples", "helps", "-x", "--force", ""}) {
        sao_test::program_result run =
            probe({name, directory(), "--count", "3", "--seed", "1", "--force"});
        EXPECT_EQ(run.exit_status, 64) << name;
        EXPECT_EQ(run.out, "") << name;
        // The whole message is compared. For the empty word the name is simply nothing, so two
        // spaces follow each other there.
        EXPECT_EQ(run.err, "stars-probe: unknown command " + std::string(name) +
                               " (stars-probe --help lists them)\n");
        EXPECT_FALSE(fs::exists(scratch.catalogue())) << name;
    }
}

// Each option is taken by the commands whose help names it and refused by
// every other command.  The help after it ends each run before any work.
TEST_F(StarsProbe, EachCommandTakesItsOwnOptionsAndNoOthers) {
    // `taken_by` is the full list for its option: a command that is not in it must refuse the
    // option. When a command gains an option, this table has to be extended, or the test fails for
    // it.
    struct case_ {
        std::vector<std::string> option; // the option and its value
        std::vector<std::string> taken_by;
    } cases[] = {
        {{"--module", "stars_SAO.so"}, {"install", "summary", "dump", "chart"}},
        {{"--format", "json"}, {"dump"}},
        {{"--sao", "3"}, {"dump"}},
        {{"--max", "3"}, {"check"}},
        {{"-o", "sky.svg"}, {"chart"}},
        {{"--limit", "6"}, {"chart"}},
        {{"--count", "3"}, {"sample"}},
        {{"--seed", "2"}, {"sample"}},
        {{"--force"}, {"sample", "install"}},
    };
    // Six commands with nine options make 54 runs. The loop variable is a string and not a
    // character pointer, so that it is compared with the entries of `taken_by` by content.
    for (const std::string command : {"install", "summary", "dump", "check", "chart", "sample"}) {
        for (const case_ &c : cases) {
            std::vector<std::string> arguments{command, directory()};
            arguments.insert(arguments.end(), c.option.begin(), c.option.end());
            // --help stands last on purpose. An unknown option is met before it and gives 64; a
            // known one is passed over, and the help then ends the run, so options with values
            // such as a made-up module path do no harm.
            arguments.push_back("--help");
            sao_test::program_result run = probe(arguments);
            const std::string &option = c.option[0];
            if (std::find(c.taken_by.begin(), c.taken_by.end(), command) != c.taken_by.end()) {
                EXPECT_EQ(run.exit_status, 0) << command << ' ' << option << ": " << run.err;
                EXPECT_THAT(run.out, StartsWith("usage: stars-probe " + command + " "));
            } else {
                EXPECT_EQ(run.exit_status, 64) << command << ' ' << option;
                EXPECT_THAT(run.err, HasSubstr("unknown option " + option + " for " + command))
                    << run.err;
            }
        }
    }
}

// The catalogue that install is given in its several published forms: 2,000
// synthetic records, one of them deleted and one of unknown magnitude.
class StarsProbeInstall : public StarsProbe {
protected:
    // Builds the records once for each test and counts their marks straight from the bytes, so the
    // numbers that install reports are compared with a count that does not use the program.
    // Indexes into a record are columns less 1: bytes()[6] is column 7, and substr(80, 4) is
    // columns 81 to 84.
    StarsProbeInstall() {
        std::vector<catalogue_record> records = sao_catalogue::synthetic_records(2000, 11);
        // One deleted record and one of unknown magnitude are set by hand, so that both counts are
        // at least 1 whatever the generator makes. Index 4 keeps the number 5 and with it the
        // order of the file.
        records[4] = sao_catalogue::format_record({5, 0, "", 0, 0, true});
        records[6].set(field::magnitude, "99.9");
        plain = sao_catalogue::catalogue_bytes(records);
        for (const catalogue_record &r : records) {
            deleted += r.bytes()[6] == 'D';
            unknown_magnitudes += r.bytes().substr(80, 4) == "99.9";
            // A deleted record is counted as deleted and not for its spectral type, since its
            // blank type would otherwise add to both of the counts below.
            if (r.bytes()[6] != 'D') {
                const char letter = r.bytes()[84];
                // Taken as an unsigned char because isalpha is undefined for negative values, and
                // a plain char may be signed.
                const unsigned char subclass = static_cast<unsigned char>(r.bytes()[85]);
                unnamed_classes += std::string_view("BAFGKM").find(letter) == std::string::npos;
                // A blank or a letter in column 86 gives a note: "K  " and "Ma " count here.
                // Another sign, as in "K+ ", does not; check lists that as a field without a
                // number, which would be a finding.
                no_subclass_digits += subclass == ' ' || std::isalpha(subclass) != 0;
            }
        }
    }

    // Writes `bytes` as the downloaded file and returns its path.
    std::string download(const std::string &bytes, const char *name = "sao.dat.gz") {
        // The name says nothing about the content: the default ends in .gz even when a test stores
        // plain text or a web page under it. Install has to go by the bytes, and these tests would
        // show it if it went by the name.
        fs::path file = scratch.path() / name;
        sao_catalogue::write_file(file, bytes);
        return file.string();
    }
    // The target of the installs, inside the scratch directory and beside the download. It is not
    // made here; a test that leaves it away asks install to make it.
    fs::path sky() const { return scratch.path() / "sky"; }
    // An SAO already in the target directory, which a failure must leave whole.
    std::string existing_sao() {
        // Making a directory that is there already is no error, so this can be called again in a
        // loop. The seven records come from another seed and another count than `plain`, so the
        // old file cannot be mistaken for a new one.
        fs::create_directory(sky());
        std::string old = sao_catalogue::catalogue_bytes(sao_catalogue::synthetic_records(7, 99));
        sao_catalogue::write_file(sky() / "SAO", old);
        return old;
    }

    // The catalogue as it should stand on the disk after an install: 2000 records of 205 bytes,
    // 410,000 in all. The tests derive the different downloads from it and compare the installed
    // file with it.
    std::string plain;
    int deleted = 0; // the catalogue's own marks, which install notes
    int unknown_magnitudes = 0;
    int unnamed_classes = 0; // spectral types: class other, subclass 0
    int no_subclass_digits = 0;
};

// Whatever form the download has, the file installed must be the same bytes as `plain`, and the
// report must name what was changed to get there. The cases go from the untouched text over single
// changes to several at once, from a file and from standard input.
TEST_F(StarsProbeInstall, MakesTheCatalogueFromEachPublishedFormAndLoadsIt) {
    std::string crlf = sao_test::crlf_copy(plain);
    // Cut between two records, after 205,000 bytes. The two halves are compressed apart and
    // joined, which is a valid gzip file of two members; a reader that stopped after the first
    // would install 1000 stars.
    std::string half = plain.substr(0, 1000 * 205);
    // `mends` holds the words that the report must have for the case, and an empty list means that
    // it must name no change. The number of blank lines is that of the lines and not of the bytes:
    // "\n \t\n\n  " is 4, the last one having no line end.
    struct case_ {
        const char *what;
        std::string source;
        bool on_standard_input;
        std::vector<const char *> mends; // as the report names them
    } cases[] = {
        {"plain", plain, false, {}},
        {"gzip", zlib_gzip(plain), false, {"decompressed from gzip"}},
        {"gzip on standard input", zlib_gzip(plain), true, {"decompressed from gzip"}},
        {"gzip of stored blocks", sao_test::gzip_file(plain), false, {"decompressed from gzip"}},
        {"two gzip members",
         zlib_gzip(half) + zlib_gzip(plain.substr(half.size())),
         false,
         {"decompressed from gzip"}},
        {"CR LF", crlf, false, {"CR LF line ends written as line feeds"}},
        {"no last line feed",
         plain.substr(0, plain.size() - 1),
         false,
         {"the last line end added"}},
        {"CR LF without the last line feed",
         crlf.substr(0, crlf.size() - 1),
         false,
         {"the last line end added"}},
        {"CR LF without the last line end",
         crlf.substr(0, crlf.size() - 2),
         true,
         {"the last line end added"}},
        {"Ctrl-Z", plain + "\x1a", false, {"the Ctrl-Z at the end dropped"}},
        {"gzip inside gzip",
         zlib_gzip(zlib_gzip(plain)),
         false,
         {"decompressed from gzip 2 times (gzip data inside gzip data)"}},
        {"gzip three deep, the outer one of stored blocks, on standard input",
         sao_test::gzip_file(zlib_gzip(zlib_gzip(plain))),
         true,
         {"decompressed from gzip 3 times"}},
        {"a byte-order mark",
         "\xEF\xBB\xBF" + plain,
         false,
         {"the byte-order mark at the start dropped"}},
        {"blank lines at the end",
         plain + "\n \t\n\n  ",
         false,
         {"4 blank lines at the end dropped"}},
        {"blank lines, then Ctrl-Z",
         plain + "\n\n\x1a",
         false,
         {"2 blank lines at the end dropped", "the Ctrl-Z at the end dropped"}},
        {"a text editor's copy: byte-order mark, CR LF, a blank line",
         "\xEF\xBB\xBF" + crlf + "\r\n",
         false,
         {"the byte-order mark at the start dropped", "CR LF line ends written as line feeds",
          "1 blank line at the end dropped"}},
        {"all of them, compressed, on standard input",
         zlib_gzip(crlf.substr(0, crlf.size() - 2) + "\x1a"),
         true,
         {"decompressed from gzip", "CR LF line ends written as line feeds",
          "the last line end added", "the Ctrl-Z at the end dropped"}},
    };
    for (const case_ &c : cases) {
        // Each case starts without a target directory, so none needs --force and each also tests
        // that install makes the directory.
        fs::remove_all(sky());
        std::string source = download(c.source);
        sao_test::run_settings settings;
        // The same bytes are given through standard input, with "-" in place of the path. Nothing
        // on the command line then tells the name or the size of the source.
        if (c.on_standard_input) {
            settings.standard_input = source;
            source = "-";
        }
        sao_test::program_result run =
            probe({"install", source, sky().string(), "--module", module_option()}, settings);
        ASSERT_EQ(run.exit_status, 0) << c.what << "\n" << run.err;
        EXPECT_EQ(run.err, "") << c.what << ": no progress line unless on a terminal";
        EXPECT_EQ(file_bytes(sky() / "SAO"), plain) << c.what;
        EXPECT_EQ(names_in(sky()), only_sao) << c.what;
        // Records and bytes are those of the file written and not of the source, so the numbers
        // are the same in all cases, though a CR LF copy is larger and a compressed one smaller.
        EXPECT_THAT(run.out,
                    HasSubstr(": 2000 records, 410000 bytes, from " +
                              std::string(c.on_standard_input ? "standard input" : source)))
            << c.what;
        for (const char *mend : c.mends) {
            EXPECT_THAT(run.out, HasSubstr(mend)) << c.what;
        }
        // With nothing to mend the line must end directly after the source. The line feed in the
        // expected text is what excludes a remark behind it.
        if (c.mends.empty()) {
            EXPECT_THAT(run.out, HasSubstr("410000 bytes, from " + source + "\n")) << run.out;
        }
        // The counts come from the fixture, made from the bytes before any change. They are stated
        // as normal, so a user does not take them for damage done by the install.
        EXPECT_THAT(run.out,
                    HasSubstr("notes: records flagged deleted " + std::to_string(deleted) +
                              ", unknown magnitudes (99.9) " + std::to_string(unknown_magnitudes) +
                              ", spectral classes other " + std::to_string(unnamed_classes) +
                              ", no subclass digit " + std::to_string(no_subclass_digits) +
                              ", as in the real catalogue"))
            << c.what;
        // The lines come from the module's table for the new file, so the install is only reported
        // as done after the module has read the stars back and they agree with the records
        // written.
        EXPECT_THAT(run.out, HasSubstr("count: 2000\nname: \"SAO\"\nepoch: 2451545 (J2000.0)\n"
                                       "table: the same as the 2000 records written, star for "
                                       "star\n"))
            << c.what << "\n"
            << run.out;
    }
}

// Not the catalogue: refused with what it is instead and the next step (the
// file and the directory named, where FILE and DIR stand here), in one line
// on standard error, the findings on standard output; nothing written,
// neither into a new directory nor over an SAO that is there.
TEST_F(StarsProbeInstall, RefusesWhatIsNotTheCatalogueAndWritesNothing) {
    // Forty records with one bad field, in the eighth. It is the catalogue by its form, so the
    // refusal rests on the content, and the finding on standard output must name the record.
    std::vector<catalogue_record> damaged = sao_catalogue::synthetic_records(40, 12);
    damaged[7].set(field::ra_minutes, "xx");
    std::string binary(4096, '\0');
    for (std::size_t k = 0; k < binary.size(); ++k) {
        // Fills the block with bytes from a fixed multiplication, so that they are mixed but the
        // same in every run. Random data could by chance have a line feed where a record's end is
        // expected and change the message.
        binary[k] = static_cast<char>((k * 2654435761u) >> 13);
    }
    // Three records wrapped in 17 layers of gzip, one more than the 16 that install unpacks. The
    // content is sound; the depth alone is the reason for refusing it.
    std::string nested = plain.substr(0, 3 * 205);
    for (int k = 0; k < 17; ++k) {
        nested = zlib_gzip(nested);
    }
    const char *unsound = "its records are not all sound";
    // FILE and DIR in the messages stand for the paths and are filled in by the loop. `details` is
    // for the two cases in which the source is the catalogue but not a sound one; they print
    // findings, while the others leave standard output empty.
    struct case_ {
        const char *what;
        std::string source;
        std::string message;      // on standard error
        const char *details = ""; // on standard output
    } cases[] = {
        {"web page", sao_test::html_error_page(),
         "it is a web page (HTML), what a failed download"},
        {"web page, compressed", zlib_gzip(sao_test::html_error_page()), "it is a web page (HTML)"},
        {"zip", sao_test::zip_file(plain),
         "it is a zip archive, not the catalogue; unpack it (unzip FILE on Linux; tar -xf FILE on "
         "Windows 10 and later), then stars-probe install the catalogue file from it into DIR"},
        {".tar.gz", zlib_gzip(sao_test::tar_file(plain)),
         "it is a tar archive compressed with gzip (a .tar.gz or .tgz download), not the "
         "catalogue; unpack it with tar -xf FILE (on Linux, and on Windows 10 and later), then "
         "stars-probe install the catalogue file from it into DIR"},
        {".tar", sao_test::tar_file(plain),
         "it is a tar archive (a .tar download), not the catalogue; unpack it with tar -xf FILE"},
        {".bz2", sao_test::bzip2_start(plain.substr(0, 300)),
         "it is bzip2-compressed data (a .bz2 download), not the catalogue; install does not "
         "decompress it: on Linux, bunzip2 -c FILE | stars-probe install - DIR (for a .tar.bz2, "
         "tar -xf FILE); on Windows, unpack it with 7-Zip"},
        {".xz", sao_test::xz_start(plain.substr(0, 300)),
         "it is xz-compressed data (a .xz download), not the catalogue; install does not "
         "decompress it: on Linux, xz -dc FILE | stars-probe install - DIR (for a .tar.xz, "
         "tar -xf FILE); on Windows, unpack it with 7-Zip"},
        {".Z", sao_test::compress_start(plain.substr(0, 300)),
         "it is data compressed with compress (a .Z download), not the catalogue; install does "
         "not decompress it: on Linux, gzip -dc FILE | stars-probe install - DIR; on Windows"},
        {"gzip 17 deep", nested, "it is gzip data inside gzip data more than 16 times over"},
        {"another record length", sao_test::other_record_length(plain, 180),
         "it is not the catalogue (no line end in column 205, as its records have): it is text "
         "lines of 180 columns, not the catalogue's 204"},
        {"binary data", binary,
         "it is not the catalogue (no line end in column 205, as its records "
         "have): it is binary data"},
        {"empty", "", "it is empty"},
        {"blank lines only", "\n \n\r\n", "it holds only blank lines"},
        {"less than a record", plain.substr(0, 100), "it holds 100 bytes, not one whole record"},
        {"bytes after the last record", plain + "12345", unsound,
         "bytes after the last whole record: 1\n"},
        {"a damaged record", sao_catalogue::catalogue_bytes(damaged), unsound,
         "fields without a number: 1\n  record 8: right ascension minutes (columns 153-154)\n"},
    };
    for (const case_ &c : cases) {
        fs::remove_all(sky());
        std::string source = download(c.source);
        std::string message = c.message;
        // Replaces each placeholder as long as it is found. The loop ends only because the path
        // put in does not contain the placeholder: a scratch path with FILE or DIR in capitals
        // would be found again and again.
        for (auto [name, path] : {std::pair{"FILE", source}, std::pair{"DIR", sky().string()}}) {
            for (std::size_t at; (at = message.find(name)) != std::string::npos;) {
                message.replace(at, std::strlen(name), path);
            }
        }
        sao_test::program_result run =
            probe({"install", source, sky().string(), "--module", module_option()});
        EXPECT_EQ(run.exit_status, 2) << c.what;
        EXPECT_THAT(run.err, StartsWith("stars-probe: ")) << c.what;
        EXPECT_THAT(run.err, HasSubstr(source + " is not installed: " + message)) << c.what << "\n"
                                                                                  << run.err;
        EXPECT_THAT(run.err, ::testing::EndsWith("; nothing was written\n")) << c.what;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << "\n" << run.err;
        if (*c.details == '\0') {
            EXPECT_EQ(run.out, "") << c.what;
        } else {
            EXPECT_THAT(run.out, HasSubstr(c.details)) << c.what;
        }
        // The target directory was removed at the start of the case, so its absence now shows that
        // a refused source does not leave an empty directory behind.
        EXPECT_FALSE(fs::exists(sky())) << c.what;

        // The same source again, now with a catalogue in place and --force given. The permission
        // to replace is not enough: the old file must keep its bytes and the message must say so.
        std::string old = existing_sao();
        run = probe({"install", source, sky().string(), "--force", "--module", module_option()});
        EXPECT_EQ(run.exit_status, 2) << c.what;
        EXPECT_THAT(run.err, HasSubstr("SAO is as it was\n")) << c.what;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << "\n" << run.err;
        EXPECT_EQ(file_bytes(sky() / "SAO"), old) << c.what;
        EXPECT_EQ(names_in(sky()), only_sao) << c.what;
    }
}

// A failure half-way through, after the old file could have been touched:
// the SAO that was there stays whole and no partial file is left.
TEST_F(StarsProbeInstall, KeepsAnExistingCatalogueWholeWhenItFailsHalfWay) {
    std::string gz = zlib_gzip(plain);
    std::string flipped = gz;
    // Turns all the bits of 16 bytes in the middle of the stream. What comes before is still
    // sound, so the fault shows after part of the data was unpacked and not at the header, where
    // it would be too early for this test.
    for (std::size_t k = gz.size() / 2; k < gz.size() / 2 + 16; ++k) {
        flipped[k] = static_cast<char>(~flipped[k]);
    }
    // file_size_limit is 0 for a case without a limit. In the case of the full disk it is 64 KiB,
    // and the source is sound: 410,000 bytes cannot fit, so the write itself fails part of the
    // way.
    struct case_ {
        const char *what;
        std::string source;
        const char *message;
        std::uint64_t file_size_limit = 0;
    };
    // The last eight bytes of a gzip member are its checksum and its length. Replacing them leaves
    // data that unpacks completely, so the third case fails at the very end, when all the records
    // have been seen.
    std::vector<case_> cases = {
        {"corrupt gzip stream", flipped, "its gzip stream is corrupt"},
        {"gzip stream cut short", gz.substr(0, gz.size() / 2), "its gzip stream is cut short"},
        {"a CRC that does not match", gz.substr(0, gz.size() - 8) + std::string(8, '\x55'),
         "its gzip stream is corrupt"},
    };
#if !defined(_WIN32)
    // A full disk as a user without a file system of their own meets one:
    // the file-size limit (ulimit -f) stops the write at 64 KiB.
    cases.push_back({"a full disk", plain, "cannot write", 64 * 1024});
#endif
    for (const case_ &c : cases) {
        std::string old = existing_sao();
        sao_test::run_settings settings;
        settings.file_size_limit = c.file_size_limit;
        // --force is given so that the presence of the old file is not the reason for the failure.
        // What is tested is that the replacement is held back until the new file is complete.
        sao_test::program_result run = probe(
            {"install", download(c.source), sky().string(), "--force", "--module", module_option()},
            settings);
        EXPECT_EQ(run.exit_status, 2) << c.what;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.what << "\n" << run.err;
        EXPECT_THAT(run.err, HasSubstr("SAO is as it was\n")) << c.what;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(file_bytes(sky() / "SAO"), old) << c.what;
        // The directory is looked at as a whole because a failed write may have begun a temporary
        // file; it has to be gone again when the program ends.
        EXPECT_EQ(names_in(sky()), only_sao) << c.what;
    }
}

// The module is loaded and reads the new file before anything is renamed:
// a module that cannot be loaded, that is not a stars module, or that
// refuses the file leaves the SAO that was there as it was, and a new
// directory is not left behind.
TEST_F(StarsProbeInstall, NothingIsReplacedUnlessTheModuleReadsTheNewFile) {
    // `module_said` is the complete standard output expected. A module that refuses a file prints
    // its own line there, in front of the program's message on standard error, while the two
    // libraries that are never asked to read leave it empty.
    struct case_ {
        const char *what;
        std::string module;
        const char *message;
        const char *module_said = ""; // the module's own line, on standard output
    } cases[] = {
        {"a module that is not there", (scratch.path() / "none.so").string(),
         "cannot load the module"},
        {"a library that is not a stars module", NO_ENTRY_POINT_MODULE,
         "has no entry point orvane_stars_table_read"},
        {"a module that refuses the file", REFUSING_MODULE,
         "cannot read the new file (its message is above)", "SAO format Error\n"},
    };
    // The source is sound in all cases. The module alone decides the outcome, and so the checks of
    // the records have already passed when it is tried.
    std::string source = download(zlib_gzip(plain));
    for (const case_ &c : cases) {
        std::string old = existing_sao();
        sao_test::program_result run =
            probe({"install", source, sky().string(), "--force", "--module", c.module});
        EXPECT_EQ(run.exit_status, 2) << c.what;
        EXPECT_THAT(run.err, StartsWith("stars-probe: ")) << c.what;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.what << "\n" << run.err;
        EXPECT_THAT(run.err, ::testing::EndsWith("SAO is as it was\n")) << c.what;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // Equality, not a search: the report of a finished install must not appear, not even in
        // part, when the module did not read the file.
        EXPECT_EQ(run.out, c.module_said) << c.what;
        EXPECT_EQ(file_bytes(sky() / "SAO"), old) << c.what;
        EXPECT_EQ(names_in(sky()), only_sao) << c.what;

        // Two levels that do not exist. Install needs a directory before the module can read the
        // new file, so it may have made both by the time the module fails.
        fs::path fresh = scratch.path() / "new" / "sky";
        run = probe({"install", source, fresh.string(), "--module", c.module});
        EXPECT_EQ(run.exit_status, 2) << c.what;
        EXPECT_THAT(run.err, ::testing::EndsWith("; nothing was written\n")) << c.what;
        // Looks at the upper of the two levels. Removing only the last directory would leave "new"
        // behind, and the message has just said that nothing was written.
        EXPECT_FALSE(fs::exists(scratch.path() / "new")) << c.what;
    }
}

// DIR/SAO names the file, not the directory: a target whose last part is
// SAO and that is not an existing directory is refused with the command
// that was meant, and so is a DIR whose SAO is a directory.  A directory
// that is there and happens to be named SAO is a directory like any other.
TEST_F(StarsProbeInstall, ATargetNamingTheCatalogueFileIsRefusedWithTheCommandMeant) {
    std::string source = download(plain, "sao.dat");
    // The part of the message that all cases with a wrong target share. It spells out the
    // corrected command with the paths of this call, so that it can be copied; options such as
    // --force are repeated after it.
    std::string meant = "names the catalogue file itself; install takes the directory that holds "
                        "it: stars-probe install " +
                        source + " " + sky().string();
    // `before` sets the scene and runs after the target directory was cleared; as a plain function
    // pointer it takes the directory as its argument. `catalogue_there` is separate because the
    // old bytes have to be kept for the comparison.
    struct case_ {
        const char *what;
        bool catalogue_there;
        void (*before)(const fs::path &sky);
        std::string target;
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {"DIR/SAO, nothing there",
         false,
         [](const fs::path &) {},
         (sky() / "SAO").string(),
         {},
         meant + " (for a new directory named SAO, make it first)\n"},
        {"DIR/SAO/, nothing there",
         false,
         [](const fs::path &) {},
         (sky() / "SAO").string() + "/",
         {},
         meant + " (for"},
        {"DIR/SAO, the catalogue file there",
         true,
         [](const fs::path &) {},
         (sky() / "SAO").string(),
         {"--force"},
         meant + " --force (for"},
        {"DIR whose SAO is a directory",
         false,
         [](const fs::path &sky) { fs::create_directories(sky / "SAO"); },
         sky().string(),
         {"--force"},
         "cannot install as " + (sky() / "SAO").string() +
             ": it is a directory, where the catalogue file goes; move it away or remove it "
             "first\n"},
    };
    for (const case_ &c : cases) {
        fs::remove_all(sky());
        std::string old;
        if (c.catalogue_there) {
            old = existing_sao();
        }
        c.before(sky());
        // What stands in the directory differs from case to case, from nothing to a directory
        // named SAO, so the list is taken just before the run and compared with the one after it.
        std::vector<std::string> names = names_in(sky());
        std::vector<std::string> arguments{"install", source, c.target, "--module",
                                           module_option()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        sao_test::program_result run = probe(arguments);
        EXPECT_EQ(run.exit_status, 2) << c.what;
        // Two kinds of message are in the table. Those that begin with "cannot" are complete; the
        // others start with the target as it was typed, including a slash at its end, which is put
        // in front here.
        std::string message =
            c.message.find("cannot") == 0 ? c.message : c.target + " " + c.message;
        EXPECT_THAT(run.err, StartsWith("stars-probe: " + message)) << c.what << "\n" << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(names_in(sky()), names) << c.what;
        if (!old.empty()) {
            EXPECT_EQ(file_bytes(sky() / "SAO"), old) << c.what;
        }
    }

    // The counterpart of the refusals: now the directory SAO is really there, so the name is no
    // mistake. The catalogue goes inside and its path ends in SAO/SAO.
    fs::remove_all(sky());
    fs::create_directories(sky() / "SAO");
    sao_test::program_result run =
        probe({"install", source, (sky() / "SAO").string(), "--module", module_option()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(file_bytes(sky() / "SAO" / "SAO"), plain);
}

// The partial files that a killed install or sample left in the target
// directory go at the next install, and it says so; files of other names,
// other targets' partial files, directories and other directories are left.
TEST_F(StarsProbeInstall, RemovesThePartialFilesThatAKilledInstallLeft) {
    existing_sao();
    // Both names that a partial file can have: with six letters or digits at the end, and with the
    // target's name after these. The second test list below differs from this form in one point
    // each.
    const std::vector<std::string> leftovers = {".SAO.partial.Ab3dEf.SAO", ".SAO.partial.q1w2e3"};
    // Near misses that must stay: another ending, too few characters, no dot in front, another
    // target, signs that are neither letters nor digits, and an ordinary name. Removing by a loose
    // pattern would take a user's file.
    const std::vector<std::string> others = {".SAO.partial.ab12cd.txt", ".SAO.partial.abc",
                                             "SAO.partial.ab12cd",      ".sky.svg.partial.ab12cd",
                                             ".SAO.partial.a-b_cd.SAO", "notes.txt"};
    for (const std::string &name : leftovers) {
        sao_catalogue::write_file(sky() / name, plain.substr(0, 205 * 30));
    }
    for (const std::string &name : others) {
        sao_catalogue::write_file(sky() / name, "kept");
    }
    // The name fits but it is a directory, so it must be left. It is added to the expected names
    // below and also must not be counted in the message.
    fs::create_directory(sky() / ".SAO.partial.zz99zz");
    fs::create_directory(scratch.path() / "elsewhere");
    sao_catalogue::write_file(scratch.path() / "elsewhere" / ".SAO.partial.Xy12Zz.SAO", "kept");

    sao_test::program_result run =
        probe({"install", download(plain), sky().string(), "--force", "--module", module_option()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // The message gives the number and the names, in the order of the list above, which is sorted.
    // The user learns in this way of files that disappear without having been named on the command
    // line.
    EXPECT_THAT(run.out, HasSubstr("removed from " + sky().string() +
                                   " 2 partial files that an install that did not finish left: " +
                                   leftovers[0] + ", " + leftovers[1] + "\n"));
    std::vector<std::string> expected = others;
    expected.push_back(".SAO.partial.zz99zz");
    expected.push_back("SAO");
    // Sorted because names_in sorts; the entries were added without regard to the order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(sky()), expected);
    EXPECT_EQ(file_bytes(sky() / "SAO"), plain);
    EXPECT_EQ(names_in(scratch.path() / "elsewhere"),
              std::vector<std::string>{".SAO.partial.Xy12Zz.SAO"});
    // check names the ones it finds beside the catalogue it reads.
    sao_catalogue::write_file(scratch.path() / "elsewhere" / "SAO", plain);
    run = probe({"check", (scratch.path() / "elsewhere").string()});
    EXPECT_THAT(run.out, HasSubstr("left over: .SAO.partial.Xy12Zz.SAO, a partial file of an "
                                   "install that was stopped"));

    // A second install over the first. With nothing left to remove, the word "partial" must be
    // missing altogether, even though the directory of that name and the near misses are still
    // there.
    run =
        probe({"install", download(plain), sky().string(), "--force", "--module", module_option()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out.find("partial"), std::string::npos) << "none left to remove: " << run.out;
}

// Without --force an existing catalogue is kept, although the source is sound, and the message
// names the option that would replace it. The same command with the option then replaces it, which
// shows that nothing else stood in the way.
TEST_F(StarsProbeInstall, ReplacesAnExistingCatalogueOnlyWithForce) {
    std::string old = existing_sao();
    std::string source = download(plain, "SAO.txt");
    sao_test::program_result run =
        probe({"install", source, sky().string(), "--module", module_option()});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, "stars-probe: " + (sky() / "SAO").string() +
                           " exists (it may be the real catalogue); --force replaces it\n");
    EXPECT_EQ(file_bytes(sky() / "SAO"), old);

    run = probe({"install", source, sky().string(), "--force", "--module", module_option()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(file_bytes(sky() / "SAO"), plain);
    EXPECT_EQ(names_in(sky()), only_sao);
}

#if !defined(_WIN32)
// stars-probe install reading standard input from a pipe that the test
// feeds, its standard error on `error_descriptor`, its output discarded.
struct piped_install {
    // Both members stay at -1 until the pipe and the fork have worked. The constructor cannot
    // report a failure, so a test has to ask for child >= 0 before it uses the object.
    pid_t child = -1;
    int feed = -1; // the pipe's writing end

    // Makes the pipe first and forks then, so both processes have both ends and each closes the
    // one it does not use. The child turns the ends into its standard streams and becomes the
    // program; the parent keeps the writing end in `feed`.
    piped_install(const std::vector<std::string> &arguments, int error_descriptor) {
        int ends[2];
        if (pipe(ends) != 0) {
            return;
        }
        // execv wants pointers to characters that are not const, hence the casts; it does not
        // change the strings. The list is built before the fork, points into `arguments`, which
        // lives through the constructor, and must end with a null pointer.
        std::vector<char *> argv{const_cast<char *>(STARS_PROBE_PATH)};
        for (const std::string &argument : arguments) {
            argv.push_back(const_cast<char *>(argument.c_str()));
        }
        argv.push_back(nullptr);
        child = fork();
        if (child == 0) {
            int discard = open("/dev/null", O_WRONLY);
            dup2(ends[0], STDIN_FILENO);
            dup2(discard, STDOUT_FILENO);
            dup2(error_descriptor, STDERR_FILENO);
            // The child has to give up its copy of the writing end. A pipe reports its end only
            // when no writer is left, so with this copy open the program would wait for input from
            // itself and not finish after end_input.
            close(ends[1]);
            execv(STARS_PROBE_PATH, argv.data());
            // Reached only if execv failed. _exit leaves at once, without running the exit
            // handlers or writing out the buffers that the child copied from the test program,
            // which would repeat its output.
            _exit(127);
        }
        close(ends[0]);
        feed = ends[1];
    }

    // The pipe blocks, so write returns when all the bytes are in it, which may take until the
    // program has read enough of them. Anything less than the full length counts as a failure.
    bool send(std::string_view bytes) const {
        return ::write(feed, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // Closes the only writing end that is left, which the program sees as the end of its input.
    // Until this is called, an install from "-" keeps waiting for more.
    void end_input() {
        close(feed);
        feed = -1;
    }
    // Returns the raw status, so that a caller can tell an exit from a death by a signal with the
    // usual macros. It blocks until the child has ended and is to be called once, as the child is
    // gone afterwards.
    int wait() const {
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
};
#endif

// On a terminal, a source that arrives slowly shows the bytes and records
// read so far on one line, which is cleared at the end.  (Every other test
// gives standard error to a file: no progress there.)
TEST_F(StarsProbeInstall, ShowsItsProgressOnATerminal) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs a POSIX pseudo-terminal";
#else
    // openpty gives two descriptors: what the program writes to `terminal_side`, as if to its
    // terminal, the test reads from `terminal`. This makes the program find a terminal on standard
    // error, the condition for its progress line.
    int terminal = -1;
    int terminal_side = -1;
    ASSERT_EQ(openpty(&terminal, &terminal_side, nullptr, nullptr, nullptr), 0);
    piped_install run({"install", "-", sky().string(), "--module", module_option()}, terminal_side);
    ASSERT_GE(run.child, 0);
    // The program has its own copy by now. If the test kept this one, the terminal would still
    // have an open user after the program's end, and the reading loop below would not come to its
    // end.
    close(terminal_side);
    // A slow pipe: the catalogue in ten pieces over about two seconds.
    const std::size_t piece = plain.size() / 10 + 1;
    // A piece is 410000 / 10 + 1 = 41001 bytes, so ten are enough, and the last one, 40991 bytes,
    // is cut to what is left by substr. The pieces do not end at record borders, so the program
    // has to join records across its reads.
    for (std::size_t at = 0; at < plain.size(); at += piece) {
        ASSERT_TRUE(run.send(std::string_view(plain).substr(at, piece)));
        usleep(200'000);
    }
    run.end_input();
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, static_cast<std::size_t>(n)); // ends in EIO once the child is gone
    }
    close(terminal);
    // The output is read to its end before this wait. The other way round, a program that filled
    // the terminal's buffer would stop and the two would wait for each other.
    int status = run.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(file_bytes(sky() / "SAO"), plain);
    EXPECT_TRUE(std::regex_search(shown, std::regex(R"(\rreading: \d+ bytes, \d+ records so far)")))
        << shown;
    // The line is renewed with carriage returns, and a line feed would mean that it scrolled. The
    // 60 spaces and the carriage return expected last wipe it and put the cursor back at the
    // start.
    EXPECT_EQ(shown.find('\n'), std::string::npos) << "one line, rewritten in place: " << shown;
    EXPECT_THAT(shown, ::testing::EndsWith(std::string(60, ' ') + "\r")) << shown;
#endif
}

// From a file whose size is known, the progress is a percentage, and it
// goes on through the check, the write and the flush to the disk, each step
// after the one before on the same line.
TEST_F(StarsProbeInstall, ShowsAPercentageThroughTheWriteAndTheFlush) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs a POSIX pseudo-terminal";
#else
    int terminal = -1;
    int terminal_side = -1;
    ASSERT_EQ(openpty(&terminal, &terminal_side, nullptr, nullptr, nullptr), 0);
    // The CR LF copy has 2000 * 206 = 412,000 bytes and the file written has 410,000. The two
    // sizes differ, so the steps below show which of them each percentage is measured against.
    std::string crlf = sao_test::crlf_copy(plain);
    piped_install run({"install", download(crlf), sky().string(), "--module", module_option()},
                      terminal_side);
    ASSERT_GE(run.child, 0);
    close(terminal_side);
    // The source is a file this time, so nothing is sent and the pipe is closed at once.
    run.end_input();
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    close(terminal);
    int status = run.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(file_bytes(sky() / "SAO"), plain);
    const std::string steps[] = {
        "\rreading: 100% of " + std::to_string(crlf.size()) + " bytes",
        "\rchecking: 2000 records",
        "\rwriting: 0% of 410000 bytes",
        "\rwriting: 100% of 410000 bytes",
        "\rwriting: flushing to the disk",
    };
    std::size_t at = 0;
    for (const std::string &step : steps) {
        // The search for a step starts behind the one found before, so the steps must come in this
        // order. Each begins with a carriage return, which shows that it was written over the
        // previous one.
        std::size_t found = shown.find(step, at);
        // Stops the test at the first step that is missing, because the position for the next
        // search would make no sense without it.
        ASSERT_NE(found, std::string::npos)
            << "no " << step.substr(1) << " after byte " << at << " of " << shown;
        at = found + step.size();
    }
    EXPECT_EQ(shown.find('\n'), std::string::npos) << "one line, rewritten in place: " << shown;
    EXPECT_THAT(shown, ::testing::EndsWith(std::string(60, ' ') + "\r")) << shown;
#endif
}

// Ctrl-C while the download still comes in: the SAO that was there is
// whole and nothing else is left in the directory.
TEST_F(StarsProbeInstall, AnInterruptWhileReadingLeavesTheExistingCatalogueWhole) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs POSIX signals";
#else
    std::string old = existing_sao();
    piped_install run({"install", "-", sky().string(), "--force", "--module", module_option()},
                      STDERR_FILENO);
    ASSERT_GE(run.child, 0);
    // Half of the catalogue is 205,000 bytes, more than a pipe holds by default on Linux, so send
    // returns there only when the program has started to read. The pipe stays open, and the
    // program is left waiting for the rest.
    ASSERT_TRUE(run.send(std::string_view(plain).substr(0, plain.size() / 2)));
    usleep(300'000);
    kill(run.child, SIGINT);
    // The wait comes before end_input, so that the signal is the only thing that can end the
    // program. Had the input been closed first, the end could have come from a source cut short,
    // with an exit status instead of a signal.
    int status = run.wait();
    run.end_input();
    // The program must die of the signal and not exit with a number of its own, so that the shell
    // that started it sees an interrupt.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(file_bytes(sky() / "SAO"), old);
    EXPECT_EQ(names_in(sky()), only_sao);
#endif
}

// A directory is taken as its bytes, as the module takes it: on Linux as
// they are; on Windows in the program's code page, UTF-8, so that "\xC4",
// Latin capital A with diaeresis in this test's code page 1252, reaches it
// as that letter and is written back in UTF-8.
TEST_F(StarsProbeInstall, EveryCommandTakesADirectoryAsItsBytes) {
    // On Linux a lone byte C4 is not valid UTF-8, so this name fails if any step on the way, in a
    // command, a message or the module, converts it to text and back.
    std::string observatory = directory() + "/Sternwarte-\xC4";
    sao_test::program_result run =
        probe({"install", download(plain), observatory, "--module", module_option()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("table: the same as the 2000 records written"));
    run = probe({"summary", observatory, "--module", module_option()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("result: 2000\n"));
    run = probe({"check", observatory});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("records: 2000 of 205 bytes"));
    std::string svg = observatory + "/sky.svg";
    run = probe({"chart", observatory, "-o", svg, "--module", module_option()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
#if defined(_WIN32)
    EXPECT_EQ(run.out, directory() + "/Sternwarte-\xC3\x84/sky.svg\n");
#else
    // chart prints the path of the file it wrote, and on Linux that has to be the very bytes given
    // on the command line.
    EXPECT_EQ(run.out, svg + "\n");
#endif
}

// Folder names as Windows users have them: any script (stars-probe.exe runs
// with UTF-8 as its code page), and a quoted one ending in a backslash, as
// cmd passes "C:\Sky Two\" (which the C runtime alone would read as
// C:\Sky Two").  On Linux the same names are plain bytes.
TEST_F(StarsProbeInstall, FolderNamesAsUsersTypeThem) {
    std::string source = download(plain);
    sao_test::run_settings wide;
    wide.utf8_arguments = true;
    fs::path star_chart = scratch.path() / fs::path(u8"\u661F\u56F3"); // 星図
    // The same folder as above, spelled in UTF-8 bytes, since the arguments are passed as such: E6
    // 98 9F and E5 9B B3 are the two characters. make_preferred turns the slash into the separator
    // of the platform, as a user there would type it.
    std::string star_chart_text =
        directory() + (fs::path("/").make_preferred().string()) + "\xE6\x98\x9F\xE5\x9B\xB3";
    sao_test::program_result run =
        probe({"install", source, star_chart_text, "--module", module_option()}, wide);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(file_bytes(star_chart / "SAO"), plain);
    run = probe({"summary", star_chart_text, "--module", module_option()}, wide);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("result: 2000\n"));
    run = probe({"check", star_chart_text}, wide);
    EXPECT_EQ(run.exit_status, 0) << run.out;
#if defined(_WIN32)
    fs::path sky_two = scratch.path() / "Sky Two";
    fs::create_directory(sky_two);
    sao_test::run_settings typed;
    // Hands the words over as a command line in the form it was typed, so that the quotes and the
    // backslash reach the program's own reading of it.
    typed.typed_command_line = true;
    // As typed: the source plain, the folder quoted with its backslash, and
    // options after it, which must stay options.
    std::string folder = "\"" + sky_two.string() + "\\\"";
    run = probe({"install", source, folder, "--module", module_option()}, typed);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(file_bytes(sky_two / "SAO"), plain);
    run = probe({"summary", folder, "--module", module_option()}, typed);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("result: 2000\n"));
    // The option after the folder is the real test here. If the backslash took the closing quote
    // with it, the rest of the line would become part of the folder's name and --max would not be
    // seen.
    run = probe({"check", folder, "--max", "3"}, typed);
    EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr(sky_two.string() + "\\SAO"));
#endif
}

// check takes the directory, with or without its separator, or the file
// itself; a directory whose catalogue has another name is told the one the
// module looks for.
TEST_F(StarsProbe, CheckTakesTheDirectoryOrTheFile) {
    // The same count and seed as in the next line, so these bytes are those of the file in the
    // directory. They are stored again below under other names, and only the name can then make a
    // difference.
    std::string catalogue =
        sao_catalogue::catalogue_bytes(sao_catalogue::synthetic_records(12, 16));
    write(sao_catalogue::synthetic_records(12, 16));
    const std::string file = scratch.catalogue().string();
    const std::string report_after_file_line =
        "records: 12 of 205 bytes, 0 bytes after the last whole record\n";
    // The three ways to name the same catalogue lead to the same report. The remark that begins
    // with "name: " is for a file not called SAO and must be missing in all three.
    for (const std::string &argument : {directory(), directory() + "/", file}) {
        sao_test::program_result run = probe({"check", argument});
        EXPECT_EQ(run.exit_status, 0) << argument << "\n" << run.err;
        EXPECT_THAT(run.out, HasSubstr(report_after_file_line)) << argument;
        EXPECT_EQ(run.out.find("name: "), std::string::npos) << argument;
    }
    fs::path downloaded = scratch.path() / "sao.dat";
    sao_catalogue::write_file(downloaded, catalogue);
    sao_test::program_result run = probe({"check", downloaded.string()});
    // A file of another name can be checked by its path: the records are sound, so the status is
    // 0, and the name is a remark that leads to the install command.
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("name: the module reads only a file named SAO; stars-probe "
                                   "install " +
                                   downloaded.string() + " DIR installs this one as DIR/SAO\n"));

    std::vector<const char *> other_names = {"SAO.dat", "sao.dat"};
#if !defined(_WIN32)
    other_names.push_back("sao"); // Windows opens sao for SAO
#endif
    for (std::size_t k = 0; k < other_names.size(); ++k) {
        const char *name = other_names[k];
        // A folder of its own, whatever the case of the file system's names.
        fs::path folder = scratch.path() / ("folder-" + std::to_string(k));
        fs::create_directory(folder);
        sao_catalogue::write_file(folder / name, catalogue);
        run = probe({"check", folder.string()});
        EXPECT_EQ(run.exit_status, 2) << name;
        // The message puts together what was looked for, what was found in its place and the
        // command that sets it right, with this folder as source directory and target. In the
        // folder itself nothing is renamed by check.
        EXPECT_EQ(run.err, "stars-probe: there is no file SAO in " + folder.string() +
                               ", the name the module looks for; " + (folder / name).string() +
                               " is there: stars-probe install " + (folder / name).string() + " " +
                               folder.string() + " installs it as SAO\n")
            << name;
        // summary must give the same hint. A user who meets the problem there first should not
        // have to run check to learn that just the name is wrong.
        run = probe({"summary", folder.string(), "--module", module_option()});
        EXPECT_EQ(run.exit_status, 2) << name;
        EXPECT_THAT(run.err, HasSubstr((folder / name).string() + " is there")) << run.err;
    }
}

// check says what a file is when it is not the catalogue, and which command
// makes one of it.
TEST_F(StarsProbe, CheckNamesWhatAFileIsInsteadOfTheCatalogue) {
    std::string catalogue = sao_catalogue::catalogue_bytes(sao_catalogue::synthetic_records(20, 6));
    // The last two cases are the same heading with different causes: no bytes at all, and 204
    // bytes, which are the columns of one record without its line feed. The second still is a
    // star, so the message says how to get the line end back.
    struct case_ {
        const char *what;
        std::string bytes;
        const char *heading;
        const char *text;
    } cases[] = {
        {"gzip", zlib_gzip(catalogue), "not the catalogue: 1\n",
         "gzip-compressed data (a .gz download not yet decompressed); stars-probe install FILE "
         "DIR decompresses it"},
        {"web page", sao_test::html_error_page(), "not the catalogue: 1\n",
         "a web page (HTML), what a failed download saves; download the catalogue again"},
        {"zip", sao_test::zip_file(catalogue), "not the catalogue: 1\n", "a zip archive"},
        {"another record length", sao_test::other_record_length(catalogue, 190),
         "not the catalogue: 1\n", "text lines of 190 columns, not the catalogue's 204"},
        {"empty", "", "no whole record: 1\n", "the file is empty, not one whole record"},
        {"a record without its line feed", catalogue.substr(0, 204), "no whole record: 1\n",
         "the file holds 204 bytes, not one whole record (205 bytes: 204 columns and a line "
         "feed); the last record without its line end, which stars-probe install adds"},
    };
    for (const case_ &c : cases) {
        sao_catalogue::write_file(scratch.catalogue(), c.bytes);
        sao_test::program_result run = probe({"check", directory()});
        // The status is 1 and the text goes to standard output: check was able to do its work, and
        // that the file is something else is its result. A file that cannot be read at all gives
        // 2.
        EXPECT_EQ(run.exit_status, 1) << c.what << "\n" << run.out;
        EXPECT_THAT(run.out, HasSubstr(c.heading)) << c.what << "\n" << run.out;
        EXPECT_THAT(run.out, HasSubstr(c.text)) << c.what << "\n" << run.out;
        // None of these files has a record that could hold a finding, so a check that only counted
        // findings would call them clean. The words of the good verdict must not be there.
        EXPECT_EQ(run.out.find("no findings"), std::string::npos) << c.what;
    }
}

// Output that cannot be written is a failure of every command: one line,
// exit 2.
TEST_F(StarsProbe, EveryCommandFailsWhenItsOutputCannotBeWritten) {
    write(sao_catalogue::synthetic_records(30, 9));
    sao_catalogue::write_file(
        scratch.path() / "download",
        sao_catalogue::catalogue_bytes(sao_catalogue::synthetic_records(30, 9)));
    std::string svg = (scratch.path() / "sky.svg").string();
    std::string sky = (scratch.path() / "sky").string();
    // Besides the commands that write a report, the list has the help texts, the version and the
    // chart on standard output. For install, sample and chart the file may have been written, but
    // a report that got lost still counts as a failure.
    const std::vector<std::vector<std::string>> runs = {
        {"summary", directory(), "--module", module_option()},
        {"dump", directory(), "--module", module_option()},
        {"dump", directory(), "--format", "json", "--module", module_option()},
        {"check", directory()},
        {"chart", directory(), "-o", svg, "--module", module_option()},
        {"sample", (scratch.path() / "sampled").string(), "--count", "10"},
        {"install", (scratch.path() / "download").string(), sky, "--module", module_option()},
        {"--help"},
        {"check", "--help"},
        {"help", "chart"},
        {"chart", directory(), "-o", "-", "--module", module_option()},
        {"--version"},
    };
    fs::create_directory(scratch.path() / "sampled");
    for (const std::vector<std::string> &arguments : runs) {
        sao_test::run_settings settings;
        settings.output_fails = true;
        sao_test::program_result run = probe(arguments, settings);
        EXPECT_EQ(run.exit_status, 2) << arguments[0];
        // Output is usually buffered, so the fault may show only when the buffer is written at the
        // end. The message shows that the program looks at the result of that too and does not end
        // with 0.
        EXPECT_THAT(run.err, StartsWith("stars-probe: cannot write the output")) << arguments[0];
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// The count is checked before anything is written: the catalogue number
// has six columns.  The sample is written whole or not at all.
TEST_F(StarsProbe, SampleChecksItsCountFirstAndWritesTheFileWhole) {
    // The first two lie just outside the range at either end: 0, and 1000000, which needs seven
    // digits for six columns. The others are a negative number and a word. The catalogue does not
    // exist, so a file found afterwards was made by the refused run.
    for (const char *count : {"0", "1000000", "-1", "many"}) {
        sao_test::program_result run = probe({"sample", directory(), "--count", count});
        EXPECT_EQ(run.exit_status, 64) << count;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(scratch.catalogue())) << count;
    }
    EXPECT_THAT(probe({"sample", directory(), "--count", "1000000"}).err,
                HasSubstr("--count takes 1 to 999999 (the catalogue number has six columns), "
                          "not 1000000"));
    EXPECT_THAT(probe({"sample", directory(), "--count", "many"}).err,
                HasSubstr("not a valid count: many"));

    // The smallest count allowed. It also puts a small catalogue in place, whose bytes must
    // survive the two runs that fail below.
    ASSERT_EQ(probe({"sample", directory(), "--count", "1"}).exit_status, 0);
    std::string one = file_bytes(scratch.catalogue());
    EXPECT_EQ(one.size(), 205u);
    // --force allows the replacement, so the bad count is all that stops this run. It must be
    // found before the existing file is touched.
    sao_test::program_result refused =
        probe({"sample", directory(), "--count", "1000000", "--force"});
    EXPECT_EQ(refused.exit_status, 64);
    EXPECT_EQ(file_bytes(scratch.catalogue()), one) << "--force with a bad count replaced it";
#if !defined(_WIN32)
    // 2000 records take 410,000 bytes and the limit is 64 KiB, so the write fails on the way. The
    // old single record must still be there and no partial file beside it.
    sao_test::run_settings limited;
    limited.file_size_limit = 64 * 1024;
    sao_test::program_result full =
        probe({"sample", directory(), "--count", "2000", "--force"}, limited);
    EXPECT_EQ(full.exit_status, 2);
    EXPECT_THAT(full.err, HasSubstr("cannot write " + scratch.catalogue().string()));
    EXPECT_THAT(full.err, HasSubstr("nothing was written"));
    EXPECT_EQ(file_bytes(scratch.catalogue()), one);
    EXPECT_EQ(names_in(scratch.path()), only_sao);
#endif
}

// The version is joined to the texts by the compiler, so STARS_SAO_VERSION has to be a string
// literal. The output is compared as a whole, one line without anything else, so that a script can
// read it; the help must mention the option.
TEST_F(StarsProbe, VersionIsTheProjectsVersion) {
    sao_test::program_result run = probe({"--version"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "stars-probe " STARS_SAO_VERSION "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(probe({"--help"}).out, HasSubstr("'stars-probe --version'"));
}

// The manual page is made from the help texts: every command with its
// usage line, the version, and the exit statuses.
TEST_F(StarsProbe, TheManualPageHoldsEveryCommandFromItsHelp) {
#if defined(_WIN32)
    GTEST_SKIP() << "the manual page is made and installed on Linux";
#else
    std::string page = file_bytes(STARS_PROBE_MANUAL_PAGE);
    EXPECT_THAT(page, StartsWith(".TH STARS\\-PROBE 1 \"\" \"stars-probe " STARS_SAO_VERSION "\""));
    EXPECT_THAT(page, HasSubstr(".SH \"EXIT STATUS\""));
    // In the page's source a hyphen is written as \-, so that it stays a plain minus that can be
    // copied into a shell. The help texts have bare hyphens and are converted by this before they
    // are looked for in the page.
    auto roff = [](std::string text) {
        std::string out;
        for (char c : text) {
            out += c == '-' ? std::string("\\-") : std::string(1, c);
        }
        return out;
    };
    for (const char *command : {"install", "summary", "dump", "check", "chart", "sample"}) {
        std::string help = probe({command, "--help"}).out;
        // The first line of the help without "usage: " in front: the command with its arguments.
        // The page must have it as the heading of the command's section, and once more split into
        // the name, set bold, and the rest.
        std::string usage = help.substr(0, help.find('\n')).substr(std::string("usage: ").size());
        std::string name = "stars-probe " + std::string(command);
        EXPECT_THAT(page, HasSubstr(".SS \"" + roff(usage) + "\"")) << command;
        EXPECT_THAT(page,
                    HasSubstr(".B " + roff(name) + "\n" + roff(usage.substr(name.size() + 1))))
            << command;
        // The help's own last option line, as the page gives it.
        std::string details = help.substr(help.find("\n\n") + 2);
        // The help ends in a line feed, at size() - 1. Searching backwards from size() - 2 passes
        // over it and finds the one before the last line, so last_line is that line with its own
        // line feed.
        std::string last_line = details.substr(details.rfind('\n', details.size() - 2) + 1);
        EXPECT_THAT(page, HasSubstr(roff(last_line))) << command;
    }
    // Every example is a command line that the program takes.
    ASSERT_THAT(page, HasSubstr(".SH EXAMPLES\n"));
    // Both headings are asserted before the text between them is cut out, since a search that
    // found nothing would give a position that cannot be used.
    ASSERT_THAT(page, HasSubstr(".SH FILES\n"));
    std::string examples = page.substr(page.find(".SH EXAMPLES\n"));
    examples = examples.substr(0, examples.find(".SH FILES\n"));
    // Undoes the escaped hyphens, so that the lines read as a user would type them. The four
    // backslashes in the source are a pattern of one literal backslash.
    std::istringstream lines(std::regex_replace(examples, std::regex("\\\\-"), "-"));
    std::size_t tried = 0;
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 can match only at the start, so this skips all the lines that do
        // not begin with the program's name, such as formatting and explanations.
        if (line.rfind("stars-probe ", 0) != 0) {
            continue;
        }
        // Takes the words after the program's name and before a pipe. For "stars-probe dump DIR |
        // head" the space is at 11 and " |" at 20, so 9 characters from 12 on give "dump DIR ".
        // Without a pipe the length is huge and substr stops at the end of the line.
        std::istringstream words(line.substr(line.find(' ') + 1, line.find(" |") - line.find(' ')));
        std::vector<std::string> arguments(std::istream_iterator<std::string>(words), {});
        // With --help at the end the example is read and its options are judged, but nothing is
        // run, so the files it names need not exist.
        arguments.push_back("--help");
        sao_test::program_result run = probe(arguments);
        EXPECT_EQ(run.exit_status, 0) << line << ": " << run.err;
        EXPECT_THAT(run.out, StartsWith("usage: stars-probe " + arguments[0] + " ")) << line;
        ++tried;
    }
    // Makes sure that examples were found at all. If the page's layout changed so that no line
    // began with the name, the loop would pass without testing anything.
    EXPECT_GE(tried, 6u);
#endif
}

// Every command that loads the module describes its default in the same
// words, and the words are true: the program copied into a prefix laid out
// as they say, without the module beside it where they say "or else", loads
// the module from there.
TEST_F(StarsProbe, TheDefaultModuleIsDescribedOneWayAndTheDescriptionHolds) {
    std::string described;
    for (const char *command : {"install", "summary", "dump", "chart"}) {
        std::string help = probe({command, "--help"}).out;
        std::size_t at = help.find("  --module PATH   ");
        ASSERT_NE(at, std::string::npos) << command;
        std::string paragraph = help.substr(at);
        // The description runs over several lines and ends at an empty one, or at the end of the
        // help if the option is the last.
        paragraph = paragraph.substr(0, paragraph.find("\n\n"));
        // The first command's text becomes the model and is compared with itself; the other
        // commands must match it to the letter, including the line breaks.
        if (described.empty()) {
            described = paragraph;
        }
        EXPECT_EQ(paragraph, described) << command;
    }
    // The words, one line.
    std::string words = std::regex_replace(described, std::regex("\\s+"), " ");
    // The file name of the module differs between platforms, so it is taken from the path of the
    // built one and not written out here.
    std::string module_name = fs::path(module_option()).filename().string();
    EXPECT_THAT(words, HasSubstr("(default: " + module_name + " in the directory of this program"));

    write(sao_catalogue::synthetic_records(12, 1));
    fs::path prefix = scratch.path() / "prefix";
    fs::path bin = prefix / "bin";
    fs::create_directories(bin);
    fs::path program = bin / fs::path(STARS_PROBE_PATH).filename();
    // The copy keeps the permissions of the original, so it can be run. It has to be a copy: the
    // original sits in the build tree, where the module would be found next to it.
    fs::copy_file(STARS_PROBE_PATH, program);
    std::smatch installed;
    fs::path module = bin / module_name; // where a Windows prefix keeps it
    // The place is read out of the help text itself. If the words name a second place, the module
    // is put there and not beside the program, so the run works only if the program really looks
    // where its help says. The path is relative to bin; lexically_normal takes out the ".." parts.
    if (std::regex_search(words, installed, std::regex(" or else (\\S+) from that directory"))) {
        module = (bin / installed[1].str()).lexically_normal();
    }
    fs::create_directories(module.parent_path());
    fs::copy_file(module_option(), module);
    // Run directly and not through probe, because the program to start is the copy. No --module is
    // given, as the search is what is tested.
    sao_test::program_result run =
        sao_test::run_program(program.string(), {"summary", directory()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("result: 12\n"));
    std::string loaded = run.out.substr(0, run.out.find('\n'));
    ASSERT_THAT(loaded, StartsWith("module: "));
    // The first line of summary is "module: " and the path, 8 characters on. The files are
    // compared and not the spelling of the paths, which may differ; this also shows that the copy
    // in the prefix was loaded and not the one in the build tree.
    EXPECT_TRUE(fs::equivalent(loaded.substr(8), module)) << loaded;

    // The build tree: the module in the program's own directory.
    run = probe({"summary", directory()});
    // The other half of the description: with the module beside it, the program must take that
    // one, again without being told.
    EXPECT_EQ(run.exit_status, 0) << run.err;
    loaded = run.out.substr(0, run.out.find('\n'));
    ASSERT_THAT(loaded, StartsWith("module: "));
    EXPECT_TRUE(fs::equivalent(loaded.substr(8), module_option())) << loaded;
}

} // namespace
