// SPDX-License-Identifier: MIT
// stars-probe as a host: loads a stars module by its path, calls its entry
// point on a header of its own, and owns the table that comes back.
#pragma once

#include <cstdint>
#include <string>

#include "orvane_stars_table.h"
#include "stars_module.hpp"

namespace stars_probe {

using sao_host::stars_module;

// What one call gave: the result, and the header with the table it owns.
class star_table {
public:
    // Calls the module on `directory` (given with or without its trailing
    // slash).  `read()` tells whether the call handed over a table at all:
    // a result of 0 with `stars` untouched means the catalogue could not be
    // read; with `stars` set, the catalogue is empty.
    star_table(orvane_stars_table_read_fn entry_point, const std::string &directory);
    // Calls the module on the text `prefix` as it is: the module reads the
    // file `prefix` followed directly by "SAO".
    struct file_prefix {
        std::string text;
    };
    star_table(orvane_stars_table_read_fn entry_point, const file_prefix &prefix);
    star_table(const star_table &) = delete;
    star_table &operator=(const star_table &) = delete;
    ~star_table();

    bool read() const { return handed_over_; }
    std::int32_t result() const { return result_; }
    const orvane_stars_table &header() const { return header_; }
    const orvane_star *begin() const { return header_.stars; }
    const orvane_star *end() const { return header_.stars + (handed_over_ ? header_.count : 0); }

private:
    orvane_stars_table header_{};
    std::int32_t result_ = 0;
    bool handed_over_ = false;
};

} // namespace stars_probe
