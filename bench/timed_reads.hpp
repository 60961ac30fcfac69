// SPDX-License-Identifier: MIT
// What the benchmark programs share: one timed call of the module, one
// timed run of the floor, the medians they are compared by, and the lines
// of the report, labelled alike by every program so that `make bench` can
// lay the builds side by side (bench/summary.sh).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "catalogue_writer.hpp"
#include "reading_floor.hpp"
#include "stars_module.hpp"

namespace sao_bench {

// The size of the real catalogue: 258,997 records of 205 bytes.
inline constexpr std::size_t catalogue_records = sao_writer::real_catalogue_records;

// One call of `module` on the catalogue in `directory` (ending in its
// separator), in milliseconds; the table is freed once the clock has
// stopped.  Negative when the call does not give every star.
double timed_module_call(const sao_host::stars_module &module, const std::string &directory);

// One run of the floor on the catalogue `file`, in milliseconds, as
// timed_module_call.
double timed_floor_run(reading_floor &floor, const std::string &file);

double median(std::vector<double> values);

// over[i] / under[i], round by round.
std::vector<double> ratios(const std::vector<double> &over, const std::vector<double> &under);

// The rows that every program's report has, for the calls on the clean
// catalogue (the realistic mix): repeated calls in one process, each the
// median of interleaved rounds (the module, the floor, the module, ...),
// and the first call in a fresh process, each the median of fresh
// processes started in turn.
namespace row {
inline constexpr char module_repeated[] = "module call, repeated";
inline constexpr char floor_repeated[] = "floor, repeated";
inline constexpr char module_over_floor[] = "module / floor, repeated";
inline constexpr char module_first[] = "module first call, fresh process";
inline constexpr char floor_first[] = "floor first run, fresh process";
inline constexpr char module_over_floor_first[] = "module / floor, first call";
inline constexpr char odd_forms_repeated[] = "odd forms call, repeated";
inline constexpr char odd_forms_over_module[] = "odd forms / module call, repeated";
} // namespace row

// How many rounds of repeated calls, and how many fresh processes of each
// first call, as both programs take them: --rounds=N, --samples=N.
struct run_counts {
    int rounds = 31;
    int samples = 15;
};

// True when `argument` is one of the two options, which it then sets (a
// value that is not a whole number from 1 up leaves 0, to be refused).
bool take_count_option(const char *argument, run_counts &counts);

// One line of the report, "LABEL: VALUE UNIT" (ms, x or KiB).
void report(const char *label, double value, const char *unit);

} // namespace sao_bench
