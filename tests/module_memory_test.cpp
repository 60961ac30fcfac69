// SPDX-License-Identifier: MIT
// Tables too large to allocate: the length is measured with 64-bit offsets
// on both builds, and a table that cannot be had ends the call cleanly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "catalogue_writer.hpp"
#include "host_checks.hpp"
#include "module_host.hpp"
#include "scratch_directory.hpp"

namespace {

#if !defined(_WIN32)

namespace fs = std::filesystem;

std::uint64_t address_space_in_use() {
    FILE *statm = std::fopen("/proc/self/statm", "r");
    unsigned long long pages = 0;
    if (statm == nullptr || std::fscanf(statm, "%llu", &pages) != 1) {
        std::abort();
    }
    std::fclose(statm);
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Calls the module in a child process whose address space is capped 256 MiB
// above what it uses already, and describes what the call did.
std::string call_with_capped_memory(const std::string &directory) {
    return sao_test::run_in_child([&] {
        sao_test::stars_table_read(); // load the module before the cap
        rlimit cap{};
        cap.rlim_cur = cap.rlim_max =
            static_cast<rlim_t>(address_space_in_use() + (std::uint64_t{256} << 20));
        if (setrlimit(RLIMIT_AS, &cap) != 0) {
            return std::string("setrlimit failed");
        }
        sao_test::host_header header = sao_test::patterned_header();
        std::size_t descriptors = sao_test::open_descriptors();
        sao_test::call_outcome outcome = sao_test::call_module(&header.table, directory.c_str());
        return "result " + std::to_string(outcome.result) + ", output \"" + outcome.output +
               "\", header " + (sao_test::untouched(header) ? "untouched" : "written") +
               ", descriptors " +
               (sao_test::open_descriptors() == descriptors ? "as before" : "leaked");
    });
}

#endif

// Sparse files after their first record: their lengths cost no disk.  A 32-bit length would see the
// first one as two records and succeed; 64-bit offsets see 20 million, too
// many for the capped process.  The second overflows a 32-bit address space
// outright, the third cannot be counted in the header's 32-bit count.
TEST(ModuleMemory, ATableThatCannotBeAllocatedFailsWithTheHeaderUntouched) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs setrlimit and fork, which Windows does not have";
#else
    struct case_ {
        const char *what;
        std::uint64_t length;
    } cases[] = {
        {"4 GiB and two records", (std::uint64_t{1} << 32) + 410},
        {"60 million records", std::uint64_t{205} * 60'000'000},
        {"2^31 records", std::uint64_t{205} << 31},
    };
    sao_test::scratch_directory scratch;
    for (const case_ &c : cases) {
        // A catalogue record first, for the file to be in the catalogue's layout.
        sao_catalogue::write_catalogue(scratch.catalogue(), sao_catalogue::synthetic_records(1, 1));
        fs::resize_file(scratch.catalogue(), c.length);
        EXPECT_EQ(
            call_with_capped_memory(scratch.prefix()),
            "result 0, output \"SAO memory Error\n\", header untouched, descriptors as before")
            << c.what;
    }
#endif
}

} // namespace
