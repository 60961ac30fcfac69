// SPDX-License-Identifier: MIT
// stars-probe as a host: one call of the module, its answer checked, and
// the table it hands over.

#include "catalogue/module_table.hpp"

#include <cstdlib>
#include <cstring>

#include "platform/printable_text.hpp"
#include "platform/system.hpp"

namespace stars_probe {

// The module joins the directory and "SAO" directly.
star_table::star_table(orvane_stars_table_read_fn entry_point, const std::string &directory,
                       std::size_t most_stars)
    : star_table(entry_point, file_prefix{joined_path(directory, "")}, most_stars) {}

star_table::star_table(orvane_stars_table_read_fn entry_point, const file_prefix &prefix,
                       std::size_t most_stars) {
    // A call that changed nothing is recognised by these zeros: no table and a count of 0.
    std::memset(&header_, 0, sizeof header_);
    result_ = entry_point(&header_, prefix.text.c_str());
    // Set before the answer is judged, because unusable_answer() reads it.
    handed_over_ = header_.stars != nullptr;
    fault_ = unusable_answer(most_stars);
}

star_table::~star_table() {
    // The array is freed after a fault too, not only when read() is true; a null pointer does
    // nothing. The deleted copy operations keep this to one free for each table.
    std::free(header_.stars);
}

std::string star_table::name() const {
    // The length is bounded by the array, so a name that fills it without a NUL is not read past
    // its end.
    return printable_text({header_.name, strnlen(header_.name, sizeof header_.name)});
}

std::string star_table::unusable_answer(std::size_t most_stars) const {
    const std::string count = std::to_string(header_.count);
    if (!handed_over_) {
        // A failure leaves the header as it was: zeros.
        return header_.count == 0 && result_ == 0
                   ? ""
                   : "it returned " + std::to_string(result_) + " and a count of " + count +
                         " stars, but no table";
    }
    if (header_.count < 0) {
        return "it gave a count of " + count + " stars";
    }
    // Converted only after the test for a negative count, which would otherwise become a huge
    // unsigned number.
    auto stars = static_cast<std::size_t>(header_.count);
    if (stars > most_stars) {
        return "it gave a count of " + count + " stars, more than the " +
               std::to_string(most_stars) + " records that the file holds";
    }
    // Rounded down to whole stars. Room for more than the count is no fault.
    std::size_t room = allocated_size(header_.stars) / sizeof(orvane_star);
    if (room < stars) {
        return "it gave a count of " + count + " stars in a table with room for " +
               std::to_string(room);
    }
    if (result_ != header_.count) {
        return "it returned " + std::to_string(result_) + " but gave a count of " + count +
               " stars";
    }
    return "";
}

} // namespace stars_probe
