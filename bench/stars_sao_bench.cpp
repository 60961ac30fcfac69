// Times the module's call on a full-size synthetic catalogue against the
// plain stdio reading and against the floor of just reading the file, and
// the same call on a catalogue whose every field is in an odd form
// (exponents, hexadecimal numbers, infinities, NaNs), and prints how they
// compare.  Run through `make bench`.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "catalogue_writer.hpp"
#include "heap_meter.hpp"
#include "plain_stdio_reading.hpp"
#include "scratch_directory.hpp"
#include "stars_module.hpp"

namespace {

// The size of the real catalogue: 258,997 records of 205 bytes.
constexpr std::size_t catalogue_records = 258'997;

struct bench_catalogue {
    sao_test::scratch_directory directory;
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

void module_call(benchmark::State &state, const bench_catalogue &catalogue) {
    stars_host::stars_module module;
    std::string error;
    if (!module.load(STARS_SAO_MODULE_PATH, error)) {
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

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        auto module = seconds_.find("module_call");
        auto odd_forms = seconds_.find("module_call_odd_forms");
        auto floor = seconds_.find("floor_stdio_blocks");
        auto plain = seconds_.find("plain_stdio_reading");
        if (module != seconds_.end() && floor != seconds_.end()) {
            std::printf("module call / floor:          %6.2f x\n", module->second / floor->second);
        }
        if (module != seconds_.end() && plain != seconds_.end()) {
            std::printf("plain stdio reading / module: %6.1f x\n", plain->second / module->second);
        }
        if (module != seconds_.end() && odd_forms != seconds_.end()) {
            std::printf("odd forms / module call:      %6.2f x\n",
                        odd_forms->second / module->second);
        }
    }

private:
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench_catalogue catalogue;
    // SYNTHETIC stars in the catalogue's exact layout, not the real catalogue.
    sao_catalogue::write_synthetic_catalogue(catalogue.directory.catalogue(), catalogue_records, 1);
    // The same stars with every field in a form that the fast paths leave to
    // the general converter.
    bench_catalogue odd_forms;
    sao_catalogue::write_odd_form_catalogue(odd_forms.directory.catalogue(), catalogue_records, 1);

    benchmark::RegisterBenchmark("module_call", module_call, std::cref(catalogue))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("module_call_odd_forms", module_call, std::cref(odd_forms))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("plain_stdio_reading", yardstick, std::cref(catalogue),
                                 sao_bench::plain_stdio_reading)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("floor_stdio_blocks", yardstick, std::cref(catalogue),
                                 sao_bench::stdio_block_floor)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
