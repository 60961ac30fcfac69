// SPDX-License-Identifier: MIT
#include "timed_reads.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace sao_bench {
namespace {

using steady = std::chrono::steady_clock;

double milliseconds(steady::time_point start, steady::time_point stop) {
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

} // namespace

double timed_module_call(const sao_host::stars_module &module, const std::string &directory) {
    // Zeroing the header leaves `stars` null if the call fails, so the free below is then a
    // harmless no-op.
    orvane_stars_table header{};
    const steady::time_point start = steady::now();
    const std::int32_t count = module.entry_point()(&header, directory.c_str());
    const steady::time_point stop = steady::now();
    std::free(header.stars);
    // Steady-clock differences are never negative, so -1.0 cannot be mistaken for a time.
    return count == static_cast<std::int32_t>(catalogue_records) ? milliseconds(start, stop) : -1.0;
}

double timed_floor_run(reading_floor &floor, const std::string &file) {
    std::size_t count = 0;
    const steady::time_point start = steady::now();
    orvane_star *stars = floor.read(file.c_str(), count);
    const steady::time_point stop = steady::now();
    std::free(stars);
    return stars != nullptr && count == catalogue_records ? milliseconds(start, stop) : -1.0;
}

// Takes its own copy because nth_element reorders it; an empty list gives 0.0.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    const double upper = values[middle];
    if (values.size() % 2 != 0) {
        return upper;
    }
    // nth_element leaves nothing greater than `upper` before `middle`, so the largest of that part
    // is the other central value: for {4, 1, 3, 2}, `upper` is 3, `lower` is 2 and the median 2.5.
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2.0;
}

std::vector<double> ratios(const std::vector<double> &over, const std::vector<double> &under) {
    // Rounds without a partner in the shorter list are dropped.
    std::vector<double> each(std::min(over.size(), under.size()));
    for (std::size_t i = 0; i < each.size(); ++i) {
        each[i] = over[i] / under[i];
    }
    return each;
}

bool take_count_option(const char *argument, run_counts &counts) {
    for (auto [prefix, value] :
         {std::pair{"--rounds=", &counts.rounds}, std::pair{"--samples=", &counts.samples}}) {
        const std::size_t length = std::strlen(prefix);
        if (std::strncmp(argument, prefix, length) == 0) {
            char *end = nullptr;
            // `end` must reach the terminator, so "12x" gives 0. An empty value parses as 0 and an
            // overflowing one saturates far above 100000, so the range check turns both into 0 as
            // well.
            const long number = std::strtol(argument + length, &end, 10);
            *value = *end == '\0' && number >= 1 && number <= 100000 ? static_cast<int>(number) : 0;
            return true;
        }
    }
    return false;
}

void report(const char *label, double value, const char *unit) {
    const std::size_t length = std::strlen(label);
    // Padding after the colon lines the values up: a 21-character label gets 23 spaces. The test
    // keeps the unsigned subtraction from wrapping on labels over 44 characters.
    const int padding = length < 44 ? static_cast<int>(44 - length) : 0;
    const int decimals = std::strcmp(unit, "KiB") == 0 ? 0 : 2;
    std::printf("%s:%*s %9.*f %s\n", label, padding, "", decimals, value, unit);
}

} // namespace sao_bench
