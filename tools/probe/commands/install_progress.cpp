// SPDX-License-Identifier: MIT
// install's progress line on a terminal.

#include "commands/install_progress.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/system.hpp"

namespace stars_probe {

// Keeps one line on standard error up to date while an install runs. Each report builds its text
// and passes it to show, which drops it without a terminal, or when the same step was drawn under
// 100 ms ago and nothing forces it. finish wipes the line and resets the step, so that other
// output can follow.
progress_line::progress_line() : shown_on_terminal_(standard_error_is_terminal()) {}

void progress_line::reading(const source_progress &so_far, std::size_t records) {
    if (so_far.source_size != 0) {
        // The cap holds the figure at 100 when more bytes are read than the stated size: 1050 of
        // 1000 gives 105, shown as 100.
        std::uint64_t percent =
            std::min<std::uint64_t>(100, so_far.source_bytes * 100 / so_far.source_size);
        show(step::reading,
             "reading: " + std::to_string(percent) + "% of " + std::to_string(so_far.source_size) +
                 " bytes",
             percent == 100);
        return;
    }
    show(step::reading,
         "reading: " + std::to_string(so_far.source_bytes) + " bytes, " + std::to_string(records) +
             " records so far",
         false);
}

void progress_line::checked(std::size_t records) {
    show(step::checking, "checking: " + std::to_string(records) + " records", true);
}

void progress_line::writing(std::size_t done, std::size_t total) {
    std::uint64_t percent = total == 0 ? 100 : std::uint64_t{done} * 100 / total;
    show(step::writing,
         "writing: " + std::to_string(percent) + "% of " + std::to_string(total) + " bytes",
         done == total);
}

void progress_line::flushing() {
    show(step::flushing, "writing: flushing to the disk", true);
}

void progress_line::finish() {
    // widest_ is 0 until show has drawn something, so nothing is wiped without a terminal or on a
    // second call.
    if (widest_ != 0) {
        int width = static_cast<int>(std::max<std::size_t>(60, widest_));
        std::fprintf(stderr, "\r%*s\r", width, "");
        std::fflush(stderr);
        widest_ = 0;
    }
    step_ = step::none;
}

void progress_line::show(step now_at, const std::string &text, bool always) {
    if (!shown_on_terminal_) {
        return;
    }
    auto now = std::chrono::steady_clock::now();
    // A change of step is drawn at once, and so is the first call after construction or finish,
    // when step_ is none.
    if (now_at == step_ && !always && now - last_ < std::chrono::milliseconds(100)) {
        return;
    }
    step_ = now_at;
    last_ = now;
    // Spaces over what is left of a longer line before it.
    int pad = static_cast<int>(widest_ > text.size() ? widest_ - text.size() : 0);
    std::fprintf(stderr, "\r%s%*s", text.c_str(), pad, "");
    std::fflush(stderr);
    widest_ = std::max(widest_, text.size());
}

} // namespace stars_probe
