// SPDX-License-Identifier: MIT
// Times the module's call on full-size synthetic catalogues against the
// plain stdio reading and against the floor of just reading the file: the
// realistic mix of zero- and blank-padded fields, every field zero-padded,
// every field blank-padded, and every field in an odd form (exponents,
// hexadecimal numbers, infinities, NaNs).  The same calls again on
// stars_SAO_baseline, the module's objects with the AVX2 path never chosen.
// Prints how they compare, from the best of the repetitions; the unusual
// forms against the mix are compared by stars_sao_call_timing, which calls
// the two in turn.  Run through `make bench`.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <unistd.h>

#include "catalogue_writer.hpp"
#include "heap_meter.hpp"
#include "plain_stdio_reading.hpp"
#include "scratch_directory.hpp"
#include "stars_module.hpp"

namespace {

// The size of the real catalogue: 258,997 records of 205 bytes.
constexpr std::size_t catalogue_records = sao_catalogue::real_catalogue_records;

struct bench_catalogue {
    sao_catalogue::scratch_directory directory;
    std::string prefix = directory.prefix();
    std::string file = directory.catalogue().string();
};

void count_stars(benchmark::State &state, std::size_t count) {
    if (count != catalogue_records) {
        state.SkipWithError("the table does not hold every record");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * catalogue_records));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * catalogue_records *
                                                      sao_catalogue::record_length));
}

// The module as built, and the benchmark's copy of it that always takes
// the baseline path.
constexpr const char *module_path = STARS_SAO_MODULE_PATH;
constexpr const char *baseline_module_path = STARS_SAO_BASELINE_MODULE_PATH;

void module_call(benchmark::State &state, const bench_catalogue &catalogue, const char *path) {
    stars_host::stars_module module;
    std::string error;
    if (!module.load(path, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::size_t count = 0;
    std::size_t peak_beyond_table = 0;
    for (auto _ : state) {
        orvane_stars_table header{};
        sao_bench::heap_meter_reset();
        count = static_cast<std::size_t>(module.entry_point()(&header, catalogue.prefix.c_str()));
        std::size_t peak = sao_bench::heap_meter_peak();
        std::size_t table = count * sizeof(orvane_star);
        peak_beyond_table = peak > table ? peak - table : 0;
        benchmark::DoNotOptimize(header.stars);
        std::free(header.stars);
    }
    count_stars(state, count);
    state.counters["heap_beyond_table_KiB"] = static_cast<double>(peak_beyond_table) / 1024.0;
}

// The statistic that the ratios are taken from: the shortest repetition.
double shortest(const std::vector<double> &runs) {
    return runs.empty() ? 0.0 : *std::min_element(runs.begin(), runs.end());
}

// One of the yardsticks: a function that reads the file into a table.
void yardstick(benchmark::State &state, const bench_catalogue &catalogue,
               orvane_star *(*read)(const char *file, std::size_t &count)) {
    std::size_t count = 0;
    for (auto _ : state) {
        orvane_star *stars = read(catalogue.file.c_str(), count);
        benchmark::DoNotOptimize(stars);
        std::free(stars);
    }
    count_stars(state, count);
}

// The console report, and at its end the ratios that the targets are set in.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    // Plain text (no colours), counters in columns.
    ratio_reporter() : ConsoleReporter(OO_Tabular) {}

    // Each benchmark's best repetition (the "min" statistic) where it was
    // repeated, else its one run: on a shared machine another load only
    // ever adds time, so the shortest run is the nearest to the call's own
    // cost, and the ratios are taken between those.
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool best = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if (!run.error_occurred && (single || best)) {
                seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        ratio("module call / floor:             ", "module_call", "floor_stdio_blocks", 2);
        ratio("baseline module call / floor:    ", "module_call_baseline", "floor_stdio_blocks", 2);
        ratio("zero-padded call / floor:        ", "module_call_zero_padded", "floor_stdio_blocks",
              2);
        ratio("baseline zero-padded / floor:    ", "module_call_baseline_zero_padded",
              "floor_stdio_blocks", 2);
        ratio("blank-padded call / floor:       ", "module_call_blank_padded", "floor_stdio_blocks",
              2);
        ratio("baseline blank-padded / floor:   ", "module_call_baseline_blank_padded",
              "floor_stdio_blocks", 2);
        ratio("plain stdio reading / module:    ", "plain_stdio_reading", "module_call", 1);
    }

private:
    void ratio(const char *what, const char *over, const char *under, int decimals) const {
        auto top = seconds_.find(over);
        auto bottom = seconds_.find(under);
        if (top != seconds_.end() && bottom != seconds_.end()) {
            std::printf("%s %6.*f x\n", what, decimals, top->second / bottom->second);
        }
    }

    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // SYNTHETIC stars in the catalogue's exact layout, not the real catalogue:
    // the same stars in each, padded three ways.
    bench_catalogue catalogue; // the realistic mix
    sao_catalogue::write_synthetic_catalogue(catalogue.directory.catalogue(), catalogue_records, 1,
                                             sao_catalogue::padding::mixed);
    bench_catalogue zero_padded;
    sao_catalogue::write_synthetic_catalogue(zero_padded.directory.catalogue(), catalogue_records,
                                             1, sao_catalogue::padding::zeros);
    bench_catalogue blank_padded;
    sao_catalogue::write_synthetic_catalogue(blank_padded.directory.catalogue(), catalogue_records,
                                             1, sao_catalogue::padding::blanks);
    // The same stars with every field in a form that the fast paths leave to
    // the general converter.
    bench_catalogue odd_forms;
    sao_catalogue::write_odd_form_catalogue(odd_forms.directory.catalogue(), catalogue_records, 1);
    // The 212 MB just written go to the disk now, not while the first
    // benchmarks run: the system's write-back would be timed with them.
    sync();

    auto call = [](const char *name, const bench_catalogue &file, const char *path) {
        benchmark::RegisterBenchmark(name, module_call, std::cref(file), path)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ComputeStatistics("min", shortest);
    };
    call("module_call", catalogue, module_path);
    call("module_call_baseline", catalogue, baseline_module_path);
    call("module_call_zero_padded", zero_padded, module_path);
    call("module_call_baseline_zero_padded", zero_padded, baseline_module_path);
    call("module_call_blank_padded", blank_padded, module_path);
    call("module_call_baseline_blank_padded", blank_padded, baseline_module_path);
    call("module_call_odd_forms", odd_forms, module_path);
    benchmark::RegisterBenchmark("plain_stdio_reading", yardstick, std::cref(catalogue),
                                 sao_bench::plain_stdio_reading)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ComputeStatistics("min", shortest);
    benchmark::RegisterBenchmark("floor_stdio_blocks", yardstick, std::cref(catalogue),
                                 sao_bench::stdio_block_floor)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ComputeStatistics("min", shortest);

    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
