// SPDX-License-Identifier: MIT
// What a host checks after a call: its header, the table against the plain
// reading, its descriptors; and a way to make a call in a child process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue_writer.hpp"
#include "orvane_stars_table.h"

namespace sao_test {

// A host's own header: the table, then bytes of its own beyond it, all set
// to a pattern before the call so that any byte the module writes shows.
struct host_header {
    orvane_stars_table table;
    unsigned char beyond[24];
};

inline constexpr unsigned char host_pattern = 0xA5;

host_header patterned_header();

// The header as a successful call leaves it: stars, count, "SAO\0" and the
// J2000 epoch written, every other byte still the host's pattern.
void expect_filled_header(const host_header &header, std::int32_t count);

// The header exactly as patterned_header() made it.
bool untouched(const host_header &header);

// The stars' fields, bit for bit.
void expect_stars_equal(const orvane_star *stars, const std::vector<orvane_star> &expected);

// One star's fields against the expected star's, bit for bit, each failure
// told with `where`.
void expect_same_fields(const orvane_star &star, const orvane_star &expected,
                        const std::string &where);

// The descriptors this process has open (on Windows, its handles).
std::size_t open_descriptors();

#if !defined(_WIN32)
// Runs `call` in a child process and returns what it returned, with a note
// appended when the child did not end normally.
std::string run_in_child(const std::function<std::string()> &call);
#endif

} // namespace sao_test
