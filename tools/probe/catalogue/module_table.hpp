// SPDX-License-Identifier: MIT
// stars-probe as a host: loads a stars module by its path, calls its entry
// point on a header of its own, and owns the table that comes back, once
// it has checked that the answer can be used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "orvane_stars_table.h"
#include "stars_module.hpp"

namespace stars_probe {

using sao_host::stars_module;

// What one call gave: the result, and the header with the table it owns.
// The module is not trusted: before a star is looked at, the answer is
// checked against what a module can truthfully give for a file of
// `most_stars` whole records (its length over the record length): a count
// from 0 to that, an array that the C library allocated with room for that
// many stars, the same count returned as in the header, and no count
// without a table.  An answer that fails is held as a fault, and the
// table is then empty.
class star_table {
public:
    // Calls the module on `directory` (given with or without its trailing
    // slash).  `read()` tells whether the call handed over a table at all:
    // a result of 0 with `stars` untouched means the catalogue could not be
    // read; with `stars` set, the catalogue is empty.
    star_table(orvane_stars_table_read_fn entry_point, const std::string &directory,
               std::size_t most_stars);
    // Calls the module on the text `prefix` as it is: the module reads the
    // file `prefix` followed directly by "SAO".
    struct file_prefix {
        std::string text;
    };
    star_table(orvane_stars_table_read_fn entry_point, const file_prefix &prefix,
               std::size_t most_stars);
    star_table(const star_table &) = delete;
    star_table &operator=(const star_table &) = delete;
    ~star_table();

    // Whether the module handed over a table that can be used.
    bool read() const { return handed_over_ && fault_.empty(); }
    // What makes the module's answer unusable, as a clause ("it gave a
    // count of -5 stars"); "" for an answer that is sound, or for the
    // failure that the contract allows (0, no table, nothing touched).
    const std::string &fault() const { return fault_; }
    std::int32_t result() const { return result_; }
    const orvane_stars_table &header() const { return header_; }
    // The header's name up to its NUL (or its end), control characters
    // escaped, as stars-probe shows it.
    std::string name() const;
    const orvane_star *begin() const { return header_.stars; }
    const orvane_star *end() const { return header_.stars + (read() ? header_.count : 0); }

private:
    std::string unusable_answer(std::size_t most_stars) const;

    orvane_stars_table header_{};
    std::int32_t result_ = 0;
    bool handed_over_ = false;
    std::string fault_;
};

} // namespace stars_probe
