// SPDX-License-Identifier: MIT
// Tables too large to allocate: the length is measured with 64-bit offsets
// on both builds, a table that cannot be had ends the call cleanly, and a
// file whose table cannot be had is still refused for what it holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#if !defined(_WIN32)
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "catalogue_writer.hpp"
#include "foreign_files.hpp"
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

// Caps the address space of this process 256 MiB above what it uses already.
bool cap_address_space() {
    rlimit cap{};
    cap.rlim_cur = cap.rlim_max =
        static_cast<rlim_t>(address_space_in_use() + (std::uint64_t{256} << 20));
    return setrlimit(RLIMIT_AS, &cap) == 0;
}

// Whether the cap holds here: a child under it is refused a block of 512
// MiB.  Under qemu-user it does not: qemu accepts setrlimit(RLIMIT_AS) and
// leaves it off, for its own memory's sake, and with it the program's.
bool address_space_cap_holds() {
    return sao_test::run_in_child([] {
               if (!cap_address_space()) {
                   return std::string("setrlimit failed");
               }
               const std::size_t size = std::size_t{512} << 20;
               void *block =
                   mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
               if (block == MAP_FAILED) {
                   return std::string("holds");
               }
               munmap(block, size);
               return std::string("does not hold");
           }) == "holds";
}

// Calls the module in a child process whose address space is capped 256 MiB
// above what it uses already, and describes what the call did.
std::string call_with_capped_memory(const std::string &directory) {
    return sao_test::run_in_child([&] {
        sao_test::stars_table_read(); // load the module before the cap
        if (!cap_address_space()) {
            return std::string("setrlimit failed");
        }
        sao_test::host_header header = sao_test::patterned_header();
        std::size_t descriptors = sao_test::open_descriptors();
        sao_host::call_outcome outcome = sao_test::call_module(&header.table, directory.c_str());
        return "result " + std::to_string(outcome.result) + ", output \"" + outcome.output +
               "\", header " + (sao_test::untouched(header) ? "untouched" : "written") +
               ", descriptors " +
               (sao_test::open_descriptors() == descriptors ? "as before" : "leaked");
    });
}

#endif

// Sparse files after their first record: their lengths cost no disk.  A
// 32-bit length would see the first one as two records and succeed; 64-bit
// offsets see 20 million, too many for the capped process.  The second
// overflows a 32-bit address space outright, the third cannot be counted
// in the header's 32-bit count.  The first two have their last record in
// place too, and their records are looked at before the table is given up:
// the second record has no line end, the format error, as a build that can
// allocate the table finds (the memory error for a catalogue whose table
// cannot be had: module_faults_test.cpp).  The third is the memory error
// on every build.
TEST(ModuleMemory, ATableThatCannotBeAllocatedFailsWithTheHeaderUntouched) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs setrlimit and fork, which Windows does not have";
#else
    if (!address_space_cap_holds()) {
        GTEST_SKIP() << "a cap on the address space (setrlimit RLIMIT_AS) does not hold in this "
                        "process: qemu-user accepts it and leaves it off, so that its own memory "
                        "is not capped; the x86 builds run this test natively";
    }
    struct case_ {
        const char *what;
        std::uint64_t length;
        bool crlf; // records of the CR LF copy, 206 bytes
        const char *message;
    } cases[] = {
        {"4 GiB and two records", (std::uint64_t{1} << 32) + 410, false, "SAO format Error"},
        {"a CR LF copy of 4 GiB and two records", (std::uint64_t{1} << 32) + 412, true,
         "SAO format Error"},
        {"60 million records", std::uint64_t{205} * 60'000'000, false, "SAO format Error"},
        {"2^31 records", std::uint64_t{205} << 31, false, "SAO memory Error"},
    };
    sao_scratch::scratch_directory scratch;
    for (const case_ &c : cases) {
        // A catalogue record first and last, for the file to be in the
        // catalogue's layout; nothing between.
        const std::string lf_record =
            sao_writer::catalogue_bytes(sao_writer::synthetic_records(1, 1));
        const std::string record = c.crlf ? sao_test::crlf_copy(lf_record) : lf_record;
        const std::uint64_t stride = record.size();
        sao_writer::write_file(scratch.catalogue(), record);
        fs::resize_file(scratch.catalogue(), c.length);
        std::fstream file(scratch.catalogue(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>((c.length / stride - 1) * stride));
        ASSERT_TRUE(file.write(record.data(), static_cast<std::streamsize>(record.size())).flush())
            << c.what;
        file.close();
        EXPECT_EQ(call_with_capped_memory(scratch.prefix()),
                  std::string("result 0, output \"") + c.message +
                      "\n\", header untouched, descriptors as before")
            << c.what;
    }
#endif
}

} // namespace
