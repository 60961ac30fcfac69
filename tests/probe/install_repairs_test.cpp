// SPDX-License-Identifier: MIT
// stars-probe check and install on what downloads and editors make of the
// catalogue: each form named by check, repaired by install byte for byte
// into the catalogue as published, or refused with why; a catalogue cut
// short refused unless a part is meant; errata installed, and named with
// their stars.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_writer.hpp"
#include "foreign_files.hpp"
#include "probe_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using probe_test::file_bytes;
using probe_test::module_option;
using probe_test::names_in;
using probe_test::probe;
using probe_test::StarsProbeInstall;
using probe_test::zlib_gzip;
using sao_writer::catalogue_record;
using sao_writer::field;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The catalogue's lines, each without its line feed.
std::vector<std::string> lines_of(const std::string &catalogue) {
    std::vector<std::string> lines;
    std::istringstream in(catalogue);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string joined(const std::vector<std::string> &lines, auto line_end) {
    std::string out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        out += lines[k] + line_end(k);
    }
    return out;
}

std::string without_trailing_blanks(std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// ASCII text as UTF-16 with its byte-order mark, as Windows editors save
// "Unicode".
std::string utf16(const std::string &text, bool little_endian) {
    std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : text) {
        out += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
}

// Each form as check names it and as install repairs it, into the
// catalogue as published, byte for byte: the record writer's catalogue,
// whose deleted records are blank after column 7 as the published ones are.
TEST_F(StarsProbeInstall, RepairsWhatEditorsAndDownloadsPlainlyDid) {
    const std::vector<std::string> lines = lines_of(plain);
    ASSERT_GE(deleted, 1);
    // A record whose last fields are blank as well: stripped, it ends where
    // a field ends.
    std::vector<std::string> blank_tail = lines;
    blank_tail[9].replace(183, 21, std::string(21, ' '));
    const std::string blank_tail_published = joined(blank_tail, [](std::size_t) { return "\n"; });
    auto stripped = [](const std::vector<std::string> &of) {
        std::vector<std::string> out;
        for (const std::string &line : of) {
            out.push_back(without_trailing_blanks(line));
        }
        return joined(out, [](std::size_t) { return "\n"; });
    };
    struct case_ {
        const char *what;
        std::string bytes;
        std::string published; // what install must write
        const char *check_heading;
        const char *install_says;
        const char *not_said = "(never said)";
    } cases[] = {
        {"trailing blanks stripped", stripped(lines), plain,
         "lines whose trailing blanks were stripped: ", "lines padded back to 204 columns"},
        {"trailing blanks stripped, last fields blank", stripped(blank_tail), blank_tail_published,
         "lines whose trailing blanks were stripped: ", "lines padded back to 204 columns"},
        {"a CR LF copy in which some lines lost their CR",
         joined(lines, [](std::size_t k) { return k % 7 == 3 ? "\n" : "\r\n"; }), plain,
         "lines with the other line end: ", "CR LF line ends written as line feeds"},
        {"an LF file with some CR LF lines",
         joined(lines, [](std::size_t k) { return k % 5 == 2 ? "\r\n" : "\n"; }), plain,
         "lines with the other line end: ", "with the other line end written with line feeds"},
        {"UTF-16, little-endian", utf16(plain, true), plain, "text saved as UTF-16: 1",
         "decoded from UTF-16"},
        {"UTF-16, big-endian, CR LF", utf16(sao_test::crlf_copy(plain), false), plain,
         "text saved as UTF-16: 1", "decoded from UTF-16, CR LF line ends written as line feeds"},
        {"NUL padding after the last record", plain + std::string(4096, '\0'), plain,
         "padding after the last record: 1", "4096 NUL bytes at the end dropped"},
        {"zero bytes after the gzip stream, as gunzip takes them",
         zlib_gzip(plain) + std::string(512, '\0'), plain, "gzip-compressed data: 1",
         "decompressed from gzip"},
        {"a CR LF copy without its last line end",
         [&] {
             std::string crlf = sao_test::crlf_copy(plain);
             return crlf.substr(0, crlf.size() - 2);
         }(),
         plain, "the last record without its line end: 1", "the last line end added",
         "the other line end"},
        {"stripped, CR LF, compressed",
         zlib_gzip(joined(lines_of(stripped(lines)), [](std::size_t) { return "\r\n"; })), plain,
         "lines whose trailing blanks were stripped: ", "decompressed from gzip"},
    };
    for (const case_ &c : cases) {
        std::string source = download(c.bytes, "download");
        sao_process::program_result check = probe({"check", source, "--partial"});
        EXPECT_EQ(check.exit_status, 1) << c.what << "\n" << check.out;
        EXPECT_THAT(check.out, HasSubstr(c.check_heading)) << c.what << "\n" << check.out;
        EXPECT_THAT(check.out, HasSubstr("(install repairs it)")) << c.what;
        EXPECT_EQ(check.out.find("every record after it is shifted"), std::string::npos)
            << c.what << "\n"
            << check.out;
        // The install that check names, run as printed: from another
        // directory than the file's, with absolute paths.
        std::size_t at = check.out.find("install: stars-probe install ");
        ASSERT_NE(at, std::string::npos) << c.what << "\n" << check.out;
        std::string line = check.out.substr(at, check.out.find('\n', at) - at);
        std::istringstream words(
            line.substr(std::string("install: stars-probe ").size(), line.find(" repairs") - 21));
        std::vector<std::string> arguments(std::istream_iterator<std::string>(words), {});
        ASSERT_GE(arguments.size(), 3u) << line;
        EXPECT_TRUE(fs::path(arguments[1]).is_absolute()) << line;
        EXPECT_TRUE(fs::path(arguments[2]).is_absolute()) << line;
        fs::remove(scratch.path() / "SAO");
        arguments.insert(arguments.end(), {"--module", module_option()});
        sao_process::program_result install = probe(arguments);
        EXPECT_EQ(install.exit_status, 0) << c.what << "\n" << install.err;
        EXPECT_THAT(install.out, HasSubstr(c.install_says)) << c.what << "\n" << install.out;
        EXPECT_EQ(install.out.find(c.not_said), std::string::npos) << c.what << "\n" << install.out;
        EXPECT_EQ(file_bytes(scratch.path() / "SAO"), c.published) << c.what;
    }
}

// What cannot be put back exactly is refused, with why, and nothing is
// written: a line cut short inside a field, a line that lost a byte before
// its trailing blanks were stripped (padding it would shift its fields),
// text that is not ASCII, padding between records.
TEST_F(StarsProbeInstall, RefusesWhatItCannotPutBackExactly) {
    std::vector<std::string> lines = lines_of(plain);
    auto file = [](const std::vector<std::string> &of) {
        return joined(of, [](std::size_t) { return "\n"; });
    };
    std::vector<std::string> cut = lines;
    cut[11].resize(190); // inside the position in radians
    std::vector<std::string> shifted = lines;
    shifted[11] = without_trailing_blanks(shifted[11].substr(0, 99) + shifted[11].substr(100, 83));
    // What a line of `length` columns lacks of a record.
    auto lost = [](std::size_t length) {
        return std::to_string(204 - length) + " bytes lost (its line is " +
               std::to_string(length + 1) + " bytes, not 205)";
    };
    const std::string cut_message =
        "records that do not end where the layout puts the line end: record 12: " + lost(190);
    const std::string shifted_message =
        "records that do not end where the layout puts the line end: record 12: " +
        lost(shifted[11].size());
    std::vector<std::string> between = lines;
    between[11].append(1, '\n').append(30, '\0');
    struct case_ {
        const char *what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"a line cut inside a field", file(cut), cut_message},
        {"a byte lost, then the trailing blanks stripped", file(shifted), shifted_message},
        {"UTF-16 with a letter that is not ASCII",
         utf16(plain.substr(0, 205 * 3), true) + std::string("\xE9\x00", 2),
         "it is text saved as UTF-16 that holds U+00E9, which is not ASCII"},
        {"bytes after the gzip stream that are no gzip data",
         [&] {
             std::string bytes = zlib_gzip(plain);
             return bytes.append("trailer");
         }(),
         "bytes after the end of its gzip stream are not gzip data"},
        {"NUL bytes between records", file(between),
         "records that do not end where the layout puts the line end: record 13: 1 blank line "
         "(31 bytes, NUL bytes among them) between records"},
    };
    for (const case_ &c : cases) {
        fs::remove_all(sky());
        std::string source = download(c.bytes, "download");
        sao_process::program_result run =
            probe({"install", source, sky().string(), "--partial", "--module", module_option()});
        EXPECT_EQ(run.exit_status, 2) << c.what;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.what << "\n" << run.err;
        EXPECT_FALSE(fs::exists(sky())) << c.what;
        sao_process::program_result check = probe({"check", source, "--partial"});
        EXPECT_THAT(check.out, HasSubstr("install: stars-probe install refuses this file"))
            << c.what << "\n"
            << check.out;
    }
}

// The catalogue as published has 258,997 records numbered 1 to 258,997.  A
// download cut short, at a record's end or inside one, is named by check and
// summary and refused by install, which keeps the SAO there whole; with
// --partial a part installs as meant.
TEST_F(StarsProbeInstall, ACatalogueCutShortIsRefusedUnlessAPartIsMeant) {
    ASSERT_EQ(probe({"sample", directory(), "--force"}).exit_status, 0);
    const std::string whole = file_bytes(scratch.catalogue());
    ASSERT_EQ(whole.size(), 258'997u * 205);
    struct case_ {
        const char *what;
        std::size_t bytes;
        const char *counted;
    } cases[] = {
        {"at a record's end", 150'000 * 205,
         "150,000 of the catalogue's 258,997 records, numbers 1 to 150,000: the download may be "
         "cut short; download it again"},
        {"inside a record", 150'000 * 205 + 77,
         "150,000 of the catalogue's 258,997 records, numbers 1 to 150,000: the download may be "
         "cut short; download it again"},
        {"its last record lost", 258'996 * 205,
         "258,996 of the catalogue's 258,997 records, numbers 1 to 258,996"},
    };
    for (const case_ &c : cases) {
        std::string source = download(whole.substr(0, c.bytes), "sao.dat");
        sao_process::program_result check = probe({"check", source});
        EXPECT_EQ(check.exit_status, 1) << c.what;
        EXPECT_THAT(check.out, HasSubstr("an incomplete catalogue: 1\n  " + std::string(c.counted)))
            << c.what << "\n"
            << check.out;

        std::string old = existing_sao();
        sao_process::program_result run =
            probe({"install", source, sky().string(), "--force", "--module", module_option()});
        EXPECT_EQ(run.exit_status, 2) << c.what;
        EXPECT_THAT(run.err, HasSubstr(std::string("an incomplete catalogue: ") + c.counted))
            << c.what << "\n"
            << run.err;
        EXPECT_THAT(run.err, HasSubstr("give --partial where a partial catalogue is meant"));
        EXPECT_EQ(file_bytes(sky() / "SAO"), old) << c.what;

        if (c.bytes % 205 == 0) {
            run = probe({"install", source, sky().string(), "--force", "--partial", "--module",
                         module_option()});
            EXPECT_EQ(run.exit_status, 0) << c.what << "\n" << run.err;
            EXPECT_THAT(run.out, HasSubstr("a part of the catalogue, as meant: ")) << run.out;
            EXPECT_EQ(file_bytes(sky() / "SAO"), whole.substr(0, c.bytes)) << c.what;
            sao_process::program_result summary =
                probe({"summary", sky().string(), "--module", module_option()});
            std::istringstream first_lines(summary.out);
            std::string module_line, catalogue_line;
            std::getline(first_lines, module_line);
            std::getline(first_lines, catalogue_line);
            EXPECT_THAT(catalogue_line,
                        StartsWith("catalogue: incomplete, " + std::string(c.counted)))
                << c.what;
        }
    }
    sao_process::program_result summary =
        probe({"summary", directory(), "--module", module_option()});
    EXPECT_THAT(summary.out, HasSubstr("\ncatalogue: whole, 258,997 of the catalogue's 258,997 "
                                       "records, numbers 1 to 258,997\n"));
}

// A catalogue with a dozen errata installs: each field without a number or
// value out of range is one that the module reads into its defined value,
// and the report names the stars.
TEST_F(StarsProbeInstall, ACatalogueWithErrataInstallsAndNamesTheirStars) {
    std::vector<catalogue_record> records = sao_writer::synthetic_records(300, 21);
    for (std::size_t k = 10; k < 22; ++k) {
        if (k % 2 == 0) {
            records[k].set(field::ra_minutes, "xx");
        } else {
            records[k].set(field::dec_degrees, "95");
        }
    }
    records[40].put(85, "~#\x7f"); // any bytes in the spectral type: no finding
    std::string source = download(sao_writer::catalogue_bytes(records), "sao.dat");
    sao_process::program_result run =
        probe({"install", source, sky().string(), "--partial", "--module", module_option()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("erratum, installed as the module reads it: fields without a "
                                   "number: 6: record 11 (SAO 11): right ascension minutes"));
    EXPECT_THAT(run.out, HasSubstr("erratum, installed as the module reads it: values out of "
                                   "range: 6: record 12 (SAO 12): declination degrees 95"));
    EXPECT_EQ(file_bytes(sky() / "SAO"), sao_writer::catalogue_bytes(records));
    sao_process::program_result check = probe({"check", source, "--partial"});
    EXPECT_EQ(check.out.find("spectral subclass"), std::string::npos) << check.out;
    EXPECT_THAT(check.out, HasSubstr("installs this one as")) << check.out;
    EXPECT_EQ(check.out.find("refuses"), std::string::npos) << check.out;
}

} // namespace
