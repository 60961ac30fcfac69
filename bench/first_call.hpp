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

namespace sao_bench {

// Called first in main: where the arguments are a hidden first-call
// request, times it, prints it and returns the exit status; else -1.
int first_call_if_asked(int argc, char **argv);

// The medians of fresh processes, started in turn sample by sample (the
// module, the floor, then the baseline module where there is one), on the
// catalogue in one directory; the ratios round by round, as with the
// repeated calls.
struct first_call_medians {
    double module_ms = 0.0;
    double floor_ms = 0.0;
    double module_over_floor = 0.0;
    double baseline_ms = 0.0;
    double baseline_over_floor = 0.0;
};

// `samples` of each for the module at `module` and, where `baseline` is not
// empty, for the module at `baseline`; false (with a line on standard
// error) where a process failed or did not give every star.
bool time_first_calls(const std::string &module, const std::string &baseline,
                      const std::string &directory, int samples, first_call_medians &medians);

// The rows of the medians (the baseline's where it was timed).
void report_first_calls(const first_call_medians &medians, bool with_baseline);

} // namespace sao_bench
