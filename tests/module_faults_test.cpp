// SPDX-License-Identifier: MIT
// Faults from inside the host process: an allocator that gives out, reads
// that fail, and a catalogue that another process shortens or lengthens
// while the module reads it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "catalogue_writer.hpp"
#include "fault_injection.hpp"
#include "host_checks.hpp"
#include "module_host.hpp"
#include "reference_reader.hpp"
#include "scratch_directory.hpp"

namespace {

namespace faults = sao_test::faults;
using sao_test::host_header;
using sao_test::patterned_header;

// Every allocation of a call fails in turn, for tables of every size that
// changes how the call allocates (none, one record, one block of records,
// around a block's end, several blocks): each failure ends the call with
// the memory message, the header untouched, nothing left allocated and no
// descriptor left open.  The call that fails nothing succeeds.
TEST(ModuleFaults, EveryAllocationThatFailsEndsTheCallCleanly) {
    sao_scratch::scratch_directory scratch;
    orvane_stars_table_read_fn read = sao_test::stars_table_read();
    for (std::size_t records : {0u, 1u, 1023u, 1024u, 1025u, 3000u}) {
        sao_writer::write_catalogue(scratch.catalogue(), sao_writer::synthetic_records(records, 4));
        std::string catalogue = scratch.prefix();

        host_header header = patterned_header();
        faults::watch_allocations();
        ASSERT_EQ(read(&header.table, catalogue.c_str()), static_cast<std::int32_t>(records));
        std::size_t allocations = faults::stop_watching();
        EXPECT_EQ(faults::blocks_still_allocated(), 1u) << "only the table outlives the call";
        std::free(header.table.stars);
        ASSERT_GE(allocations, 2u) << records << " records";

        for (std::size_t failing = 1; failing <= allocations; ++failing) {
            std::string where =
                std::to_string(records) + " records, allocation " + std::to_string(failing);
            host_header failed = patterned_header();
            std::size_t descriptors = sao_test::open_descriptors();
            sao_host::call_outcome outcome = sao_host::call_capturing_output([&] {
                faults::watch_allocations(failing);
                std::int32_t result = read(&failed.table, catalogue.c_str());
                faults::stop_watching();
                return result;
            });
            EXPECT_EQ(outcome.result, 0) << where;
            EXPECT_EQ(outcome.output, "SAO memory Error\n") << where;
            EXPECT_TRUE(sao_test::untouched(failed)) << where;
            EXPECT_EQ(faults::blocks_still_allocated(), 0u) << where;
            EXPECT_EQ(sao_test::open_descriptors(), descriptors) << where;
        }
    }
}

// The catalogue that the disturbing hooks below change while it is read.
// Its first read is the look at the first record's line end; the records
// are read after it, a block of 1024 at a time.
std::filesystem::path disturbed_catalogue;
std::string disturbed_bytes;
constexpr std::size_t disturbed_records = 3000;            // three blocks of records
constexpr std::size_t shortened_length = 1500 * 205 + 100; // ends inside record 1500
constexpr std::size_t first_block_read = 2;

int shorten_after_first_block(std::size_t read_number, int, std::int64_t) {
    if (read_number == first_block_read + 1) {
        std::filesystem::resize_file(disturbed_catalogue, shortened_length);
    }
    return 0;
}

int lengthen_after_first_block(std::size_t read_number, int, std::int64_t) {
    if (read_number == first_block_read + 1) {
        sao_writer::write_file(
            disturbed_catalogue,
            disturbed_bytes + sao_writer::catalogue_bytes(sao_writer::synthetic_records(500, 99)));
    }
    return 0;
}

int fail_first_read(std::size_t read_number, int, std::int64_t) {
    return read_number == 1 ? EIO : 0;
}

int fail_second_block(std::size_t read_number, int, std::int64_t) {
    return read_number == first_block_read + 1 ? EIO : 0;
}

int fail_last_block(std::size_t read_number, int, std::int64_t) {
    return read_number == first_block_read + 2 ? EIO : 0;
}

// A read that fails (a bad sector, a lost network mount) or a file cut short
// while it is read ends the call: result 0, the read message, the header as
// the host had it, nothing left allocated, the file closed.  Never a table
// with stars made from bytes that were not read.
TEST(ModuleFaults, AFailingOrShortenedReadFailsTheCall) {
    sao_scratch::scratch_directory scratch;
    disturbed_catalogue = scratch.catalogue();
    disturbed_bytes =
        sao_writer::catalogue_bytes(sao_writer::synthetic_records(disturbed_records, 21));
    struct case_ {
        const char *what;
        faults::read_hook hook;
    } cases[] = {
        {"an I/O error at the first read", fail_first_read},
        {"an I/O error in the middle", fail_second_block},
        {"an I/O error at the last block", fail_last_block},
        {"shortened between two reads", shorten_after_first_block},
    };
    orvane_stars_table_read_fn read = sao_test::stars_table_read();
    for (const case_ &c : cases) {
        sao_writer::write_file(disturbed_catalogue, disturbed_bytes);
        host_header header = patterned_header();
        std::size_t descriptors = sao_test::open_descriptors();
        sao_host::call_outcome outcome = sao_host::call_capturing_output([&] {
            faults::watch_allocations();
            faults::before_each_read(c.hook);
            std::int32_t result = read(&header.table, scratch.prefix().c_str());
            faults::before_each_read(nullptr);
            faults::stop_watching();
            return result;
        });
        EXPECT_EQ(outcome.result, 0) << c.what;
        EXPECT_EQ(outcome.output, "SAO read Error\n") << c.what;
        EXPECT_TRUE(sao_test::untouched(header)) << c.what;
        EXPECT_EQ(faults::blocks_still_allocated(), 0u) << c.what;
        EXPECT_EQ(sao_test::open_descriptors(), descriptors) << c.what;
    }
}

// Lengthened while it is read: the records beyond the length measured at the
// open are not read, and the table is the file as it was.
TEST(ModuleFaults, ACatalogueThatGrowsWhileItIsReadGivesItsLengthAtTheOpen) {
    sao_scratch::scratch_directory scratch;
    disturbed_catalogue = scratch.catalogue();
    disturbed_bytes =
        sao_writer::catalogue_bytes(sao_writer::synthetic_records(disturbed_records, 21));
    sao_writer::write_file(disturbed_catalogue, disturbed_bytes);
    host_header header = patterned_header();
    faults::before_each_read(lengthen_after_first_block);
    sao_host::call_outcome outcome = sao_test::call_module(&header.table, scratch.prefix().c_str());
    faults::before_each_read(nullptr);

    ASSERT_EQ(outcome.result, static_cast<std::int32_t>(disturbed_records));
    EXPECT_EQ(outcome.output, "");
    sao_test::expect_filled_header(header, static_cast<std::int32_t>(disturbed_records));
    std::vector<orvane_star> expected;
    for (std::size_t i = 0; i < disturbed_records; ++i) {
        expected.push_back(sao_reference::reference_decode(disturbed_bytes.substr(205 * i, 205)));
    }
    sao_test::expect_stars_equal(header.table.stars, expected);
    std::free(header.table.stars);
}

} // namespace
