// SPDX-License-Identifier: MIT
// Times the module's call against the floor (reading_floor.hpp) on the
// full-size synthetic catalogue, and on the same stars with every field in
// an unusual form (exponents, hexadecimal numbers, infinities, NaNs)
// against the clean catalogue: the three in interleaved rounds (the
// module, the floor, the unusual forms, the module, ...), compared round
// by round, the medians reported; then the module's first call and the
// floor's first run, each in fresh processes started in turn.  `make
// bench` runs it for the DLLs under Wine (where the benchmark library is
// not at hand); stars_sao_bench does the same and more for the Linux
// modules.
//
//   stars_sao_call_timing MODULE [CATALOGUES] [--rounds=N] [--samples=N]
//   stars_sao_call_timing --prepare CATALOGUES        (Linux)
//
// CATALOGUES is a directory that --prepare filled (the Windows programs
// take one, written and cached on the Linux side); without it the Linux
// program writes its own.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "first_call.hpp"
#include "reading_floor.hpp"
#include "scratch_directory.hpp"
#include "stars_module.hpp"
#include "timed_reads.hpp"
#if !defined(_WIN32)
#include "cached_catalogue.hpp"
#endif

namespace {

using sao_bench::report;
namespace row = sao_bench::row;

// The two catalogues in a CATALOGUES directory.
constexpr char mix_directory[] = "mix/";
constexpr char odd_forms_directory[] = "odd_forms/";

#if !defined(_WIN32)
void prepare(const std::filesystem::path &catalogues) {
    for (const char *name : {mix_directory, odd_forms_directory}) {
        std::filesystem::create_directories(catalogues / name);
    }
    sao_bench::write_cached_catalogue(catalogues / mix_directory / "SAO",
                                      sao_bench::catalogue_form::mixed);
    sao_bench::write_cached_catalogue(catalogues / odd_forms_directory / "SAO",
                                      sao_bench::catalogue_form::odd_forms);
}
#endif

int usage(const char *program) {
    std::fprintf(stderr,
                 "usage: %s MODULE [CATALOGUES] [--rounds=N] [--samples=N]\n"
                 "       %s --prepare CATALOGUES   (Linux)\n",
                 program, program);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (int status = sao_bench::first_call_if_asked(argc, argv); status >= 0) {
        return status;
    }
    sao_bench::run_counts counts;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        if (!sao_bench::take_count_option(argv[i], counts)) {
            positional.emplace_back(argv[i]);
        }
    }
    const int rounds = counts.rounds;
    const int samples = counts.samples;
    if (positional.empty() || positional.size() > 2 || rounds < 1 || samples < 1) {
        return usage(argv[0]);
    }
    try {
        if (positional[0] == "--prepare") {
#if defined(_WIN32)
            std::fprintf(stderr, "--prepare runs on Linux, where the page cache can be set\n");
            return 2;
#else
            if (positional.size() != 2) {
                return usage(argv[0]);
            }
            prepare(positional[1]);
            return 0;
#endif
        }

        sao_host::stars_module module;
        std::string error;
        if (!module.load(positional[0], error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::string catalogues;
        std::unique_ptr<sao_scratch::scratch_directory> own;
        if (positional.size() == 2) {
            catalogues = positional[1];
            if (!catalogues.empty() && catalogues.back() != '/' && catalogues.back() != '\\') {
                catalogues += '/';
            }
        } else {
#if defined(_WIN32)
            std::fprintf(stderr, "give the CATALOGUES that `stars_sao_call_timing --prepare` "
                                 "wrote on Linux\n");
            return 2;
#else
            own = std::make_unique<sao_scratch::scratch_directory>();
            catalogues = own->prefix();
            prepare(own->path());
#endif
        }
        const std::string mix = catalogues + mix_directory;
        const std::string odd_forms = catalogues + odd_forms_directory;

        // One round untimed, then the rounds: each call on the same state
        // of the machine as the others of its round.
        sao_bench::reading_floor floor;
        std::vector<double> module_ms, floor_ms, odd_forms_ms;
        for (int round = -1; round < rounds; ++round) {
            const double m = sao_bench::timed_module_call(module, mix);
            const double f = sao_bench::timed_floor_run(floor, mix + "SAO");
            const double o = sao_bench::timed_module_call(module, odd_forms);
            if (m < 0.0 || f < 0.0 || o < 0.0) {
                std::fprintf(stderr, "a call did not give the catalogue's %zu stars\n",
                             sao_bench::catalogue_records);
                return 1;
            }
            if (round >= 0) {
                module_ms.push_back(m);
                floor_ms.push_back(f);
                odd_forms_ms.push_back(o);
            }
        }
        sao_bench::first_call_medians first;
        if (!sao_bench::time_first_calls(positional[0], {}, mix, samples, first)) {
            return 1;
        }

        std::printf("repeated calls: medians of %d rounds (the module, the floor, the odd "
                    "forms in turn), ratios round by round\n",
                    rounds);
        report(row::module_repeated, sao_bench::median(module_ms), "ms");
        report(row::floor_repeated, sao_bench::median(floor_ms), "ms");
        report(row::module_over_floor, sao_bench::median(sao_bench::ratios(module_ms, floor_ms)),
               "x");
        std::printf("first calls: medians of %d fresh processes each (the module, the floor in "
                    "turn)\n",
                    samples);
        sao_bench::report_first_calls(first);
        std::printf("the other forms, repeated as above\n");
        report(row::odd_forms_repeated, sao_bench::median(odd_forms_ms), "ms");
        report(row::odd_forms_over_module,
               sao_bench::median(sao_bench::ratios(odd_forms_ms, module_ms)), "x");
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
