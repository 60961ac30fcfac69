// SPDX-License-Identifier: MIT
// stars-probe as a host: one call of the module and the table it hands over.

#include "catalogue/module_table.hpp"

#include <cstdlib>
#include <cstring>

#include "platform/system.hpp"

namespace stars_probe {

// The module joins the directory and "SAO" directly.
star_table::star_table(orvane_stars_table_read_fn entry_point, const std::string &directory)
    : star_table(entry_point, file_prefix{joined_path(directory, "")}) {}

star_table::star_table(orvane_stars_table_read_fn entry_point, const file_prefix &prefix) {
    std::memset(&header_, 0, sizeof header_);
    result_ = entry_point(&header_, prefix.text.c_str());
    handed_over_ = header_.stars != nullptr;
}

star_table::~star_table() {
    std::free(header_.stars);
}

} // namespace stars_probe
