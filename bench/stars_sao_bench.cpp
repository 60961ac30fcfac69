// SPDX-License-Identifier: MIT
// Times the module's call on full-size synthetic catalogues against the
// floor (reading_floor.hpp): the realistic mix of zero- and blank-padded
// fields, every field zero-padded, every field blank-padded; the same
// calls on stars_SAO_baseline, the module's objects with neither the
// AVX-512 nor the AVX2 path ever chosen (the SSE2 path), and the mix on
// stars_SAO_avx2, with the AVX-512 path never chosen; every field in an
// odd form (exponents, hexadecimal numbers, infinities, NaNs) against the
// call on the mix; and the plain stdio reading against the call.  Each
// benchmark is a run of rounds, one Google Benchmark repetition each: the
// call timed, then what it is compared with, on the same file, so that the
// two meet the same state of the machine; the ratio is taken round by round
// and the medians are reported.  Then the first call in a fresh process
// (first_call.hpp).  Run through `make bench`.
//
//   stars_sao_bench [--rounds=N] [--samples=N] [Google Benchmark's options]

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cached_catalogue.hpp"
#include "first_call.hpp"
#include "heap_meter.hpp"
#include "plain_stdio_reading.hpp"
#include "reading_floor.hpp"
#include "scratch_directory.hpp"
#include "stars_module.hpp"
#include "timed_reads.hpp"

namespace {

using sao_bench::report;
namespace row = sao_bench::row;

// The module as built, and the benchmark's copies of it that always take
// the SSE2 path ("baseline" in the report), and that never take the
// AVX-512 path (on a processor with AVX2, the AVX2 path).
constexpr const char *module_path = STARS_SAO_MODULE_PATH;
constexpr const char *baseline_module_path = STARS_SAO_BASELINE_MODULE_PATH;
constexpr const char *avx2_module_path = STARS_SAO_AVX2_MODULE_PATH;

struct bench_catalogue {
    sao_scratch::scratch_directory directory;
    std::string prefix = directory.prefix();
    std::string file = directory.catalogue().string();
};

// The most heap that any module call held beyond its table.
std::size_t heap_beyond_table = 0;

double metered_call(const sao_host::stars_module &module, const std::string &directory) {
    sao_bench::heap_meter_reset();
    const double ms = sao_bench::timed_module_call(module, directory);
    const std::size_t peak = sao_bench::heap_meter_peak();
    const std::size_t table = sao_bench::catalogue_records * sizeof(orvane_star);
    if (peak > table && peak - table > heap_beyond_table) {
        heap_beyond_table = peak - table;
    }
    return ms;
}

double stdio_reading(const std::string &file) {
    std::size_t count = 0;
    const auto start = std::chrono::steady_clock::now();
    orvane_star *stars = sao_bench::plain_stdio_reading(file.c_str(), count);
    const auto stop = std::chrono::steady_clock::now();
    std::free(stars);
    return count == sao_bench::catalogue_records
               ? std::chrono::duration<double, std::milli>(stop - start).count()
               : -1.0;
}

using timed = std::function<double()>;

// One round: `measured`, then `reference`; the round's time is the
// measured one, and the reference's time and the ratio are its counters.
void round_of(benchmark::State &state, const timed &measured, const timed &reference,
              const std::string &reference_counter) {
    for (auto _ : state) {
        const double m = measured();
        const double r = reference();
        if (m < 0.0 || r < 0.0) {
            state.SkipWithError("a call did not give every star of the catalogue");
            return;
        }
        state.SetIterationTime(m / 1000.0);
        state.counters[reference_counter + "_ms"] = r;
        state.counters["over_" + reference_counter] = m / r;
    }
}

// The console report, and the benchmarks' medians for the summary.
class median_reporter : public benchmark::ConsoleReporter {
public:
    median_reporter() : ConsoleReporter(OO_Tabular) {}

    // The medians alone reach the console: a row per benchmark, its time
    // the call's, its counters the reference's time and the ratio.
    void ReportRuns(const std::vector<Run> &runs) override {
        std::vector<Run> shown;
        for (const Run &run : runs) {
            if (run.error_occurred) {
                failed_ = true;
                shown.push_back(run);
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[run.run_name.function_name] = run;
                shown.push_back(run);
            }
        }
        ConsoleReporter::ReportRuns(shown);
    }

    // Whether a benchmark stopped on a call that did not give every star.
    bool failed() const { return failed_; }
    bool has(const std::string &name) const { return medians_.count(name) != 0; }
    // The median of the benchmark's own time, in milliseconds.
    double ms(const std::string &name) const { return medians_.at(name).GetAdjustedRealTime(); }
    double counter(const std::string &name, const std::string &counter) const {
        return medians_.at(name).counters.at(counter).value;
    }

private:
    std::map<std::string, Run> medians_;
    bool failed_ = false;
};

} // namespace

int main(int argc, char **argv) {
    if (int status = sao_bench::first_call_if_asked(argc, argv); status >= 0) {
        return status;
    }
    sao_bench::run_counts counts;
    std::vector<char *> arguments{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!sao_bench::take_count_option(argv[i], counts)) {
            arguments.push_back(argv[i]);
        }
    }
    const int rounds = counts.rounds;
    const int samples = counts.samples;
    if (rounds < 1 || samples < 1) {
        std::fprintf(stderr, "--rounds and --samples take a whole number from 1 up\n");
        return 2;
    }
    int benchmark_argc = static_cast<int>(arguments.size());
    benchmark::Initialize(&benchmark_argc, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(benchmark_argc, arguments.data())) {
        return 1;
    }

    // SYNTHETIC stars in the catalogue's exact layout, not the real
    // catalogue: the same stars in each, in four forms, each cached as a
    // file read from the disk.
    bench_catalogue mix;
    bench_catalogue zero_padded;
    bench_catalogue blank_padded;
    bench_catalogue odd_forms;
    sao_bench::write_cached_catalogue(mix.file, sao_bench::catalogue_form::mixed);
    sao_bench::write_cached_catalogue(zero_padded.file, sao_bench::catalogue_form::zero_padded);
    sao_bench::write_cached_catalogue(blank_padded.file, sao_bench::catalogue_form::blank_padded);
    sao_bench::write_cached_catalogue(odd_forms.file, sao_bench::catalogue_form::odd_forms);

    sao_host::stars_module module;
    sao_host::stars_module baseline;
    sao_host::stars_module avx2;
    std::string error;
    if (!module.load(module_path, error) || !baseline.load(baseline_module_path, error) ||
        !avx2.load(avx2_module_path, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    sao_bench::reading_floor floor;

    auto call = [](const sao_host::stars_module &of, const bench_catalogue &on) -> timed {
        return [&of, &on] { return metered_call(of, on.prefix); };
    };
    auto floor_on = [&floor](const bench_catalogue &on) -> timed {
        return [&floor, &on] { return sao_bench::timed_floor_run(floor, on.file); };
    };
    auto add = [](const char *name, timed measured, timed reference, const char *counter,
                  int repetitions) {
        benchmark::RegisterBenchmark(name, round_of, std::move(measured), std::move(reference),
                                     std::string(counter))
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(repetitions);
    };
    add("module_call", call(module, mix), floor_on(mix), "floor", rounds);
    add("baseline_call", call(baseline, mix), floor_on(mix), "floor", rounds);
    add("avx2_call", call(avx2, mix), floor_on(mix), "floor", rounds);
    // What the AVX-512 path gains, the two calls side by side.
    add("avx2_call_against_module", call(avx2, mix), call(module, mix), "module", rounds);
    add("module_call_zero_padded", call(module, zero_padded), floor_on(zero_padded), "floor",
        rounds);
    add("baseline_call_zero_padded", call(baseline, zero_padded), floor_on(zero_padded), "floor",
        rounds);
    add("module_call_blank_padded", call(module, blank_padded), floor_on(blank_padded), "floor",
        rounds);
    add("baseline_call_blank_padded", call(baseline, blank_padded), floor_on(blank_padded), "floor",
        rounds);
    add("module_call_odd_forms", call(module, odd_forms), call(module, mix), "module", rounds);
    // Some 30 times as long as the call: fewer rounds.
    add(
        "plain_stdio_reading", [&mix] { return stdio_reading(mix.file); }, call(module, mix),
        "module", rounds / 6 + 1);

    median_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    sao_bench::first_call_medians first;
    const std::vector<sao_bench::other_module> others = {{"AVX2 path", avx2_module_path},
                                                         {"baseline", baseline_module_path}};
    if (!sao_bench::time_first_calls(module_path, others, mix.prefix, samples, first)) {
        return 1;
    }

    const int stdio_rounds = rounds / 6 + 1;
    std::printf("\nrepeated calls: medians of %d rounds (%d of the stdio reading), each the "
                "call, then the floor (or the module's call) on the same file; ratios round by "
                "round\n",
                rounds, stdio_rounds);
    struct summary_row {
        const char *label;
        const char *benchmark;
        const char *counter; // empty: the benchmark's own time
        const char *unit;
    };
    auto print = [&reporter](const summary_row &line) {
        if (!reporter.has(line.benchmark)) {
            return;
        }
        report(line.label,
               *line.counter == '\0' ? reporter.ms(line.benchmark)
                                     : reporter.counter(line.benchmark, line.counter),
               line.unit);
    };
    for (const summary_row &line : {
             summary_row{row::module_repeated, "module_call", "", "ms"},
             summary_row{row::floor_repeated, "module_call", "floor_ms", "ms"},
             summary_row{row::module_over_floor, "module_call", "over_floor", "x"},
             summary_row{"AVX2 path call, repeated", "avx2_call", "", "ms"},
             summary_row{"AVX2 path / floor, repeated", "avx2_call", "over_floor", "x"},
             summary_row{"AVX2 path / module call, repeated", "avx2_call_against_module",
                         "over_module", "x"},
             summary_row{"baseline call, repeated", "baseline_call", "", "ms"},
             summary_row{"baseline / floor, repeated", "baseline_call", "over_floor", "x"},
         }) {
        print(line);
    }
    std::printf("first calls: medians of %d fresh processes each (the module, the floor, the "
                "AVX2 path and the baseline modules in turn)\n",
                samples);
    sao_bench::report_first_calls(first);
    std::printf("the other forms, repeated as above\n");
    for (const summary_row &line : {
             summary_row{"zero-padded / floor, repeated", "module_call_zero_padded", "over_floor",
                         "x"},
             summary_row{"blank-padded / floor, repeated", "module_call_blank_padded", "over_floor",
                         "x"},
             summary_row{"baseline zero-padded / floor, repeated", "baseline_call_zero_padded",
                         "over_floor", "x"},
             summary_row{"baseline blank-padded / floor, repeated", "baseline_call_blank_padded",
                         "over_floor", "x"},
             summary_row{row::odd_forms_repeated, "module_call_odd_forms", "", "ms"},
             summary_row{row::odd_forms_over_module, "module_call_odd_forms", "over_module", "x"},
             summary_row{"plain stdio reading / module call, repeated", "plain_stdio_reading",
                         "over_module", "x"},
         }) {
        print(line);
    }
    report("heap beyond the table, most", static_cast<double>(heap_beyond_table) / 1024.0, "KiB");
    return reporter.failed() ? 1 : 0;
}
