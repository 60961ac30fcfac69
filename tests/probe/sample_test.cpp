// SPDX-License-Identifier: MIT
// stars-probe sample: the same synthetic catalogue for the same seed, its
// directory made, its count checked first and its file written whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "catalogue_writer.hpp"
#include "probe_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using probe_test::file_bytes;
using probe_test::module_option;
using probe_test::names_in;
using probe_test::only_sao;
using probe_test::probe;
using probe_test::StarsProbe;
using ::testing::HasSubstr;

// Runs the sample command as a process and judges it by exit status, error text and the files it
// leaves in the scratch directory. Sizes are checked as the record count times 205 bytes, line
// feed included. Status 0 goes with a written catalogue, 64 with a count that is refused and 2
// with a target that cannot be used or written. The first test also has summary read the sample
// back through the module.
TEST_F(StarsProbe, SampleWritesTheSameSyntheticCatalogueForTheSameSeed) {
    auto sampled = [&](const std::string &seed) {
        // From the second call on, a catalogue is already there, hence --force. ASSERT_EQ would
        // not compile in this lambda, since it returns a value.
        EXPECT_EQ(
            probe({"sample", directory(), "--count", "300", "--seed", seed, "--force"}).exit_status,
            0);
        std::ifstream in(scratch.catalogue(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::string first = sampled("7");
    EXPECT_EQ(first.size(), 300u * 205);
    EXPECT_EQ(sampled("7"), first);
    // Without this, a program that ignored its seed would pass.
    EXPECT_NE(sampled("8"), first);
    sao_process::program_result summary =
        probe({"summary", directory(), "--module", module_option()});
    EXPECT_THAT(summary.out, HasSubstr("result: 300\n"));
}

// sample makes its directory, and the ones above it, as install does; a
// file where the directory should be is refused.
TEST_F(StarsProbe, SampleMakesItsDirectoryAsInstallDoes) {
    fs::path nested = scratch.path() / "new" / "sky";
    sao_process::program_result run = probe({"sample", nested.string(), "--count", "5"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(names_in(nested), only_sao);
    EXPECT_EQ(file_bytes(nested / "SAO").size(), 5u * 205);

    sao_writer::write_file(scratch.path() / "plain", "not a directory");
    run = probe({"sample", (scratch.path() / "plain").string(), "--count", "5"});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err,
              "stars-probe: " + (scratch.path() / "plain").string() + " is not a directory\n");
    EXPECT_EQ(file_bytes(scratch.path() / "plain"), "not a directory");
}

// The count is checked before anything is written: the catalogue number
// has six columns.  The sample is written whole or not at all.
TEST_F(StarsProbe, SampleChecksItsCountFirstAndWritesTheFileWhole) {
    // 0 and 1000000 lie just outside the accepted range, and "many" is no number at all. The
    // directory has no catalogue yet, so any file found below came from a refused run.
    for (const char *count : {"0", "1000000", "-1", "many"}) {
        sao_process::program_result run = probe({"sample", directory(), "--count", count});
        EXPECT_EQ(run.exit_status, 64) << count;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(scratch.catalogue())) << count;
    }
    EXPECT_THAT(probe({"sample", directory(), "--count", "1000000"}).err,
                HasSubstr("--count takes 1 to 999999 (the catalogue number has six columns), "
                          "not 1000000"));
    EXPECT_THAT(probe({"sample", directory(), "--count", "many"}).err,
                HasSubstr("not a valid count: many"));

    // The smallest accepted count. Its one record is the old content that the failing runs below
    // must leave as it is.
    ASSERT_EQ(probe({"sample", directory(), "--count", "1"}).exit_status, 0);
    std::string one = file_bytes(scratch.catalogue());
    EXPECT_EQ(one.size(), 205u);
    // --force is given so that the existing file cannot be the reason for the refusal.
    sao_process::program_result refused =
        probe({"sample", directory(), "--count", "1000000", "--force"});
    EXPECT_EQ(refused.exit_status, 64);
    EXPECT_EQ(file_bytes(scratch.catalogue()), one) << "--force with a bad count replaced it";
#if !defined(_WIN32)
    sao_process::run_settings limited;
    // 2,000 records take 410,000 bytes, well over this limit of 65,536, so the count passes its
    // check and the failure comes while writing.
    limited.file_size_limit = 64 * 1024;
    sao_process::program_result full =
        probe({"sample", directory(), "--count", "2000", "--force"}, limited);
    EXPECT_EQ(full.exit_status, 2);
    EXPECT_THAT(full.err, HasSubstr("cannot write " + scratch.catalogue().string()));
    EXPECT_THAT(full.err, HasSubstr("nothing was written"));
    EXPECT_EQ(file_bytes(scratch.catalogue()), one);
    // A partly written file left under another name would show up here.
    EXPECT_EQ(names_in(scratch.path()), only_sao);
#endif
}

// Two samples into one directory at once, without --force: the first
// stopped once its file is being written (past its check that no SAO is
// there) while the second runs from start to end, then let go.  Its
// rename refuses to replace what the second put there; it says why and
// leaves nothing of its own.
TEST_F(StarsProbe, OfTwoSamplesAtOnceIntoOneDirectoryOneSucceeds) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs POSIX signals to stop and go on";
#else
    fs::path first_errors = scratch.path() / "first.err";
    int errors = open(first_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(errors, 0);
    fs::path sky = scratch.path() / "sky";
    probe_test::piped_probe first({"sample", sky.string(), "--count", "100000"}, errors);
    close(errors);
    ASSERT_GE(first.child, 0);
    ASSERT_TRUE(probe_test::partial_file_appears(sky));
    kill(first.child, SIGSTOP);
    ASSERT_NE(names_in(sky), only_sao) << "the first sample was done before it was stopped";
    sao_process::program_result second =
        probe({"sample", sky.string(), "--count", "30", "--seed", "2"});
    kill(first.child, SIGCONT);
    int status = first.wait();
    first.end_input();
    EXPECT_EQ(second.exit_status, 0) << second.err;
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(file_bytes(first_errors),
              "stars-probe: cannot write " + (sky / "SAO").string() +
                  ": it appeared while this file was written (another install or sample?), and "
                  "is not replaced without --force; nothing was written\n");
    EXPECT_EQ(file_bytes(sky / "SAO").size(), 30u * 205);
    EXPECT_EQ(names_in(sky), only_sao);
#endif
}

} // namespace
