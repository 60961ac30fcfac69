// SPDX-License-Identifier: MIT
// Calls on different headers from many threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalogue_writer.hpp"
#include "module_host.hpp"
#include "reference_reader.hpp"
#include "scratch_directory.hpp"

namespace {

// Checks that concurrent calls of the module's read function do not disturb each other. Each
// fixture writes a synthetic catalogue into its own scratch directory and keeps the reference
// reader's rows as the expected answer. All fixtures are built before the first thread starts;
// after that the workers only read them, and share nothing they write but two atomic counters.
struct catalogue_fixture {
    sao_scratch::scratch_directory directory;
    std::vector<orvane_star> expected;

    catalogue_fixture(std::size_t count, std::uint64_t seed) {
        sao_writer::write_synthetic_catalogue(directory.catalogue(), count, seed);
        expected = *sao_reference::reference_read(directory.catalogue());
    }
};

bool table_matches(const orvane_stars_table &table, std::int32_t result,
                   const std::vector<orvane_star> &expected) {
    // Sizes are compared first, so the loop below indexes table.stars only when the count equals
    // expected.size().
    if (result != static_cast<std::int32_t>(expected.size()) || table.count != result) {
        return false;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!sao_reference::same_fields(table.stars[i], expected[i])) {
            return false;
        }
    }
    return true;
}

// Eight threads, each reading its own catalogue and one that all share, over
// and over, each on its own header.
TEST(ModuleThreads, CallsOnDifferentHeadersRunAtOnce) {
    constexpr int threads = 8;
    constexpr int calls_per_thread = 24;
    orvane_stars_table_read_fn read = sao_test::stars_table_read();
    catalogue_fixture shared(3000, 100);
    std::vector<std::unique_ptr<catalogue_fixture>> own;
    for (int t = 0; t < threads; ++t) {
        // Sizes run from 1000 to 3100 in steps of 300 and none is 3000, so a table from the wrong
        // catalogue already fails on its count.
        own.push_back(std::make_unique<catalogue_fixture>(1000 + 300 * t, 200 + t));
    }

    std::atomic<int> wrong{0};
    std::atomic<int> started{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it.
        workers.emplace_back([&, t] {
            const std::string own_directory = own[t]->directory.prefix();
            const std::string shared_directory = shared.directory.prefix();
            ++started;
            // Holds every worker until all eight are running, so early ones cannot finish before
            // the last starts.
            while (started < threads) {
                std::this_thread::yield();
            }
            for (int call = 0; call < calls_per_thread; ++call) {
                // Thread 0 starts on the shared catalogue and thread 1 on its own, then they swap:
                // 12 calls of each kind per thread.
                bool use_shared = (call + t) % 2 == 0;
                orvane_stars_table table;
                std::memset(&table, 0, sizeof table);
                std::int32_t result =
                    read(&table, (use_shared ? shared_directory : own_directory).c_str());
                if (!table_matches(table, result,
                                   use_shared ? shared.expected : own[t]->expected)) {
                    ++wrong;
                }
                // Freed on a mismatch too; a stars pointer still null from the memset is harmless
                // here.
                std::free(table.stars);
            }
        });
    }
    for (std::thread &worker : workers) {
        worker.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
