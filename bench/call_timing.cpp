// SPDX-License-Identifier: MIT
// Times the module's call on the full-size synthetic catalogue and on the
// same stars with every field in an unusual form (exponents, hexadecimal
// numbers, infinities, NaNs), the two called in turn so that both meet the
// same state of the machine: the best of a run of calls on each, and how
// they compare.  `make bench` runs it for every x86 build (the DLLs under
// Wine, where the benchmark library is not at hand).
//
//   stars_sao_call_timing MODULE [CALLS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "catalogue_writer.hpp"
#include "scratch_directory.hpp"
#include "stars_module.hpp"

namespace {

// The size of the real catalogue: 258,997 records of 205 bytes.
constexpr std::size_t catalogue_records = sao_catalogue::real_catalogue_records;

// One call on the catalogue in `directory`, in milliseconds; negative when
// it does not give every star.
double timed_call(const stars_host::stars_module &module, const std::string &directory) {
    orvane_stars_table header{};
    auto start = std::chrono::steady_clock::now();
    std::int32_t count = module.entry_point()(&header, directory.c_str());
    auto stop = std::chrono::steady_clock::now();
    std::free(header.stars);
    if (count != static_cast<std::int32_t>(catalogue_records)) {
        return -1.0;
    }
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s MODULE [CALLS]\n", argv[0]);
        return 2;
    }
    const int calls = argc == 3 ? std::atoi(argv[2]) : 30;
    if (calls < 1) {
        std::fprintf(stderr, "CALLS must be a whole number from 1 up\n");
        return 2;
    }
    stars_host::stars_module module;
    std::string error;
    if (!module.load(argv[1], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // SYNTHETIC stars in the catalogue's exact layout, as the benchmark's.
    sao_catalogue::scratch_directory clean;
    sao_catalogue::write_synthetic_catalogue(clean.catalogue(), catalogue_records, 1,
                                             sao_catalogue::padding::mixed);
    sao_catalogue::scratch_directory unusual;
    sao_catalogue::write_odd_form_catalogue(unusual.catalogue(), catalogue_records, 1);
#if !defined(_WIN32)
    sync(); // the catalogues on the disk before any timing, as in the benchmark
#endif

    // Taken in turn, so that both see the same state of the machine.
    double clean_best = -1.0;
    double unusual_best = -1.0;
    for (int round = 0; round < calls; ++round) {
        double c = timed_call(module, clean.prefix());
        double u = timed_call(module, unusual.prefix());
        if (c < 0.0 || u < 0.0) {
            std::fprintf(stderr, "a call did not give the catalogue's %zu stars\n",
                         catalogue_records);
            return 1;
        }
        clean_best = round == 0 ? c : std::min(clean_best, c);
        unusual_best = round == 0 ? u : std::min(unusual_best, u);
    }
    std::printf("module call, best of %d:       %8.2f ms\n", calls, clean_best);
    std::printf("odd forms call, best of %d:    %8.2f ms\n", calls, unusual_best);
    std::printf("odd forms / module call:         %6.2f x\n", unusual_best / clean_best);
    return 0;
}
