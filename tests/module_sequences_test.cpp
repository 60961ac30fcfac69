// SPDX-License-Identifier: MIT
// Calls one after another, as a long-running host makes them: tables freed
// between calls, failures between successes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#if !defined(_WIN32)
#include <malloc.h>
#include <unistd.h>
#endif

#include "host_checks.hpp"
#include "module_host.hpp"
#include "reference_reader.hpp"
#include "scratch_directory.hpp"

namespace {

using sao_test::host_header;
using sao_test::patterned_header;

class ModuleSequence : public ::testing::Test {
protected:
    void SetUp() override {
        sao_writer::write_catalogue(scratch.catalogue(), sao_writer::synthetic_records(300, 11));
        expected = *sao_reference::reference_read(scratch.catalogue());
    }

    // One call that must succeed; the table is checked and freed.
    void good_call() {
        host_header header = patterned_header();
        sao_host::call_outcome outcome =
            sao_test::call_module(&header.table, scratch.prefix().c_str());
        ASSERT_EQ(outcome.result, 300);
        ASSERT_EQ(outcome.output, "");
        sao_test::expect_filled_header(header, 300);
        sao_test::expect_stars_equal(header.table.stars, expected);
        std::free(header.table.stars);
    }

    sao_scratch::scratch_directory scratch;
    std::vector<orvane_star> expected;
};

// The same header used again after the host freed its first table.
TEST_F(ModuleSequence, ASecondCallOnTheSameHeaderAfterFreeing) {
    host_header header = patterned_header();
    ASSERT_EQ(sao_test::call_module(&header.table, scratch.prefix().c_str()).result, 300);
    orvane_star *first = header.table.stars;
    std::free(first);
    ASSERT_EQ(sao_test::call_module(&header.table, scratch.prefix().c_str()).result, 300);
    sao_test::expect_filled_header(header, 300);
    sao_test::expect_stars_equal(header.table.stars, expected);
    std::free(header.table.stars);
}

// A failure in between leaves nothing behind that changes the next call.
TEST_F(ModuleSequence, AFailedCallBetweenTwoGoodOnes) {
    good_call();
    host_header header = patterned_header();
    std::string missing = scratch.prefix() + "missing/";
    sao_host::call_outcome failed = sao_test::call_module(&header.table, missing.c_str());
    EXPECT_EQ(failed.result, 0);
    EXPECT_EQ(failed.output, "SAO open Error\n");
    EXPECT_TRUE(sao_test::untouched(header));
    good_call();
}

// Thousands of calls: the heap in use and the open descriptors end where
// they began.  glibc counts the freed blocks that it keeps cached per thread
// as in use, so the heap may settle a few blocks' worth after the first
// calls; a block kept by every call would show thousands of times over.
TEST_F(ModuleSequence, ThousandsOfCallsLeaveMemoryAndDescriptorsFlat) {
    good_call(); // anything done once per process is done now
    orvane_stars_table_read_fn read = sao_test::stars_table_read();
    const std::string directory = scratch.prefix();
    std::size_t descriptors = sao_test::open_descriptors();
#if !defined(_WIN32)
    std::size_t heap_in_use = mallinfo2().uordblks;
#endif
    constexpr int call_count = 3000;
    for (int call = 0; call < call_count; ++call) {
        orvane_stars_table table{};
        ASSERT_EQ(read(&table, directory.c_str()), 300);
        std::free(table.stars);
    }
    EXPECT_EQ(sao_test::open_descriptors(), descriptors);
#if defined(_WIN32)
    // msvcrt's heap has no glibc-style books; the Windows tests' UCRT host
    // walks it instead.
#elif !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers' allocators keep their own books; glibc's are exact.
    constexpr std::size_t settling = 1024; // under one byte a call
    EXPECT_LE(mallinfo2().uordblks, heap_in_use + settling);
#else
    (void)heap_in_use;
#endif
}

// The file taken away or made unreadable between two calls.
TEST_F(ModuleSequence, TheCatalogueRemovedOrMadeUnreadableBetweenCalls) {
    good_call();
#if !defined(_WIN32) // permission bits and setuid are POSIX's
    std::filesystem::permissions(scratch.catalogue(), std::filesystem::perms::none);
    // The directory stays open to everyone, so that only the file's own
    // permissions stop the read.
    std::filesystem::permissions(scratch.path(), std::filesystem::perms::owner_all |
                                                     std::filesystem::perms::others_exec |
                                                     std::filesystem::perms::group_exec);
    // As root the permission bits do not stop a read: the call is made in a
    // child that has given up root, as an unprivileged host would be.
    std::string unreadable = sao_test::run_in_child([&] {
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) {
            return std::string("could not give up root");
        }
        host_header header = patterned_header();
        sao_host::call_outcome outcome =
            sao_test::call_module(&header.table, scratch.prefix().c_str());
        return "result " + std::to_string(outcome.result) + ", output " + outcome.output +
               (sao_test::untouched(header) ? "header untouched" : "header written");
    });
    EXPECT_EQ(unreadable, "result 0, output SAO open Error\nheader untouched");
#endif

    std::filesystem::remove(scratch.catalogue());
    host_header header = patterned_header();
    sao_host::call_outcome removed = sao_test::call_module(&header.table, scratch.prefix().c_str());
    EXPECT_EQ(removed.result, 0);
    EXPECT_EQ(removed.output, "SAO open Error\n");
    EXPECT_TRUE(sao_test::untouched(header));
}

} // namespace
