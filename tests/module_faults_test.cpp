// Faults from inside the host process: an allocator that gives out, and a
// catalogue that another process shortens or lengthens while the module
// reads it.
#include <gtest/gtest.h>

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
    sao_test::scratch_directory scratch;
    orvane_stars_table_read_fn read = sao_test::stars_table_read();
    for (std::size_t records : {0u, 1u, 1023u, 1024u, 1025u, 3000u}) {
        sao_catalogue::write_catalogue(scratch.catalogue(),
                                       sao_catalogue::synthetic_records(records, 4));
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
            sao_test::call_outcome outcome = sao_test::call_with_captured_output([&] {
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
std::filesystem::path disturbed_catalogue;
std::string disturbed_bytes;
constexpr std::size_t disturbed_records = 3000;            // three blocks of reading
constexpr std::size_t shortened_length = 1500 * 205 + 100; // ends inside record 1500

void shorten_after_first_read(std::size_t read_number, int, std::int64_t) {
    if (read_number == 2) {
        std::filesystem::resize_file(disturbed_catalogue, shortened_length);
    }
}

void lengthen_after_first_read(std::size_t read_number, int, std::int64_t) {
    if (read_number == 2) {
        sao_catalogue::write_file(disturbed_catalogue,
                                  disturbed_bytes + sao_catalogue::catalogue_bytes(
                                                        sao_catalogue::synthetic_records(500, 99)));
    }
}

// Shortened while being read: the count stays what the length said when the
// file was opened, the records still there are read, the one that now ends
// early reads as blanks from its end and the ones gone read as blank lines
// (the unknown magnitude, zeros elsewhere), never as old or uncleared data.
// Lengthened: the records beyond the length at opening are not read.
TEST(ModuleFaults, ACatalogueChangedWhileItIsReadGivesItsCurrentBytes) {
    sao_test::scratch_directory scratch;
    disturbed_catalogue = scratch.catalogue();
    disturbed_bytes =
        sao_catalogue::catalogue_bytes(sao_catalogue::synthetic_records(disturbed_records, 21));

    struct case_ {
        const char *what;
        faults::read_hook hook;
        std::string bytes_read; // the file as the reads after the first see it
    } cases[] = {
        {"shortened", shorten_after_first_read, disturbed_bytes.substr(0, shortened_length)},
        {"lengthened", lengthen_after_first_read, disturbed_bytes},
    };
    for (const case_ &c : cases) {
        sao_catalogue::write_file(disturbed_catalogue, disturbed_bytes);
        host_header header = patterned_header();
        faults::before_each_read(c.hook);
        sao_test::call_outcome outcome =
            sao_test::call_module(&header.table, scratch.prefix().c_str());
        faults::before_each_read(nullptr);

        ASSERT_EQ(outcome.result, static_cast<std::int32_t>(disturbed_records)) << c.what;
        EXPECT_EQ(outcome.output, "") << c.what;
        sao_test::expect_filled_header(header, static_cast<std::int32_t>(disturbed_records));
        std::vector<orvane_star> expected;
        for (std::size_t i = 0; i < disturbed_records; ++i) {
            std::size_t start = 205 * i;
            expected.push_back(sao_test::reference_decode(
                start < c.bytes_read.size() ? c.bytes_read.substr(start, 205) : std::string()));
        }
        sao_test::expect_stars_equal(header.table.stars, expected);
        std::free(header.table.stars);
    }
}

} // namespace
