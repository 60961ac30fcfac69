// SPDX-License-Identifier: MIT
// The failure line on Windows: written with the C runtime's puts and
// flushed.
#include "platform/message_line.hpp"

#include <cstdio>

namespace stars_sao {

// Windows raises no signal for a write to a closed pipe: the write fails,
// which the C runtime records on the stream.  The flush is what matters
// here: a host that ends with TerminateProcess never flushes the C
// runtime's buffers, and the line would stay in them.
void report(const message &line) noexcept {
    std::puts(line.narrow);
    std::fflush(stdout);
}

} // namespace stars_sao
