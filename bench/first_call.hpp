// SPDX-License-Identifier: MIT
// The first call in a fresh process: the figure that a host sees, which
// calls the module once.  The benchmark program starts itself again with a
// hidden first argument, once for each timing: the process loads the
// module (outside the clock), times its one call and prints the
// milliseconds; another times the floor's first run in the same way.
// Everything the first call meets for the first time is in that time: the
// table's fresh pages, the module's first block, its code's first run.
#pragma once

#include <string>
#include <vector>

namespace sao_bench {

// Called first in main: where the arguments are a hidden first-call
// request, times it, prints it and returns the exit status; else -1.
int first_call_if_asked(int argc, char **argv);

// A module timed beside the module as built (its copies that never take
// one of its paths): its name in the report's rows and its file.
struct other_module {
    std::string name;
    std::string path;
};

// The medians of fresh processes, started in turn sample by sample (the
// module, the floor, then each other module), on the catalogue in one
// directory; the ratios round by round, as with the repeated calls.
struct first_call_medians {
    double module_ms = 0.0;
    double floor_ms = 0.0;
    double module_over_floor = 0.0;
    struct other {
        std::string name;
        double ms = 0.0;
        double over_floor = 0.0;
    };
    std::vector<other> others; // in the order given
};

// `samples` of each for the module at `module` and each of `others`; false
// (with a line on standard error) where a process failed or did not give
// every star.
bool time_first_calls(const std::string &module, const std::vector<other_module> &others,
                      const std::string &directory, int samples, first_call_medians &medians);

// The rows of the medians, the other modules' after the module's.
void report_first_calls(const first_call_medians &medians);

} // namespace sao_bench
