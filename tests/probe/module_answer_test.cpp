// SPDX-License-Identifier: MIT
// The module's answer checked before it is used, by every command that
// calls the module: a module that lies about its table (a count below
// zero, or beyond the file or the table it handed over, a count without a
// table) is told and its table never read; a name that would drive a
// terminal is shown escaped; a module that ends the process during the
// call never makes a command report success, and install leaves nothing
// behind.  The lying module has this build's module read the file, then
// answers as the test asks (tests/support/lying_module.c).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue_writer.hpp"
#include "probe_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using probe_test::file_bytes;
using probe_test::module_answer;
using probe_test::names_in;
using probe_test::only_sao;
using probe_test::probe;
using probe_test::StarsProbeInstall;
using ::testing::HasSubstr;

// The commands that show the module's table, on DIR.
std::vector<std::vector<std::string>> showing_commands(const std::string &directory) {
    return {{"summary", directory, "--module", LYING_MODULE},
            {"dump", directory, "--module", LYING_MODULE},
            {"chart", directory, "-o", "-", "--module", LYING_MODULE}};
}

class ModuleAnswer : public StarsProbeInstall {
protected:
    ModuleAnswer() { write(sao_writer::synthetic_records(20, 8)); }
    // DIR/SAO, the 20 records that summary, dump and chart are given.
    std::string catalogue() const { return scratch.catalogue().string(); }
};

TEST_F(ModuleAnswer, AnAnswerThatCannotBeUsedIsRefusedByEveryCommand) {
    struct case_ {
        const char *answer;
        std::function<std::string(int records)> fault;
    } cases[] = {
        {"negative_count", [](int) { return std::string("it gave a count of -5 stars"); }},
        {"beyond_the_file",
         [](int n) {
             return "it gave a count of " + std::to_string(n + 1) + " stars, more than the " +
                    std::to_string(n) + " records that the file holds";
         }},
        {"beyond_the_array",
         [](int n) {
             return "it gave a count of " + std::to_string(n) + " stars in a table with room for ";
         }},
        {"no_table",
         [](int n) {
             return "it returned " + std::to_string(n) + " and a count of " + std::to_string(n) +
                    " stars, but no table";
         }},
    };
    std::string source = download(plain);
    for (const case_ &c : cases) {
        module_answer lie(c.answer);
        for (const std::vector<std::string> &arguments : showing_commands(directory())) {
            sao_process::program_result run = probe(arguments);
            EXPECT_EQ(run.exit_status, 2) << c.answer << ' ' << arguments[0];
            EXPECT_EQ(run.out, "") << c.answer << ' ' << arguments[0];
            EXPECT_THAT(run.err,
                        ::testing::StartsWith("stars-probe: the module " +
                                              std::string(LYING_MODULE) + " gave an answer for " +
                                              catalogue() + " that cannot be used: " + c.fault(20)))
                << c.answer << ' ' << arguments[0];
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }

        fs::remove_all(sky());
        sao_process::program_result run =
            probe({"install", "--partial", source, sky().string(), "--module", LYING_MODULE});
        EXPECT_EQ(run.exit_status, 2) << c.answer;
        EXPECT_THAT(run.err, HasSubstr("gave an answer for the new file that cannot be used: " +
                                       c.fault(2000)))
            << c.answer;
        EXPECT_THAT(run.err, ::testing::EndsWith("; nothing was written\n")) << c.answer;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(sky())) << c.answer;

        std::string old = existing_sao();
        run = probe(
            {"install", "--partial", source, sky().string(), "--force", "--module", LYING_MODULE});
        EXPECT_EQ(run.exit_status, 2) << c.answer;
        EXPECT_THAT(run.err, ::testing::EndsWith("SAO is as it was\n")) << c.answer;
        EXPECT_EQ(file_bytes(sky() / "SAO"), old) << c.answer;
        EXPECT_EQ(names_in(sky()), only_sao) << c.answer;
    }
}

// A name whose bytes would retitle the terminal's window and turn its
// text red is shown with them escaped; the rest of the answer is sound.
TEST_F(ModuleAnswer, TheModulesNameIsShownEscaped) {
    module_answer lie("escaping_name");
    const std::string shown = "name: \"\\x1b]0;x\\x07\\x1b[31m\"\n";
    sao_process::program_result run = probe({"summary", directory(), "--module", LYING_MODULE});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("count: 20\n" + shown));
    run =
        probe({"install", "--partial", download(plain), sky().string(), "--module", LYING_MODULE});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("count: 2000\n" + shown));
    EXPECT_EQ(file_bytes(sky() / "SAO"), plain);
    for (const std::vector<std::string> &arguments : showing_commands(directory())) {
        run = probe(arguments);
        EXPECT_EQ(run.exit_status, 0) << arguments[0] << ": " << run.err;
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << arguments[0];
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << arguments[0];
    }
}

// A module that ends the process in its call.  install calls it in a
// process of its own (on Linux), so that any end of it, even _exit, fails
// the install: one line, status 2, no partial file and the SAO that was
// there as it was.  An exit() in the call of summary, dump or chart ends
// them as a failure, never with the status the module gave.
TEST_F(ModuleAnswer, AModuleThatEndsTheProcessMakesNoCommandSucceed) {
    struct case_ {
        const char *answer;
        const char *ending; // how install says it ended
    };
    std::vector<case_> cases = {
#if defined(_WIN32)
        // No process of its own: the exit() is caught as any command's.
        {"exit_zero", "the module ended the program before the command was done"},
#else
        {"exit_zero", "ended its process while it read the new file (it exited with status 0)"},
        {"quick_exit_zero",
         "ended its process while it read the new file (it exited with status 0)"},
        {"abort", "ended its process while it read the new file (it was ended by signal 6"},
#endif
    };
    std::string source = download(plain);
    for (const case_ &c : cases) {
        module_answer ending(c.answer);
        fs::remove_all(sky());
        sao_process::program_result run =
            probe({"install", "--partial", source, sky().string(), "--module", LYING_MODULE});
        EXPECT_EQ(run.exit_status, 2) << c.answer;
        EXPECT_THAT(run.err, HasSubstr(c.ending)) << c.answer << "\n" << run.err;
        // One line of stars-probe's own; qemu-user says on its own line that
        // the child it ran was aborted.
        const std::string own = probe_test::without_emulator_lines(run.err);
        EXPECT_EQ(std::count(own.begin(), own.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out.find("installed"), std::string::npos) << c.answer;
        EXPECT_FALSE(fs::exists(sky() / "SAO")) << c.answer;
        EXPECT_EQ(fs::exists(sky()) ? names_in(sky()) : std::vector<std::string>{},
                  std::vector<std::string>{})
            << c.answer;

        std::string old = existing_sao();
        run = probe(
            {"install", "--partial", source, sky().string(), "--force", "--module", LYING_MODULE});
        EXPECT_EQ(run.exit_status, 2) << c.answer;
        EXPECT_EQ(file_bytes(sky() / "SAO"), old) << c.answer;
        EXPECT_EQ(names_in(sky()), only_sao) << c.answer;
    }

    module_answer ending("exit_zero");
    for (const std::vector<std::string> &arguments : showing_commands(directory())) {
        sao_process::program_result run = probe(arguments);
        EXPECT_EQ(run.exit_status, 2) << arguments[0];
        EXPECT_EQ(run.err, "stars-probe: the module ended the program before the command was "
                           "done (it called exit)\n")
            << arguments[0];
    }
}

} // namespace
