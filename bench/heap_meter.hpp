// SPDX-License-Identifier: MIT
// Measures the heap that a call uses: this program's malloc family forwards
// to the C library's and keeps count of the bytes live, so the peak during a
// call of the module (which takes its allocator from the process) is known.
#pragma once

#include <cstddef>

namespace sao_bench {

// Starts a new measurement: the peak is counted from the bytes live now.
void heap_meter_reset();

// The most bytes live at once since the reset, above those live at the reset.
std::size_t heap_meter_peak();

} // namespace sao_bench
