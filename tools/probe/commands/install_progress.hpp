// SPDX-License-Identifier: MIT
// install's progress on one line of a terminal, rewritten in place: the
// source read and checked (a percentage where its size is known, else the
// bytes and records so far), the file written (a percentage)
// and its flush to the disk, which can take long on slow media.  Each step
// is shown as it starts and as it ends, and now and then between; nothing
// when standard error is not a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "catalogue/installation.hpp"
#include "catalogue/source.hpp"

namespace stars_probe {

class progress_line final : public write_progress {
public:
    progress_line();

    // The source read so far, and the records found in it: each record is
    // checked as it is read.
    void reading(const source_progress &so_far, std::size_t records);
    // The end of the reading: every record found is checked.
    void checked(std::size_t records);
    void writing(std::size_t done, std::size_t total) override;
    void flushing() override;
    void finish() override;

private:
    enum class step { none, reading, checking, writing, flushing };

    // Shows `text` at the start of `now_at`, when `always`, and otherwise
    // at most ten times a second.
    void show(step now_at, const std::string &text, bool always);

    bool shown_on_terminal_;
    step step_ = step::none;
    std::size_t widest_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace stars_probe
