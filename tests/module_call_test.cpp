// SPDX-License-Identifier: MIT
// The module called as a host calls it: loaded with dlopen, on fixture
// catalogues written for each test, under a German locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "catalogue_writer.hpp"
#include "foreign_files.hpp"
#include "host_checks.hpp"
#include "module_host.hpp"
#include "reference_reader.hpp"
#include "scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using sao_test::expect_filled_header;
using sao_test::expect_stars_equal;
using sao_test::host_header;
using sao_test::host_pattern;
using sao_test::patterned_header;
using sao_writer::catalogue_record;
using sao_writer::field;
using sao_writer::synthetic_records;

class ModuleCall : public ::testing::Test {
protected:
    sao_scratch::scratch_directory scratch;
};

// The call on the catalogue in `directory` fails, saying `line`, and leaves
// the host's header as it was.
void expect_refused(const std::string &directory, const char *line, const std::string &what) {
    host_header header = patterned_header();
    sao_host::call_outcome outcome = sao_test::call_module(&header.table, directory.c_str());
    EXPECT_EQ(outcome.result, 0) << what;
    EXPECT_EQ(outcome.output, line) << what;
    EXPECT_TRUE(sao_test::untouched(header)) << what;
}

// A realistic file, damaged records and a partial record at the end
// included, comes back as the plain reading gives it, with the records 80
// bytes apart and nothing on standard output.
TEST_F(ModuleCall, ReturnsEveryRecordAsThePlainReadingDoes) {
    std::vector<catalogue_record> records = synthetic_records(5000, 42);
    records[10].put(100, "\n");
    records[11].set(field::magnitude, "    ").set(field::ra_seconds, "1.5e01");
    records[12].set(field::dec_degrees, "-x").set(field::spectral_subclass, "+");
    records[13].put(160, std::string(1, '\0'));
    // A text-mode read (Windows' fopen "r") would drop carriage returns and
    // stop at a Ctrl-Z, moving every record after them.
    records[14].put(90, "\r\r\r");
    records[15].put(120, "\x1a");
    records[16].put(204, "\r");
    std::string bytes = sao_writer::catalogue_bytes(records) + std::string(100, '9');
    sao_writer::write_file(scratch.catalogue(), bytes);

    host_header header = patterned_header();
    sao_host::call_outcome outcome = sao_test::call_module(&header.table, scratch.prefix().c_str());

    ASSERT_EQ(outcome.result, 5000);
    EXPECT_EQ(outcome.output, "");
    expect_filled_header(header, 5000);
    std::vector<orvane_star> expected = *sao_reference::reference_read(scratch.catalogue());
    ASSERT_EQ(expected.size(), 5000u);
    expect_stars_equal(header.table.stars, expected);
    const auto *array = reinterpret_cast<const unsigned char *>(header.table.stars);
    for (std::size_t i = 0; i < 5000; ++i) {
        std::int32_t number;
        std::memcpy(&number, array + 80 * i + 40, sizeof number);
        ASSERT_EQ(number, static_cast<std::int32_t>(i + 1)) << "star " << i;
    }
    std::free(header.table.stars);
}

// The count is the length divided by 205, rounded down; even a file without
// a whole record fills the header and hands over a block to free.
TEST_F(ModuleCall, CountsTheWholeRecordsInTheFile) {
    struct case_ {
        std::size_t length;
        std::int32_t count;
    } cases[] = {{0, 0}, {1, 0}, {204, 0}, {205, 1}, {300, 1}, {409, 1}, {410, 2}, {615, 3}};
    std::string bytes = sao_writer::catalogue_bytes(synthetic_records(3, 1));
    for (const case_ &c : cases) {
        sao_writer::write_file(scratch.catalogue(), bytes.substr(0, c.length));
        host_header header = patterned_header();
        sao_host::call_outcome outcome =
            sao_test::call_module(&header.table, scratch.prefix().c_str());
        ASSERT_EQ(outcome.result, c.count) << c.length << " bytes";
        EXPECT_EQ(outcome.output, "") << c.length << " bytes";
        expect_filled_header(header, c.count);
        orvane_star *untouched;
        std::memset(&untouched, host_pattern, sizeof untouched);
        ASSERT_NE(header.table.stars, untouched);
        ASSERT_NE(header.table.stars, nullptr);
        expect_stars_equal(header.table.stars, *sao_reference::reference_read(scratch.catalogue()));
        std::free(header.table.stars);
    }
}

// The star array is not cleared when it is allocated: the decoder writes
// every byte of every star, the reserved ones as zeros, so a heap full of
// old data leaves nothing in the reserved bytes.
TEST_F(ModuleCall, HandsOverATableWithClearedReservedBytes) {
    constexpr std::size_t count = 60;
    sao_writer::write_catalogue(scratch.catalogue(), synthetic_records(count, 3));
    for (int i = 0; i < 8; ++i) {
        void *dirty = std::malloc(count * sizeof(orvane_star));
        std::memset(dirty, 0xC3, count * sizeof(orvane_star));
        std::free(dirty);
    }
    host_header header = patterned_header();
    ASSERT_EQ(sao_test::call_module(&header.table, scratch.prefix().c_str()).result, 60);
    for (std::size_t i = 0; i < count; ++i) {
        const orvane_star &star = header.table.stars[i];
        for (unsigned char byte : star.reserved_24) {
            ASSERT_EQ(byte, 0) << "star " << i;
        }
        for (unsigned char byte : star.reserved_50) {
            ASSERT_EQ(byte, 0) << "star " << i;
        }
    }
    std::free(header.table.stars);
}

// What the directory argument means: the text followed directly by "SAO".
TEST_F(ModuleCall, JoinsTheDirectoryAndTheFileNameWithoutASeparator) {
    std::string one = sao_writer::catalogue_bytes(synthetic_records(1, 5));
    std::string two = sao_writer::catalogue_bytes(synthetic_records(2, 5));
    sao_writer::write_file(scratch.path() / "SAO", one);
    sao_writer::write_file(scratch.path() / "catSAO", two);
    fs::path previous = fs::current_path();
    fs::current_path(scratch.path());

    struct case_ {
        std::string directory;
        std::int32_t count;
    } cases[] = {
        {"", 1},
        {"cat", 2},
        {"./", 1},
        // Far longer than any fixed path buffer and than MAX_PATH, and still
        // a valid path.
        {[] {
             std::string d;
             while (d.size() < 3000)
                 d += "./";
             return d;
         }(),
         1},
    };
    for (const case_ &c : cases) {
        host_header header = patterned_header();
        sao_host::call_outcome outcome = sao_test::call_module(&header.table, c.directory.c_str());
        EXPECT_EQ(outcome.result, c.count) << "directory \"" << c.directory.substr(0, 20) << "\"";
        EXPECT_EQ(outcome.output, "");
        if (outcome.result > 0) {
            std::free(header.table.stars);
        }
    }
    fs::current_path(previous);
}

// A catalogue in a directory nested past Windows' MAX_PATH (260 characters
// with the NUL; here eight directories of 40 characters below the
// temporary directory, more than 350 characters in all), named each way a
// host may name it, gives its stars; a short relative name beside it still
// opens its own catalogue.  The tree is made through the \\?\ namespace,
// and is gone once its scratch directory is.
TEST_F(ModuleCall, OpensACatalogueInADirectoryNestedPastMaxPath) {
    const std::vector<catalogue_record> deep_records = synthetic_records(7, 13);
    const std::vector<catalogue_record> near_records = synthetic_records(4, 21);
    sao_writer::write_catalogue(scratch.path() / "deep", deep_records);
    sao_writer::write_catalogue(scratch.path() / "near", near_records);
    const std::vector<orvane_star> deep_stars =
        *sao_reference::reference_read(scratch.path() / "deep");
    const std::vector<orvane_star> near_stars =
        *sao_reference::reference_read(scratch.path() / "near");

    const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
    fs::path tree_path;
    {
        sao_scratch::scratch_directory tree;
        tree_path = tree.path();
        // Eight directories of 40 characters: the current directory is the
        // fourth, within MAX_PATH as a current directory must be; the
        // catalogue is in the eighth.
        fs::path deep = sao_scratch::without_length_limit(tree.path());
        fs::path middle;
        std::string upper;
        std::string lower;
        std::string last;
        for (char level = 'a'; level < 'i'; ++level) {
            last = std::string(40, level);
            deep /= last;
            fs::create_directory(deep);
            (level < 'e' ? upper : lower) += last + separator;
            if (level == 'd') {
                middle = tree.path() / upper;
            }
        }
        sao_writer::write_catalogue(deep / "SAO", deep_records);
        fs::create_directory(sao_scratch::without_length_limit(middle / "near"));
        sao_writer::write_catalogue(sao_scratch::without_length_limit(middle / "near" / "SAO"),
                                    near_records);
        const std::string absolute = tree.path().string() + separator + upper + lower;
        const std::string dotted = tree.path().string() + separator + "." + separator + upper +
                                   lower + ".." + separator + last + separator;

        struct case_ {
            const char *what;
            std::string directory;
            const std::vector<orvane_star> &stars;
        };
        std::vector<case_> cases = {
            {"the absolute path", absolute, deep_stars},
            {"with \".\" and \"..\" components", dotted, deep_stars},
            {"relative, short, past MAX_PATH made full", lower, deep_stars},
            {"a short relative path", "near" + separator, near_stars},
        };
#if defined(_WIN32)
        std::string forward = dotted;
        std::replace(forward.begin(), forward.end(), '\\', '/');
        cases.push_back({"in the \\\\?\\ namespace", "\\\\?\\" + absolute, deep_stars});
        cases.push_back({"with forward slashes, \".\" and \"..\"", forward, deep_stars});
#endif
        const fs::path previous = fs::current_path();
        fs::current_path(middle);
        for (const case_ &c : cases) {
            host_header header = patterned_header();
            sao_host::call_outcome outcome =
                sao_test::call_module(&header.table, c.directory.c_str());
            EXPECT_EQ(outcome.result, static_cast<std::int32_t>(c.stars.size())) << c.what;
            EXPECT_EQ(outcome.output, "") << c.what;
            if (outcome.result > 0) {
                expect_filled_header(header, outcome.result);
                expect_stars_equal(header.table.stars, c.stars);
                std::free(header.table.stars);
            }
        }
        fs::current_path(previous);
    }
#if defined(_WIN32)
    EXPECT_EQ(GetFileAttributesW(sao_scratch::without_length_limit(tree_path).c_str()),
              INVALID_FILE_ATTRIBUTES);
#else
    EXPECT_FALSE(fs::exists(tree_path));
#endif
}

// Every way the catalogue can fail to open: one message line per call,
// result 0, and the host's header exactly as it was.  Devices, FIFOs and
// symbolic links are POSIX's: on Windows those rows are left out.
TEST_F(ModuleCall, AFailedOpenReportsOnceAndLeavesTheHeaderAlone) {
    fs::create_directory(scratch.path() / "as_directory");
    fs::create_directory(scratch.path() / "as_directory" / "SAO");
    // Past PATH_MAX, and past the 32767 characters of Windows' \\?\ namespace.
    std::string too_long = scratch.prefix();
    while (too_long.size() < 40000) {
        too_long += "x/";
    }
    const std::string prefix = scratch.prefix();
    const std::string missing = prefix + "missing/";
    const std::string directory = prefix + "as_directory/";

    struct case_ {
        const char *what;
        bool null_table;
        const char *directory;
    };
    std::vector<case_> cases = {
        {"no such file", false, missing.c_str()},
        {"a directory named SAO", false, directory.c_str()},
        {"a path longer than the system takes", false, too_long.c_str()},
        {"no directory", false, nullptr},
        {"no table", true, prefix.c_str()},
    };
#if !defined(_WIN32)
    fs::create_directory(scratch.path() / "as_device");
    fs::create_symlink("/dev/zero", scratch.path() / "as_device" / "SAO");
    fs::create_directory(scratch.path() / "as_fifo");
    ASSERT_EQ(mkfifo((scratch.path() / "as_fifo" / "SAO").c_str(), 0600), 0);
    fs::create_directory(scratch.path() / "as_loop");
    fs::create_symlink("SAO", scratch.path() / "as_loop" / "SAO");
    const std::string device = prefix + "as_device/";
    const std::string fifo = prefix + "as_fifo/";
    const std::string loop = prefix + "as_loop/";
    cases.push_back({"a device", false, device.c_str()});
    cases.push_back({"a FIFO without a writer", false, fifo.c_str()});
    cases.push_back({"a symbolic link to itself", false, loop.c_str()});
#endif
    sao_writer::write_catalogue(scratch.catalogue(), synthetic_records(2, 9));
    for (const case_ &c : cases) {
        host_header header = patterned_header();
        sao_host::call_outcome outcome =
            sao_test::call_module(c.null_table ? nullptr : &header.table, c.directory);
        EXPECT_EQ(outcome.result, 0) << c.what;
        EXPECT_EQ(outcome.output, "SAO open Error\n") << c.what;
        EXPECT_TRUE(sao_test::untouched(header)) << c.what;
    }
}

// A copy whose lines end in CR LF (a text-mode download, a Windows copy) is
// read at its 206-byte stride and gives exactly the stars of the catalogue
// it was copied from, damaged records and bytes after the last record too.
TEST_F(ModuleCall, ReadsACrLfCopyAsTheCatalogueItWasCopiedFrom) {
    std::vector<catalogue_record> records = synthetic_records(3000, 8);
    records[7].put(100, "\n");
    records[8].set(field::magnitude, "    ").set(field::dec_seconds, "1e1");
    records[9].put(160, std::string(1, '\0'));
    records[10].put(120, "\r");
    std::string catalogue = sao_writer::catalogue_bytes(records) + std::string(150, '7');
    sao_writer::write_file(scratch.catalogue(), catalogue);
    host_header lf = patterned_header();
    ASSERT_EQ(sao_test::call_module(&lf.table, scratch.prefix().c_str()).result, 3000);

    sao_writer::write_file(scratch.catalogue(), sao_test::crlf_copy(catalogue));
    host_header crlf = patterned_header();
    sao_host::call_outcome outcome = sao_test::call_module(&crlf.table, scratch.prefix().c_str());
    ASSERT_EQ(outcome.result, 3000);
    EXPECT_EQ(outcome.output, "");
    expect_filled_header(crlf, 3000);
    EXPECT_EQ(std::memcmp(crlf.table.stars, lf.table.stars, 3000 * sizeof(orvane_star)), 0);
    std::free(lf.table.stars);
    std::free(crlf.table.stars);
}

// Files that are not the catalogue in either layout, and files whose
// records do not all end where the layout puts their line ends (a copy that
// lost or gained a byte, a CR LF copy with one bare line feed, NUL padding
// from a crash, a gzip download that happens to hold a line feed in column
// 205, a web page shorter than a record): the format message, result 0, the
// header as the host had it, nothing allocated (memcheck's leak check runs
// over these calls).
TEST_F(ModuleCall, RefusesFilesThatAreNotInTheCatalogueLayout) {
    const std::string catalogue = sao_writer::catalogue_bytes(synthetic_records(1000, 6));
    const std::string one_record = catalogue.substr(0, 205);
    std::vector<sao_test::named_file> cases = {
        {"the catalogue gzip-compressed", sao_test::gzip_file(catalogue)},
        {"the catalogue in a zip archive", sao_test::zip_file(catalogue)},
        {"an HTML error page", sao_test::html_error_page()},
        {"records of 203 columns", sao_test::other_record_length(catalogue, 203)},
        {"records of 205 columns", sao_test::other_record_length(catalogue, 205)},
        {"a CR LF record without its line feed", one_record.substr(0, 204) + "\r"},
        {"binary zeros", std::string(4096, '\0')},
    };
    for (sao_test::named_file &file : sao_test::out_of_place_files(catalogue)) {
        cases.push_back(std::move(file));
    }
    for (const sao_test::named_file &c : cases) {
        sao_writer::write_file(scratch.catalogue(), c.bytes);
        expect_refused(scratch.prefix(), "SAO format Error\n", c.what);
    }
}

// Bytes that are not a whole record and hold no line feed are the empty
// catalogue, as a file of 0 bytes is; bytes after the last whole record
// are not read, so a catalogue that lacks only its last line feed gives
// one star fewer.
TEST_F(ModuleCall, ReadsTheWholeRecordsOnlyOfAFileWithoutALineFeedAfterThem) {
    const std::string catalogue = sao_writer::catalogue_bytes(synthetic_records(30, 4));
    struct case_ {
        const char *what;
        std::string bytes;
        std::int32_t count;
    } cases[] = {
        {"a short page without a line feed", "<html><body>Moved</body></html>", 0},
        {"204 blanks", std::string(204, ' '), 0},
        {"the catalogue without its last line feed", catalogue.substr(0, catalogue.size() - 1), 29},
        {"a CR LF copy without its last line end",
         sao_test::crlf_copy(catalogue).substr(0, 30 * 206 - 2), 29},
        {"the catalogue and a stray tail", catalogue + "\x1a\r\n", 30},
    };
    for (const case_ &c : cases) {
        sao_writer::write_file(scratch.catalogue(), c.bytes);
        host_header header = patterned_header();
        sao_host::call_outcome outcome =
            sao_test::call_module(&header.table, scratch.prefix().c_str());
        ASSERT_EQ(outcome.result, c.count) << c.what;
        EXPECT_EQ(outcome.output, "") << c.what;
        expect_filled_header(header, c.count);
        std::free(header.table.stars);
    }
}

// A sparse file of more than 4 GiB that holds six records and then nothing
// (a copy whose blocks never arrived) is refused, not read as 21 million
// stars: its last record has no line end.
TEST_F(ModuleCall, RefusesALongSparseFileThatHoldsAFewRecords) {
    sao_writer::write_catalogue(scratch.catalogue(), synthetic_records(6, 12));
    std::error_code error;
    fs::resize_file(scratch.catalogue(), (std::uint64_t{1} << 32) + 300'000'000, error);
    if (error) {
        GTEST_SKIP() << "this file system holds no sparse file of 4.3 GB: " << error.message();
    }
    expect_refused(scratch.prefix(), "SAO format Error\n", "six records and then nothing");
}

// Sparse files of more than 4 GiB with their first and last records in
// place are refused for the second record, which has no line end, by every
// build: the 64-bit ones find it as they decode, the 32-bit ones, which
// cannot have the table of 21 million stars, look at the records before
// they give the table up.  (Not under valgrind, whose own memory leaves no
// room for the 64-bit builds' table of 1.7 GB on i386.)
TEST_F(ModuleCall, RefusesALongSparseFileWithItsFirstAndLastRecordsOnEveryBuild) {
    const std::string record = sao_writer::catalogue_bytes(synthetic_records(1, 12));
    const std::uint64_t length = (std::uint64_t{1} << 32) + 300'000'000;
    for (const std::string &last : {record, sao_test::crlf_copy(record)}) {
        const char *what = last.size() == 205 ? "the catalogue's layout" : "a CR LF copy";
        sao_writer::write_file(scratch.catalogue(), last);
        std::error_code error;
        fs::resize_file(scratch.catalogue(), length, error);
        if (error) {
            GTEST_SKIP() << "this file system holds no sparse file of 4.3 GB: " << error.message();
        }
        std::fstream file(scratch.catalogue(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>((length / last.size() - 1) * last.size()));
        ASSERT_TRUE(file.write(last.data(), static_cast<std::streamsize>(last.size()))) << what;
        file.close();
        expect_refused(scratch.prefix(), "SAO format Error\n", what);
    }
}

// errno, and on Windows the thread's last-error value, are what the host
// left in them after every call, whether it succeeds or fails and however
// it fails: the failing open's ENOENT (ERROR_FILE_NOT_FOUND) is not left
// behind.
TEST_F(ModuleCall, LeavesErrnoAndTheLastErrorAsTheHostHadThem) {
    fs::create_directory(scratch.path() / "as_directory");
    fs::create_directory(scratch.path() / "as_directory" / "SAO");
    fs::create_directory(scratch.path() / "empty");
    sao_writer::write_file(scratch.path() / "empty" / "SAO", "");
    fs::create_directory(scratch.path() / "not_a_catalogue");
    sao_writer::write_file(scratch.path() / "not_a_catalogue" / "SAO", sao_test::html_error_page());
    sao_writer::write_catalogue(scratch.catalogue(), synthetic_records(40, 3));
    const std::string prefix = scratch.prefix();
    struct case_ {
        const char *what;
        std::string directory;
        bool null_table;
        const char *output;
    } cases[] = {
        {"a catalogue", prefix, false, ""},
        {"the empty catalogue", prefix + "empty/", false, ""},
        {"no such file", prefix + "missing/", false, "SAO open Error\n"},
        {"a directory named SAO", prefix + "as_directory/", false, "SAO open Error\n"},
        {"not the catalogue", prefix + "not_a_catalogue/", false, "SAO format Error\n"},
        {"no table", prefix, true, "SAO open Error\n"},
    };
    orvane_stars_table_read_fn read = sao_test::stars_table_read();
    for (const case_ &c : cases) {
        host_header header = patterned_header();
        int errno_after = 0;
#if defined(_WIN32)
        DWORD last_error_after = 0;
#endif
        sao_host::call_outcome outcome = sao_host::call_capturing_output([&] {
            errno = EDOM;
#if defined(_WIN32)
            SetLastError(ERROR_INVALID_FUNCTION);
#endif
            std::int32_t result = read(c.null_table ? nullptr : &header.table, c.directory.c_str());
            errno_after = errno;
#if defined(_WIN32)
            last_error_after = GetLastError();
#endif
            return result;
        });
        EXPECT_EQ(errno_after, EDOM) << c.what;
#if defined(_WIN32)
        EXPECT_EQ(last_error_after, static_cast<DWORD>(ERROR_INVALID_FUNCTION)) << c.what;
#endif
        EXPECT_EQ(outcome.output, c.output) << c.what;
        if (std::string(c.output).empty()) {
            std::free(header.table.stars); // the table of a call that succeeded
        }
    }
}

} // namespace
