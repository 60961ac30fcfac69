// SPDX-License-Identifier: MIT
// What every stars-probe command shares: errors in one line, usage errors
// and their exit status, the help and the manual page, the options each
// command takes, output that cannot be written, the directory's bytes as
// given, and the default module.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "catalogue_writer.hpp"
#include "probe_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using probe_test::file_bytes;
using probe_test::help_names_option;
using probe_test::listed_commands;
using probe_test::module_option;
using probe_test::names_in;
using probe_test::probe;
using probe_test::run_target_program;
using probe_test::StarsProbe;
using probe_test::StarsProbeInstall;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST_F(StarsProbe, ErrorsAreOneClearLine) {
    write(sao_writer::synthetic_records(3, 5));
    fs::create_directory(scratch.path() / "empty");
    struct case_ {
        std::vector<std::string> arguments;
        const char *message;
    };
    std::vector<case_> cases = {
        {{"summary", directory(), "--module", (scratch.path() / "none.so").string()},
         "cannot load the module"},
        {{"summary", directory(), "--module", NO_ENTRY_POINT_MODULE},
         "has no entry point orvane_stars_table_read"},
        {{"summary", (scratch.path() / "missing").string(), "--module", module_option()},
         "no such directory"},
        {{"dump", (scratch.path() / "empty").string(), "--module", module_option()},
         "the module cannot read"},
        {{"check", "--partial", (scratch.path() / "empty").string()}, "there is no file SAO in"},
        {{"check", "--partial", (scratch.path() / "missing").string()},
         "no such file or directory"},
        {{"sample", directory()}, "exists (it may be the real catalogue); --force replaces it"},
        {{"chart", directory(), "-o", (scratch.path() / "missing" / "sky.svg").string(), "--module",
          module_option()},
         "cannot write"},
        {{"install", "--partial", (scratch.path() / "none.gz").string(),
          (scratch.path() / "sky").string()},
         "cannot install from"},
        {{"install", "--partial", directory(), (scratch.path() / "sky").string()},
         "a directory, not a file"},
        {{"install", "--partial", scratch.catalogue().string(), directory()},
         "exists (it may be the real catalogue); --force replaces it"},
        {{"--version", "--module", (scratch.path() / "none.so").string()},
         "cannot load the module"},
        {{"--version", "--module", NO_ENTRY_POINT_MODULE},
         "has no entry point orvane_stars_table_read"},
        {{"--version", "--module", REFUSING_MODULE}, "states no version"},
    };
#if !defined(_WIN32)
    fs::create_directory(scratch.path() / "fifo");
    ASSERT_EQ(mkfifo((scratch.path() / "fifo" / "SAO").c_str(), 0600), 0);
    fs::create_directory(scratch.path() / "device");
    fs::create_symlink("/dev/zero", scratch.path() / "device" / "SAO");
    cases.push_back(
        {{"check", "--partial", (scratch.path() / "fifo").string()}, "not a regular file"});
    cases.push_back(
        {{"check", "--partial", (scratch.path() / "device").string()}, "not a regular file"});
#endif
    for (const case_ &c : cases) {
        sao_process::program_result run = probe(c.arguments);
        EXPECT_EQ(run.exit_status, 2) << c.message;
        EXPECT_THAT(run.err, StartsWith("stars-probe: ")) << c.message;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// A command line that cannot be run as given is a usage error, with a
// status of its own: one line on standard error, nothing on standard
// output, nothing written.
TEST_F(StarsProbe, UsageErrorsHaveTheirOwnExitStatus) {
    fs::path fresh = scratch.path() / "fresh";
    struct case_ {
        std::vector<std::string> arguments;
        const char *message;
    } cases[] = {
        {{"frobnicate", directory()}, "unknown command frobnicate"},
        {{"check", "--partial", directory(), "--module", module_option()},
         "unknown option --module for check"},
        {{"chart", directory(), "--module", module_option()}, "chart needs -o FILE.svg"},
        {{"chart", directory(), "--limit", "bright", "-o", "sky.svg"},
         "not a valid magnitude: bright"},
        {{"dump", directory(), "--format", "xml"}, "--format takes csv or json"},
        {{"dump", directory(), "--sao", "Sirius"}, "not a valid catalogue number: Sirius"},
        {{"check", "--partial", directory(), "--max"}, "--max needs a value"},
        {{"summary"}, "summary needs a directory"},
        {{"summary", directory(), directory()}, "one directory only"},
        {{"install", "--partial", directory()}, "install needs a source and a directory"},
        {{"install", "--partial", "-", directory(), "extra"},
         "one source and one directory only: extra"},
        {{"sample", fresh.string(), "--count", "0"}, "--count takes 1 to 999999"},
        {{"sample", fresh.string(), "--seed", "-1"}, "not a valid seed: -1"},
        {{"help", "frobnicate"}, "unknown command frobnicate"},
        {{"help", "chart", "dump"}, "help takes one command only: dump"},
        {{"--version", "--module"}, "--version takes --module PATH alone"},
        {{"--version", "--force", module_option()}, "--version takes --module PATH alone"},
    };
    for (const case_ &c : cases) {
        sao_process::program_result run = probe(c.arguments);
        EXPECT_EQ(run.exit_status, 64) << c.message;
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_THAT(run.err, StartsWith("stars-probe: ")) << c.message;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{}) << "a usage error wrote";
}

TEST_F(StarsProbe, HelpForTheProgramAndEveryCommand) {
    for (const std::string &command : listed_commands()) {
        sao_process::program_result run = probe({command, "--help"});
        EXPECT_EQ(run.exit_status, 0) << command;
        EXPECT_THAT(run.out, StartsWith("usage: stars-probe " + command));
    }
    sao_process::program_result run = probe({"--help"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_THAT(run.out, HasSubstr("SYNTHETIC"));
}

// The program's help lists the commands that it runs: each one listed has a
// help of its own, under both spellings of the option.  Run bare, the
// program gives the same text as its usage, on standard error.
TEST_F(StarsProbe, TheProgramHelpListsTheCommandsItRuns) {
    sao_process::program_result help = probe({"--help"});
    ASSERT_EQ(help.exit_status, 0);
    sao_process::program_result bare = probe({});
    EXPECT_EQ(bare.exit_status, 64);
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
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.back(), "help");
    listed.pop_back();
    EXPECT_EQ(listed, listed_commands());
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size());
    EXPECT_THAT(listed, Contains("install")); // the command that the README starts with
    for (const std::string &command : listed) {
        sao_process::program_result long_help = probe({command, "--help"});
        sao_process::program_result short_help = probe({command, "-h"});
        sao_process::program_result help_command = probe({"help", command});
        EXPECT_EQ(long_help.exit_status, 0) << command;
        std::string places = command == "install" ? " SOURCE DIR" : " DIR";
        EXPECT_THAT(long_help.out, StartsWith("usage: stars-probe " + command + places)) << command;
        EXPECT_EQ(short_help.exit_status, 0) << command;
        EXPECT_EQ(short_help.out, long_help.out) << command;
        EXPECT_EQ(help_command.exit_status, 0) << command;
        EXPECT_EQ(help_command.out, long_help.out) << command;
    }
    for (const std::vector<std::string> &asked :
         std::vector<std::vector<std::string>>{{"help"}, {"help", "help"}, {"help", "--help"}}) {
        sao_process::program_result run = probe(asked);
        EXPECT_EQ(run.exit_status, 0) << asked.back();
        EXPECT_EQ(run.out, help.out) << asked.back();
    }
}

// A word that is not a command runs none, whatever follows it: given what
// sample takes, no catalogue is written.
TEST_F(StarsProbe, AnUnknownCommandRunsNone) {
    for (const char *name :
         {"frobnicate", "Summary", "summar", "samples", "helps", "-x", "--force", ""}) {
        sao_process::program_result run =
            probe({name, directory(), "--count", "3", "--seed", "1", "--force"});
        EXPECT_EQ(run.exit_status, 64) << name;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_EQ(run.err, "stars-probe: unknown command " + std::string(name) +
                               " (stars-probe --help lists them)\n");
        EXPECT_FALSE(fs::exists(scratch.catalogue())) << name;
    }
}

// Each option is taken by the commands whose help names it and refused by
// every other command.  The help after it ends each run before any work.
TEST_F(StarsProbe, EachCommandTakesItsOwnOptionsAndNoOthers) {
    // Every option, with a value where it takes one.
    const std::vector<std::vector<std::string>> options = {
        {"--module", "stars_SAO.so"},
        {"--format", "json"},
        {"--sao", "3"},
        {"--max", "3"},
        {"-o", "sky.svg"},
        {"--limit", "6"},
        {"--count", "3"},
        {"--seed", "2"},
        {"--force"},
    };
    const std::vector<std::string> commands = listed_commands();
    for (const std::vector<std::string> &option : options) {
        std::size_t taken_by = 0;
        for (const std::string &command : commands) {
            std::vector<std::string> arguments{command, directory()};
            arguments.insert(arguments.end(), option.begin(), option.end());
            arguments.push_back("--help");
            sao_process::program_result run = probe(arguments);
            if (help_names_option(command, option[0])) {
                ++taken_by;
                EXPECT_EQ(run.exit_status, 0) << command << ' ' << option[0] << ": " << run.err;
                EXPECT_THAT(run.out, StartsWith("usage: stars-probe " + command + " "));
            } else {
                EXPECT_EQ(run.exit_status, 64) << command << ' ' << option[0];
                EXPECT_THAT(run.err, HasSubstr("unknown option " + option[0] + " for " + command))
                    << run.err;
            }
        }
        EXPECT_GT(taken_by, 0u) << option[0] << " is taken by no command";
    }
}

// A directory is taken as its bytes, as the module takes it: on Linux as
// they are; on Windows in the program's code page, UTF-8, so that "\xC4",
// Latin capital A with diaeresis in this test's code page 1252, reaches it
// as that letter and is written back in UTF-8.
TEST_F(StarsProbeInstall, EveryCommandTakesADirectoryAsItsBytes) {
    std::string observatory = directory() + "/Sternwarte-\xC4";
    sao_process::program_result run =
        probe({"install", "--partial", download(plain), observatory, "--module", module_option()});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("table: the same as the 2000 records written"));
    run = probe({"summary", observatory, "--module", module_option()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("result: 2000\n"));
    run = probe({"check", "--partial", observatory});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("records: 2000 of 205 bytes"));
    std::string svg = observatory + "/sky.svg";
    run = probe({"chart", observatory, "-o", svg, "--module", module_option()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
#if defined(_WIN32)
    EXPECT_EQ(run.out, directory() + "/Sternwarte-\xC3\x84/sky.svg\n");
#else
    EXPECT_EQ(run.out, svg + "\n");
#endif
}

// Folder names as Windows users have them: any script (stars-probe.exe runs
// with UTF-8 as its code page), and a quoted one ending in a backslash, as
// cmd passes "C:\Sky Two\" (which the C runtime alone would read as
// C:\Sky Two").  On Linux the same names are plain bytes.
TEST_F(StarsProbeInstall, FolderNamesAsUsersTypeThem) {
    std::string source = download(plain);
    sao_process::run_settings wide;
    wide.utf8_arguments = true;
    fs::path star_chart = scratch.path() / fs::path(u8"\u661F\u56F3"); // 星図
    std::string star_chart_text =
        directory() + (fs::path("/").make_preferred().string()) + "\xE6\x98\x9F\xE5\x9B\xB3";
    sao_process::program_result run =
        probe({"install", "--partial", source, star_chart_text, "--module", module_option()}, wide);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(file_bytes(star_chart / "SAO"), plain);
    run = probe({"summary", star_chart_text, "--module", module_option()}, wide);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("result: 2000\n"));
    run = probe({"check", "--partial", star_chart_text}, wide);
    EXPECT_EQ(run.exit_status, 0) << run.out;
#if defined(_WIN32)
    fs::path sky_two = scratch.path() / "Sky Two";
    fs::create_directory(sky_two);
    sao_process::run_settings typed;
    typed.typed_command_line = true;
    // As typed: the source plain, the folder quoted with its backslash, and
    // options after it, which must stay options.  (The quote is a string of
    // its own: a literal joined to a temporary string draws a false overlap
    // warning from mingw's GCC 12.)
    std::string folder = std::string("\"") + sky_two.string() + "\\\"";
    run = probe({"install", "--partial", source, folder, "--module", module_option()}, typed);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(file_bytes(sky_two / "SAO"), plain);
    run = probe({"summary", folder, "--module", module_option()}, typed);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("result: 2000\n"));
    run = probe({"check", "--partial", folder, "--max", "3"}, typed);
    EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr(sky_two.string() + "\\SAO"));
#endif
}

// Output that cannot be written is a failure of every command: one line,
// exit 2.
TEST_F(StarsProbe, EveryCommandFailsWhenItsOutputCannotBeWritten) {
    write(sao_writer::synthetic_records(30, 9));
    sao_writer::write_file(scratch.path() / "download",
                           sao_writer::catalogue_bytes(sao_writer::synthetic_records(30, 9)));
    std::string svg = (scratch.path() / "sky.svg").string();
    std::string sky = (scratch.path() / "sky").string();
    const std::vector<std::vector<std::string>> runs = {
        {"summary", directory(), "--module", module_option()},
        {"dump", directory(), "--module", module_option()},
        {"dump", directory(), "--format", "json", "--module", module_option()},
        {"check", "--partial", directory()},
        {"chart", directory(), "-o", svg, "--module", module_option()},
        {"sample", (scratch.path() / "sampled").string(), "--count", "10"},
        {"install", "--partial", (scratch.path() / "download").string(), sky, "--module",
         module_option()},
        {"--help"},
        {"check", "--help"},
        {"help", "chart"},
        {"chart", directory(), "-o", "-", "--module", module_option()},
        {"--version"},
    };
    fs::create_directory(scratch.path() / "sampled");
    for (const std::vector<std::string> &arguments : runs) {
        sao_process::run_settings settings;
        settings.output_fails = true;
        sao_process::program_result run = probe(arguments, settings);
        EXPECT_EQ(run.exit_status, 2) << arguments[0];
        EXPECT_THAT(run.err, StartsWith("stars-probe: cannot write the output")) << arguments[0];
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// A path's control characters reach the terminal escaped, on standard
// output and in the one line of a failure: none of them retitles the
// window, colours the text or starts a line of its own.  Letters of any
// script, and bytes that are not UTF-8 (a Latin-1 name), stay as they are.
TEST_F(StarsProbe, PathsWithControlCharactersAreShownEscaped) {
#if defined(_WIN32)
    GTEST_SKIP() << "a Windows file name holds no control character";
#else
    write(sao_writer::synthetic_records(5, 4));
    const std::string hostile = "sky\x1b]0;owned\x07\x1b[31m\n\r\t\x7f\xc2\x9b\x9b-\xc3\x84\xc4";
    const std::string shown =
        "sky\\x1b]0;owned\\x07\\x1b[31m\\n\\r\\t\\x7f\\u009b\\x9b-\xc3\x84\xc4";
    const std::string at = directory() + "/";
    struct case_ {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"sample", at + hostile, "--count", "3"},
         0,
         "wrote " + at + shown + "/SAO: 3 synthetic records, seed 1\n",
         ""},
        {{"sample", at + hostile, "--count", "3"},
         2,
         "",
         "stars-probe: " + at + shown +
             "/SAO exists (it may be the real catalogue); --force replaces it\n"},
        {{"chart", directory(), "-o", at + hostile + "/sky.svg", "--module", module_option()},
         0,
         at + shown + "/sky.svg\n",
         ""},
        {{"check", "--partial", at + hostile + "-gone"},
         2,
         "",
         "stars-probe: no such file or directory: " + at + shown + "-gone\n"},
        {{"summary", at + hostile + "-gone", "--module", module_option()},
         2,
         "",
         "stars-probe: no such directory: " + at + shown + "-gone\n"},
    };
    for (const case_ &c : cases) {
        sao_process::program_result run = probe(c.arguments);
        EXPECT_EQ(run.exit_status, c.status) << c.arguments[0] << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.arguments[0];
        EXPECT_EQ(run.err, c.err) << c.arguments[0];
    }
    EXPECT_TRUE(fs::exists(fs::path(at + hostile) / "sky.svg"));
#endif
}

// -- ends the options: what follows is a place, even where it starts with
// a dash or is an option's name.
TEST_F(StarsProbe, DoubleDashEndsTheOptions) {
    write(sao_writer::synthetic_records(4, 6));
    struct case_ {
        std::vector<std::string> arguments;
        int status;
        std::string err; // the start of its one line; "" for none
    } cases[] = {
        {{"check", "--partial", "--", directory()}, 0, ""},
        {{"check", "--partial", "--max", "2", "--", directory()}, 0, ""},
        {{"check", "--partial", "--", "--max"},
         2,
         "stars-probe: no such file or directory: --max\n"},
        {{"check", "--partial", "--max"}, 64, "stars-probe: --max needs a value\n"},
        {{"summary", "--", "--help"}, 2, "stars-probe: no such directory: --help\n"},
        {{"check", "--partial", "--", directory(), "--max", "2"},
         64,
         "stars-probe: one directory only: --max\n"},
        {{"check", "--partial", "--", "--", directory()}, 64, "stars-probe: one directory only: "},
    };
    for (const case_ &c : cases) {
        sao_process::program_result run = probe(c.arguments);
        std::string line;
        for (const std::string &argument : c.arguments) {
            line += argument + " ";
        }
        EXPECT_EQ(run.exit_status, c.status) << line << ": " << run.err;
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "") << line;
            EXPECT_THAT(run.out, StartsWith("clean: ")) << line;
        } else {
            EXPECT_THAT(run.err, StartsWith(c.err)) << line;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
    }
}

// A closed pipe on standard output (its reader gone, as after `| head -0`)
// is output that cannot be written, for every command: status 2 and one
// line at most, never an end by SIGPIPE; and install then puts nothing in
// place (where it can tell before it does: Linux).
TEST_F(StarsProbe, AClosedOutputPipeIsOutputThatCannotBeWritten) {
    write(sao_writer::synthetic_records(30, 9));
    sao_writer::write_file(scratch.path() / "download",
                           sao_writer::catalogue_bytes(sao_writer::synthetic_records(30, 9)));
    fs::path sky = scratch.path() / "sky";
    const std::vector<std::vector<std::string>> runs = {
        {"summary", directory(), "--module", module_option()},
        {"dump", directory(), "--module", module_option()},
        {"dump", directory(), "--format", "json", "--module", module_option()},
        {"check", "--partial", directory()},
        {"chart", directory(), "-o", "-", "--module", module_option()},
        {"install", "--partial", (scratch.path() / "download").string(), sky.string(), "--module",
         module_option()},
        {"--help"},
    };
    for (const std::vector<std::string> &arguments : runs) {
        sao_process::run_settings settings;
        settings.output = sao_process::output_target::closed_pipe;
        sao_process::program_result run = probe(arguments, settings);
        EXPECT_EQ(run.signal, 0) << arguments[0];
        EXPECT_EQ(run.exit_status, 2) << arguments[0];
        EXPECT_THAT(run.err, StartsWith("stars-probe: cannot write the output")) << arguments[0];
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
#if !defined(_WIN32)
    EXPECT_EQ(names_in(sky), std::vector<std::string>{}) << "install put its file in place";
#endif
}

// A module that cannot be loaded is explained in words, the system's own
// (never an error's number alone); the default one, where it is missing,
// with where stars-probe looked and how to name another.
TEST_F(StarsProbe, AModuleThatCannotBeLoadedIsExplained) {
    write(sao_writer::synthetic_records(5, 3));
    fs::path bin = scratch.path() / "bin";
    fs::create_directories(bin);
    fs::path program = bin / fs::path(STARS_PROBE_PATH).filename();
    fs::copy_file(STARS_PROBE_PATH, program);
    sao_process::program_result run =
        probe_test::run_target_program(program.string(), {"summary", directory()});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_THAT(run.err, StartsWith("stars-probe: cannot load the module " +
                                    (bin / fs::path(module_option()).filename()).string() + ": "));
    EXPECT_THAT(run.err, HasSubstr("; it is not there, where stars-probe looks for its module (" +
                                   fs::path(module_option()).filename().string() +
                                   " in the directory of this program"));
    EXPECT_THAT(run.err, ::testing::EndsWith("): --module PATH names the module\n"));
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;

    run = probe({"summary", directory(), "--module", (scratch.path() / "none.dll").string()});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_FALSE(std::regex_search(run.err, std::regex("error [0-9]+"))) << run.err;
    EXPECT_EQ(run.err.find("looks for its module"), std::string::npos) << "--module was given";
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// stars-probe.exe in the root of a drive finds the module beside it there,
// C:\stars_SAO.dll, not C:stars_SAO.dll (the current directory of drive
// C), as a program in any other folder does.
TEST_F(StarsProbe, AProgramInTheRootOfADriveFindsItsModule) {
#if !defined(_WIN32)
    GTEST_SKIP() << "a drive's root is Windows' (Wine's C: is the prefix's drive_c)";
#else
    write(sao_writer::synthetic_records(5, 3));
    const fs::path program = "C:\\stars-probe.exe";
    const fs::path module = fs::path("C:\\") / fs::path(module_option()).filename();
    fs::copy_file(STARS_PROBE_PATH, program, fs::copy_options::overwrite_existing);
    fs::copy_file(module_option(), module, fs::copy_options::overwrite_existing);
    sao_process::program_result run =
        sao_process::run_program(program.string(), {"summary", directory()});
    fs::remove(program);
    fs::remove(module);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, StartsWith("module: " + module.string() + "\n"));
    EXPECT_THAT(run.out, HasSubstr("result: 5\n"));
#endif
}

TEST_F(StarsProbe, VersionIsTheProjectsVersion) {
    sao_process::program_result run = probe({"--version"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "stars-probe " STARS_SAO_VERSION "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(probe({"--help"}).out, HasSubstr("'stars-probe --version'"));
}

// With --module, the version that the module states of itself once loaded
// (the Linux module's ELF note, the DLL's version record): this build's.
TEST_F(StarsProbe, VersionWithAModuleIsTheVersionThatTheModuleStates) {
    sao_process::program_result run = probe({"--version", "--module", module_option()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "stars-probe " STARS_SAO_VERSION "\nmodule: " + module_option() +
                           "\nmodule version: " STARS_SAO_VERSION "\n");
    EXPECT_EQ(run.err, "");
}

// The manual page is made from the help texts: every command with its
// usage line, the version, and the exit statuses.
TEST_F(StarsProbe, TheManualPageHoldsEveryCommandFromItsHelp) {
#if defined(_WIN32)
    GTEST_SKIP() << "the manual page is made and installed on Linux";
#else
    std::string page = file_bytes(STARS_PROBE_MANUAL_PAGE);
    // Dated as the commit that it was built from (YYYY-MM-DD).
    std::string title = page.substr(0, page.find('\n'));
    EXPECT_TRUE(std::regex_match(
        title, std::regex(R"(\.TH STARS\\-PROBE 1 "[0-9]{4}\\-[0-9]{2}\\-[0-9]{2}" )"
                          R"("stars-probe )" STARS_SAO_VERSION R"(" "User Commands")")))
        << title;
    EXPECT_THAT(page, HasSubstr(".SH \"EXIT STATUS\""));
    auto roff = [](std::string text) {
        std::string out;
        for (char c : text) {
            out += c == '-' ? std::string("\\-") : std::string(1, c);
        }
        return out;
    };
    for (const std::string &command : listed_commands()) {
        std::string help = probe({command, "--help"}).out;
        std::string usage = help.substr(0, help.find('\n')).substr(std::string("usage: ").size());
        std::string name = "stars-probe " + std::string(command);
        EXPECT_THAT(page, HasSubstr(".SS \"" + roff(usage) + "\"")) << command;
        EXPECT_THAT(page,
                    HasSubstr(".B " + roff(name) + "\n" + roff(usage.substr(name.size() + 1))))
            << command;
        // The words of the help's own last option line, as the page gives
        // them: without the option's name and the indentation.
        std::string details = help.substr(help.find("\n\n") + 2);
        std::string last_line = details.substr(details.rfind('\n', details.size() - 2) + 1);
        last_line = std::regex_replace(last_line, std::regex("^ *(-\\S*( \\S+)? +)?"), "");
        std::string last_words = roff(last_line);
        last_words.insert(0, 1, '\n'); // at a line's start
        EXPECT_THAT(page, HasSubstr(last_words)) << command;
    }
    // Every example is a command line that the program takes.
    ASSERT_THAT(page, HasSubstr(".SH EXAMPLES\n"));
    ASSERT_THAT(page, HasSubstr(".SH FILES\n"));
    std::string examples = page.substr(page.find(".SH EXAMPLES\n"));
    examples = examples.substr(0, examples.find(".SH FILES\n"));
    std::istringstream lines(std::regex_replace(examples, std::regex("\\\\-"), "-"));
    std::size_t tried = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("stars-probe ", 0) != 0) {
            continue;
        }
        std::istringstream words(line.substr(line.find(' ') + 1, line.find(" |") - line.find(' ')));
        std::vector<std::string> arguments(std::istream_iterator<std::string>(words), {});
        arguments.push_back("--help");
        sao_process::program_result run = probe(arguments);
        EXPECT_EQ(run.exit_status, 0) << line << ": " << run.err;
        EXPECT_THAT(run.out, StartsWith("usage: stars-probe " + arguments[0] + " ")) << line;
        ++tried;
    }
    EXPECT_GE(tried, 6u);
#endif
}

// The page as man shows it in an 80-column terminal: filled paragraphs, so
// no line is wider than the terminal, and every paragraph of each command's
// help is there as words that the formatter reflowed.
TEST_F(StarsProbe, TheManualPageIsFilledToTheReadersWidth) {
#if defined(_WIN32) || !defined(STARS_SAO_GROFF)
    GTEST_SKIP() << "needs groff and the Linux build's manual page";
#else
    sao_process::program_result shown = sao_process::run_program(
        STARS_SAO_GROFF, {"-man", "-Tascii", "-P-bcou", "-rLL=80n", STARS_PROBE_MANUAL_PAGE});
    ASSERT_EQ(shown.exit_status, 0) << shown.err;
    std::istringstream lines(shown.out);
    std::size_t counted = 0;
    for (std::string line; std::getline(lines, line); ++counted) {
        EXPECT_LE(line.size(), 80u) << line;
    }
    EXPECT_GT(counted, 100u);
    auto words = [](const std::string &text) {
        return std::regex_replace(text, std::regex("\\s+"), " ");
    };
    std::string page_words = words(shown.out);
    for (const std::string &command : listed_commands()) {
        std::string help = probe({command, "--help"}).out;
        std::string details = help.substr(help.find("\n\n") + 2);
        for (std::size_t at = 0; at < details.size();) {
            std::size_t end = std::min(details.find("\n\n", at), details.size());
            std::string paragraph = words(details.substr(at, end - at));
            if (paragraph.rfind(" -", 0) != 0) { // an option list is a list, not a paragraph
                EXPECT_THAT(page_words, HasSubstr(paragraph)) << command;
            }
            at = end + 2;
        }
    }
#endif
}

// Every command that loads the module describes its default in the same
// words, and the words are true: the program copied into a prefix laid out
// as they say, without the module beside it where they say "or else", loads
// the module from there.
TEST_F(StarsProbe, TheDefaultModuleIsDescribedOneWayAndTheDescriptionHolds) {
    std::string described;
    for (const std::string &command : listed_commands()) {
        if (!help_names_option(command, "--module")) {
            continue;
        }
        std::string help = probe({command, "--help"}).out;
        std::size_t at = help.find("  --module PATH   ");
        ASSERT_NE(at, std::string::npos) << command;
        std::string paragraph = help.substr(at);
        paragraph = paragraph.substr(0, paragraph.find("\n\n"));
        if (described.empty()) {
            described = paragraph;
        }
        EXPECT_EQ(paragraph, described) << command;
    }
    // The words, one line.
    std::string words = std::regex_replace(described, std::regex("\\s+"), " ");
    std::string module_name = fs::path(module_option()).filename().string();
    EXPECT_THAT(words, HasSubstr("(default: " + module_name + " in the directory of this program"));

    write(sao_writer::synthetic_records(12, 1));
    fs::path prefix = scratch.path() / "prefix";
    fs::path bin = prefix / "bin";
    fs::create_directories(bin);
    fs::path program = bin / fs::path(STARS_PROBE_PATH).filename();
    fs::copy_file(STARS_PROBE_PATH, program);
    std::smatch installed;
    fs::path module = bin / module_name; // where a Windows prefix keeps it
    if (std::regex_search(words, installed, std::regex(" or else (\\S+) from that directory"))) {
        module = (bin / installed[1].str()).lexically_normal();
    }
    fs::create_directories(module.parent_path());
    fs::copy_file(module_option(), module);
    sao_process::program_result run =
        run_target_program(program.string(), {"summary", directory()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("result: 12\n"));
    std::string loaded = run.out.substr(0, run.out.find('\n'));
    ASSERT_THAT(loaded, StartsWith("module: "));
    EXPECT_TRUE(fs::equivalent(loaded.substr(8), module)) << loaded;

    // The build tree: the module in the program's own directory.
    run = probe({"summary", directory()});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    loaded = run.out.substr(0, run.out.find('\n'));
    ASSERT_THAT(loaded, StartsWith("module: "));
    EXPECT_TRUE(fs::equivalent(loaded.substr(8), module_option())) << loaded;
}

} // namespace
