// SPDX-License-Identifier: MIT
// stars-probe install: the catalogue made from each published form and
// loaded, what is not the catalogue refused, an existing catalogue kept
// whole whatever fails, partial files removed, the progress on a terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>
#if !defined(_WIN32)
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "catalogue_writer.hpp"
#include "download_forms.hpp"
#include "ending_signals.hpp"
#include "foreign_files.hpp"
#include "probe_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using probe_test::file_bytes;
using probe_test::module_option;
using probe_test::names_in;
using probe_test::only_sao;
using probe_test::probe;
using probe_test::StarsProbeInstall;
using probe_test::zlib_gzip;
using sao_writer::catalogue_record;
using sao_writer::field;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST_F(StarsProbeInstall, MakesTheCatalogueFromEachPublishedFormAndLoadsIt) {
    std::string crlf = sao_test::crlf_copy(plain);
    std::string half = plain.substr(0, 1000 * 205);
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
        fs::remove_all(sky());
        std::string source = download(c.source);
        sao_process::run_settings settings;
        if (c.on_standard_input) {
            settings.standard_input = source;
            source = "-";
        }
        sao_process::program_result run =
            probe({"install", "--partial", source, sky().string(), "--module", module_option()},
                  settings);
        ASSERT_EQ(run.exit_status, 0) << c.what << "\n" << run.err;
        EXPECT_EQ(run.err, "") << c.what << ": no progress line unless on a terminal";
        EXPECT_EQ(file_bytes(sky() / "SAO"), plain) << c.what;
        EXPECT_EQ(names_in(sky()), only_sao) << c.what;
        EXPECT_THAT(run.out,
                    HasSubstr(": 2000 records, 410000 bytes, from " +
                              std::string(c.on_standard_input ? "standard input" : source)))
            << c.what;
        for (const char *mend : c.mends) {
            EXPECT_THAT(run.out, HasSubstr(mend)) << c.what;
        }
        if (c.mends.empty()) {
            EXPECT_THAT(run.out, HasSubstr("410000 bytes, from " + source + "\n")) << run.out;
        }
        EXPECT_THAT(run.out,
                    HasSubstr("notes: records flagged deleted " + std::to_string(deleted) +
                              ", unknown magnitudes (99.9) " + std::to_string(unknown_magnitudes) +
                              ", spectral classes other " + std::to_string(unnamed_classes) +
                              ", no subclass digit " + std::to_string(no_subclass_digits) +
                              ", as in the real catalogue"))
            << c.what;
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
    std::string binary(4096, '\0');
    for (std::size_t k = 0; k < binary.size(); ++k) {
        binary[k] = static_cast<char>((k * 2654435761u) >> 13);
    }
    std::string nested = plain.substr(0, 3 * 205);
    for (int k = 0; k < 17; ++k) {
        nested = zlib_gzip(nested);
    }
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
         "it is not the catalogue (no line of 204 columns, as its records have): it is text "
         "lines of 180 columns, not the catalogue's 204"},
        {"binary data", binary,
         "it is not the catalogue (no line of 204 columns, as its records have): it is binary "
         "data"},
        {"empty", "", "no whole record: the file is empty"},
        {"blank lines only", "\n \n\r\n", "no whole record: the file holds only blank lines"},
        {"less than a record", plain.substr(0, 100),
         "no whole record: the file holds 100 bytes, not one whole record"},
        {"bytes after the last record", plain + "12345",
         "bytes after the last whole record: 5 bytes after record 2000 are not a whole record: "
         "the last record is cut short",
         "bytes after the last whole record: 1\n"},
        {"a byte lost in a record", plain.substr(0, 700) + plain.substr(701),
         "records that do not end where the layout puts the line end: record 4: a byte lost "
         "(its line is 204 bytes, not 205): every record after it is shifted",
         "records that do not end where the layout puts the line end: 1\n"},
        {"a line feed inside a record", plain.substr(0, 300) + "\n" + plain.substr(301),
         "records with a line feed inside: record 2: line feed in column 96",
         "records with a line feed inside: 1\n"},
    };
    for (const case_ &c : cases) {
        fs::remove_all(sky());
        std::string source = download(c.source);
        std::string message = c.message;
        for (auto [name, path] : {std::pair{"FILE", source}, std::pair{"DIR", sky().string()}}) {
            for (std::size_t at; (at = message.find(name)) != std::string::npos;) {
                message.replace(at, std::strlen(name), path);
            }
        }
        sao_process::program_result run =
            probe({"install", "--partial", source, sky().string(), "--module", module_option()});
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
        EXPECT_FALSE(fs::exists(sky())) << c.what;

        std::string old = existing_sao();
        run = probe({"install", "--partial", source, sky().string(), "--force", "--module",
                     module_option()});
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
    for (std::size_t k = gz.size() / 2; k < gz.size() / 2 + 16; ++k) {
        flipped[k] = static_cast<char>(~flipped[k]);
    }
    struct case_ {
        const char *what;
        std::string source;
        const char *message;
        std::uint64_t file_size_limit = 0;
    };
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
        sao_process::run_settings settings;
        settings.file_size_limit = c.file_size_limit;
        sao_process::program_result run =
            probe({"install", "--partial", download(c.source), sky().string(), "--force",
                   "--module", module_option()},
                  settings);
        EXPECT_EQ(run.exit_status, 2) << c.what;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.what << "\n" << run.err;
        EXPECT_THAT(run.err, HasSubstr("SAO is as it was\n")) << c.what;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(file_bytes(sky() / "SAO"), old) << c.what;
        EXPECT_EQ(names_in(sky()), only_sao) << c.what;
    }
}

// The module is loaded and reads the new file before anything is renamed:
// a module that cannot be loaded, that is not a stars module, or that
// refuses the file leaves the SAO that was there as it was, and a new
// directory is not left behind.
TEST_F(StarsProbeInstall, NothingIsReplacedUnlessTheModuleReadsTheNewFile) {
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
    std::string source = download(zlib_gzip(plain));
    for (const case_ &c : cases) {
        std::string old = existing_sao();
        sao_process::program_result run = probe(
            {"install", "--partial", source, sky().string(), "--force", "--module", c.module});
        EXPECT_EQ(run.exit_status, 2) << c.what;
        EXPECT_THAT(run.err, StartsWith("stars-probe: ")) << c.what;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.what << "\n" << run.err;
        EXPECT_THAT(run.err, ::testing::EndsWith("SAO is as it was\n")) << c.what;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, c.module_said) << c.what;
        EXPECT_EQ(file_bytes(sky() / "SAO"), old) << c.what;
        EXPECT_EQ(names_in(sky()), only_sao) << c.what;

        fs::path fresh = scratch.path() / "new" / "sky";
        run = probe({"install", "--partial", source, fresh.string(), "--module", c.module});
        EXPECT_EQ(run.exit_status, 2) << c.what;
        EXPECT_THAT(run.err, ::testing::EndsWith("; nothing was written\n")) << c.what;
        EXPECT_FALSE(fs::exists(scratch.path() / "new")) << c.what;
    }
}

// DIR/SAO names the file, not the directory: a target whose last part is
// SAO and that is not an existing directory is refused with the command
// that was meant, and so is a DIR whose SAO is a directory.  A directory
// that is there and happens to be named SAO is a directory like any other.
TEST_F(StarsProbeInstall, ATargetNamingTheCatalogueFileIsRefusedWithTheCommandMeant) {
    std::string source = download(plain, "sao.dat");
    // The command meant, with the options given: it works when copied.
    std::string meant = "names the catalogue file itself; install takes the directory that holds "
                        "it: stars-probe install " +
                        source + " " + sky().string();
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
         meant + " --partial (for a new directory named SAO, make it first)\n"},
        {"DIR/SAO/, nothing there",
         false,
         [](const fs::path &) {},
         (sky() / "SAO").string() + "/",
         {},
         meant + " --partial (for"},
        {"DIR/SAO, the catalogue file there",
         true,
         [](const fs::path &) {},
         (sky() / "SAO").string(),
         {"--force"},
         meant + " --force --partial (for"},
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
        std::vector<std::string> names = names_in(sky());
        std::vector<std::string> arguments{"install", "--partial", source,
                                           c.target,  "--module",  module_option()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        sao_process::program_result run = probe(arguments);
        EXPECT_EQ(run.exit_status, 2) << c.what;
        std::string message =
            c.message.find("cannot") == 0 ? c.message : c.target + " " + c.message;
        EXPECT_THAT(run.err, StartsWith("stars-probe: " + message)) << c.what << "\n" << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(names_in(sky()), names) << c.what;
        if (!old.empty()) {
            EXPECT_EQ(file_bytes(sky() / "SAO"), old) << c.what;
        }
    }

    fs::remove_all(sky());
    fs::create_directories(sky() / "SAO");
    sao_process::program_result run = probe(
        {"install", "--partial", source, (sky() / "SAO").string(), "--module", module_option()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(file_bytes(sky() / "SAO" / "SAO"), plain);
}

// The partial files that a killed install or sample left in the target
// directory go at the next install, and it says so; files of other names,
// other targets' partial files, directories and other directories are left.
TEST_F(StarsProbeInstall, RemovesThePartialFilesThatAKilledInstallLeft) {
    existing_sao();
    const std::vector<std::string> leftovers = {".SAO.partial.Ab3dEf.SAO", ".SAO.partial.q1w2e3"};
    const std::vector<std::string> others = {".SAO.partial.ab12cd.txt", ".SAO.partial.abc",
                                             "SAO.partial.ab12cd",      ".sky.svg.partial.ab12cd",
                                             ".SAO.partial.a-b_cd.SAO", "notes.txt"};
    for (const std::string &name : leftovers) {
        sao_writer::write_file(sky() / name, plain.substr(0, 205 * 30));
    }
    for (const std::string &name : others) {
        sao_writer::write_file(sky() / name, "kept");
    }
    fs::create_directory(sky() / ".SAO.partial.zz99zz");
    fs::create_directory(scratch.path() / "elsewhere");
    sao_writer::write_file(scratch.path() / "elsewhere" / ".SAO.partial.Xy12Zz.SAO", "kept");

    sao_process::program_result run =
        probe({"install", "--partial", download(plain), sky().string(), "--force", "--module",
               module_option()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("removed from " + sky().string() +
                                   " 2 partial files that an install that did not finish left: " +
                                   leftovers[0] + ", " + leftovers[1] + "\n"));
    std::vector<std::string> expected = others;
    expected.push_back(".SAO.partial.zz99zz");
    expected.push_back("SAO");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(sky()), expected);
    EXPECT_EQ(file_bytes(sky() / "SAO"), plain);
    EXPECT_EQ(names_in(scratch.path() / "elsewhere"),
              std::vector<std::string>{".SAO.partial.Xy12Zz.SAO"});
    // check names the ones it finds beside the catalogue it reads.
    sao_writer::write_file(scratch.path() / "elsewhere" / "SAO", plain);
    run = probe({"check", "--partial", (scratch.path() / "elsewhere").string()});
    EXPECT_THAT(run.out, HasSubstr("left over: .SAO.partial.Xy12Zz.SAO, a partial file of an "
                                   "install that was stopped"));

    run = probe({"install", "--partial", download(plain), sky().string(), "--force", "--module",
                 module_option()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out.find("partial"), std::string::npos) << "none left to remove: " << run.out;
}

// Two installs into one directory at once: the first held in its module's
// call (past its check that no SAO is there, its new file written) while
// the second runs from start to end.  Without --force the first one's
// rename refuses to replace what the second put there, says why and
// leaves nothing of its own; with --force it replaces it, as asked.
TEST_F(StarsProbeInstall, OfTwoInstallsAtOnceIntoOneDirectoryOneSucceedsUnlessForced) {
    std::string theirs = sao_writer::catalogue_bytes(sao_writer::synthetic_records(300, 5));
    std::string their_source = download(theirs, "theirs.dat");
    std::string source = download(plain);
    struct case_ {
        bool force;
        int held_status;
        const std::string *after;
    } cases[] = {{false, 2, &theirs}, {true, 0, &plain}};
    for (const case_ &c : cases) {
        fs::remove_all(sky());
        probe_test::held_module_call held(scratch.path());
        std::vector<std::string> arguments{"install",      "--partial", source,
                                           sky().string(), "--module",  LYING_MODULE};
        if (c.force) {
            arguments.push_back("--force");
        }
        sao_process::program_result first;
        std::thread held_run([&] { first = probe(arguments); });
        bool reached = held.reached();
        sao_process::program_result second = probe(
            {"install", "--partial", their_source, sky().string(), "--module", module_option()});
        held.release();
        held_run.join();
        ASSERT_TRUE(reached) << "the first install never called its module";
        EXPECT_EQ(second.exit_status, 0) << second.err;
        EXPECT_EQ(first.exit_status, c.held_status) << first.err;
        if (!c.force) {
            EXPECT_EQ(first.err, "stars-probe: cannot write " + (sky() / "SAO").string() +
                                     ": it appeared while this file was written (another "
                                     "install or sample?), and is not replaced without --force; "
                                     "nothing was written\n");
            EXPECT_EQ(first.out.find("installed"), std::string::npos) << first.out;
        }
        EXPECT_EQ(file_bytes(sky() / "SAO"), *c.after) << "force " << c.force;
        EXPECT_EQ(names_in(sky()), only_sao) << "force " << c.force;
    }
}

// A partial file of another user's, in a directory that every user writes
// to (sticky, as /tmp is), is left and named, though nobody writes it.
TEST_F(StarsProbeInstall, LeavesAnotherUsersPartialFile) {
#if defined(_WIN32)
    GTEST_SKIP() << "files have no owning user id on Windows";
#else
    fs::create_directory(sky());
    fs::permissions(sky(), fs::perms::all | fs::perms::sticky_bit);
    const fs::path theirs = sky() / ".SAO.partial.Th31r5.SAO";
    sao_writer::write_file(theirs, plain.substr(0, 205 * 3));
    const uid_t someone_else = geteuid() == 65534 ? 65533 : 65534;
    if (chown(theirs.c_str(), someone_else, static_cast<gid_t>(-1)) != 0) {
        GTEST_SKIP() << "a file can be given to another user only as root";
    }
    sao_process::program_result run = probe(
        {"install", "--partial", download(plain), sky().string(), "--module", module_option()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("left " + theirs.string() + ": it belongs to another user\n"));
    EXPECT_EQ(file_bytes(theirs), plain.substr(0, 205 * 3));
    EXPECT_EQ(file_bytes(sky() / "SAO"), plain);
#endif
}

TEST_F(StarsProbeInstall, ReplacesAnExistingCatalogueOnlyWithForce) {
    std::string old = existing_sao();
    std::string source = download(plain, "SAO.txt");
    sao_process::program_result run =
        probe({"install", "--partial", source, sky().string(), "--module", module_option()});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, "stars-probe: " + (sky() / "SAO").string() +
                           " exists (it may be the real catalogue); --force replaces it\n");
    EXPECT_EQ(file_bytes(sky() / "SAO"), old);

    run = probe(
        {"install", "--partial", source, sky().string(), "--force", "--module", module_option()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(file_bytes(sky() / "SAO"), plain);
    EXPECT_EQ(names_in(sky()), only_sao);
}

#if !defined(_WIN32)
using probe_test::piped_probe;

// Everything the program showed on the terminal whose controlling side is
// `terminal`, read until the program has gone (the read then ends in EIO);
// the terminal is closed after.
std::string terminal_output(int terminal) {
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    close(terminal);
    return shown;
}

// stars-probe install with `arguments`, its standard error a pseudo-
// terminal and its standard input a pipe that `feed` is given to write
// (the input then ends): what the terminal showed, once the program has
// exited with status 0.
template <typename Feed>
std::string shown_on_a_terminal(const std::vector<std::string> &arguments, Feed feed) {
    int terminal = -1;
    int terminal_side = -1;
    if (openpty(&terminal, &terminal_side, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    piped_probe run(arguments, terminal_side);
    close(terminal_side);
    if (run.child < 0) {
        ADD_FAILURE() << "stars-probe install was not started";
        close(terminal);
        return {};
    }
    feed(run);
    run.end_input();
    const std::string shown = terminal_output(terminal);
    int status = run.wait();
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    return shown;
}

// The progress is one line, rewritten in place and cleared at the end.
void expect_one_cleared_line(const std::string &shown) {
    EXPECT_EQ(shown.find('\n'), std::string::npos) << "one line, rewritten in place: " << shown;
    EXPECT_THAT(shown, ::testing::EndsWith(std::string(60, ' ') + "\r")) << shown;
}
#endif

// On a terminal, a source that arrives slowly shows the bytes and records
// read so far on one line, which is cleared at the end.  (Every other test
// gives standard error to a file: no progress there.)
TEST_F(StarsProbeInstall, ShowsItsProgressOnATerminal) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs a POSIX pseudo-terminal";
#else
    const std::string shown = shown_on_a_terminal(
        {"install", "--partial", "-", sky().string(), "--module", module_option()},
        [&](const piped_probe &run) {
            // A slow pipe: the catalogue in ten pieces over about two seconds.
            const std::size_t piece = plain.size() / 10 + 1;
            for (std::size_t at = 0; at < plain.size(); at += piece) {
                ASSERT_TRUE(run.send(std::string_view(plain).substr(at, piece)));
                usleep(200'000);
            }
        });
    EXPECT_EQ(file_bytes(sky() / "SAO"), plain);
    EXPECT_TRUE(std::regex_search(shown, std::regex(R"(\rreading: \d+ bytes, \d+ records so far)")))
        << shown;
    expect_one_cleared_line(shown);
#endif
}

// From a file whose size is known, the progress is a percentage, and it
// goes on through the check, the write and the flush to the disk, each step
// after the one before on the same line.
TEST_F(StarsProbeInstall, ShowsAPercentageThroughTheWriteAndTheFlush) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs a POSIX pseudo-terminal";
#else
    std::string crlf = sao_test::crlf_copy(plain);
    const std::string shown = shown_on_a_terminal(
        {"install", "--partial", download(crlf), sky().string(), "--module", module_option()},
        [](const piped_probe &) {});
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
        std::size_t found = shown.find(step, at);
        ASSERT_NE(found, std::string::npos)
            << "no " << step.substr(1) << " after byte " << at << " of " << shown;
        at = found + step.size();
    }
    expect_one_cleared_line(shown);
#endif
}

// Every signal whose default action ends a program (each tried, not
// listed), sent from outside while the new file is there (the install
// held in its module's call): no partial file outlives the install, the
// SAO that was there is whole, and the install ends as stars-probe ends
// by that signal where it writes no file (summary, held in its module's
// call alike): by the signal itself, or as a sanitizer that has taken a
// fault's signal ends it.  SIGPIPE and SIGXFSZ, which stars-probe takes
// as a write that fails instead, end nothing: the install goes on and
// puts its file in place.
TEST_F(StarsProbeInstall, NoSignalLeavesAPartialFile) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs POSIX signals";
#else
    const std::vector<int> ending = sao_test::signals_that_end_a_program();
    ASSERT_GE(ending.size(), 20u);
    std::string source = download(plain);
    for (int number : ending) {
        std::string old = existing_sao();
        bool taken_as_a_failed_write = number == SIGPIPE || number == SIGXFSZ;
        auto held_run_ends = [&](const std::vector<std::string> &arguments) {
            probe_test::held_module_call held(scratch.path());
            piped_probe run(arguments, STDERR_FILENO);
            EXPECT_TRUE(held.reached()) << arguments[0] << ", signal " << number;
            kill(run.child, number);
            if (taken_as_a_failed_write) {
                held.release();
            }
            int status = run.wait();
            run.end_input();
            return status;
        };
        int as_it_would_have = held_run_ends({"summary", sky().string(), "--module", LYING_MODULE});
        int status = held_run_ends(
            {"install", "--partial", source, sky().string(), "--force", "--module", LYING_MODULE});
        if (taken_as_a_failed_write) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "signal " << number << ": " << status;
            EXPECT_EQ(file_bytes(sky() / "SAO"), plain) << "signal " << number;
        } else {
            EXPECT_EQ(status, as_it_would_have) << "signal " << number;
            EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "signal " << number << " did not end it";
            EXPECT_EQ(file_bytes(sky() / "SAO"), old) << "signal " << number;
        }
        EXPECT_EQ(names_in(sky()), only_sao) << "signal " << number;
    }
#endif
}

// Ctrl-C while the download still comes in: the SAO that was there is
// whole and nothing else is left in the directory.
TEST_F(StarsProbeInstall, AnInterruptWhileReadingLeavesTheExistingCatalogueWhole) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs POSIX signals";
#else
    std::string old = existing_sao();
    piped_probe run(
        {"install", "--partial", "-", sky().string(), "--force", "--module", module_option()},
        STDERR_FILENO);
    ASSERT_GE(run.child, 0);
    ASSERT_TRUE(run.send(std::string_view(plain).substr(0, plain.size() / 2)));
    usleep(300'000);
    kill(run.child, SIGINT);
    int status = run.wait();
    run.end_input();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(file_bytes(sky() / "SAO"), old);
    EXPECT_EQ(names_in(sky()), only_sao);
#endif
}

} // namespace
