// SPDX-License-Identifier: MIT
#include "first_call.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "program_run.hpp"
#include "reading_floor.hpp"
#include "stars_module.hpp"
#include "timed_reads.hpp"

namespace sao_bench {
namespace {

// PROGRAM --first-call-of-module MODULE DIRECTORY
// PROGRAM --first-run-of-floor DIRECTORY
constexpr char module_argument[] = "--first-call-of-module";
constexpr char floor_argument[] = "--first-run-of-floor";

// The milliseconds that a fresh process printed; negative where it failed.
double fresh_process(const std::vector<std::string> &arguments) {
    // Each failure here ends as -1.0, which sample() takes as a failed run: an exception from
    // starting the process, a non-zero exit status, or output that holds no number.
    sao_process::program_result run;
    try {
        run = sao_process::run_program(sao_process::this_program_path(), arguments);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return -1.0;
    }
    // The child's own standard error is passed on, since it holds the reason, such as a module
    // that would not load.
    if (run.exit_status != 0) {
        std::fprintf(stderr, "%s", run.err.c_str());
        return -1.0;
    }
    // strtod gives 0.0 for text without a number, which would pass for a time; `end` still at the
    // start of the text tells that case apart.
    char *end = nullptr;
    const double ms = std::strtod(run.out.c_str(), &end);
    return end != run.out.c_str() ? ms : -1.0;
}

// Appends a time on success alone. `arguments` needs at least two entries, because the failure
// message reads the first two.
bool sample(std::vector<double> &into, const std::vector<std::string> &arguments) {
    const double ms = fresh_process(arguments);
    if (ms < 0.0) {
        std::fprintf(stderr, "a fresh process for %s %s failed\n", arguments[0].c_str(),
                     arguments[1].c_str());
        return false;
    }
    into.push_back(ms);
    return true;
}

} // namespace

// The child's side of fresh_process(): standard output carries the bare number that the parent
// parses, and messages go to standard error.
int first_call_if_asked(int argc, char **argv) {
    double ms = -1.0;
    if (argc == 4 && std::strcmp(argv[1], module_argument) == 0) {
        sao_host::stars_module module;
        std::string error;
        if (!module.load(argv[2], error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        ms = timed_module_call(module, argv[3]);
    } else if (argc == 3 && std::strcmp(argv[1], floor_argument) == 0) {
        reading_floor floor;
        // The directory is joined to the name as it stands, so it must end with a separator:
        // "mix/" gives "mix/SAO".
        ms = timed_floor_run(floor, std::string(argv[2]) + "SAO");
    } else {
        return -1;
    }
    if (ms < 0.0) {
        std::fprintf(stderr, "the first call did not give the catalogue's %zu stars\n",
                     catalogue_records);
        return 1;
    }
    std::printf("%.6f\n", ms);
    return 0;
}

bool time_first_calls(const std::string &module, const std::vector<other_module> &others,
                      const std::string &directory, int samples, first_call_medians &medians) {
    std::vector<double> module_ms, floor_ms;
    std::vector<std::vector<double>> others_ms(others.size());
    // One sample more, the first, not counted: it meets a processor and a
    // system that the rounds before left in another state.
    for (int i = 0; i <= samples; ++i) {
        // One pass adds one time to each vector, so equal indexes belong to the same round, which
        // the ratios below depend on.
        if (!sample(module_ms, {module_argument, module, directory}) ||
            !sample(floor_ms, {floor_argument, directory})) {
            return false;
        }
        for (std::size_t k = 0; k < others.size(); ++k) {
            if (!sample(others_ms[k], {module_argument, others[k].path, directory})) {
                return false;
            }
        }
    }
    // Works on a copy and drops the uncounted first sample: with `samples` at 10, the loop makes
    // 11 runs and 10 remain.
    auto counted = [](std::vector<double> times) {
        times.erase(times.begin());
        return times;
    };
    // Trimmed before any ratio is taken, since the other modules' times below are divided by these
    // same floor times.
    floor_ms = counted(floor_ms);
    module_ms = counted(module_ms);
    medians.module_ms = median(module_ms);
    medians.floor_ms = median(floor_ms);
    // The median of the ratios, not the ratio of the medians: module times 10, 20, 30 over floor
    // times 10, 5, 6 give 1, 4, 5 and so 4, where the medians alone would give 20 / 6, about 3.3.
    medians.module_over_floor = median(ratios(module_ms, floor_ms));
    // Drops what an earlier use of the same struct left, so that the rows match `others` in number
    // and order.
    medians.others.clear();
    for (std::size_t k = 0; k < others.size(); ++k) {
        std::vector<double> times = counted(others_ms[k]);
        medians.others.push_back({others[k].name, median(times), median(ratios(times, floor_ms))});
    }
    return true;
}

void report_first_calls(const first_call_medians &medians) {
    report(row::module_first, medians.module_ms, "ms");
    report(row::floor_first, medians.floor_ms, "ms");
    report(row::module_over_floor_first, medians.module_over_floor, "x");
    for (const first_call_medians::other &other : medians.others) {
        report((other.name + " first call, fresh process").c_str(), other.ms, "ms");
        report((other.name + " / floor, first call").c_str(), other.over_floor, "x");
    }
}

} // namespace sao_bench
