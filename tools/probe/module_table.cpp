// SPDX-License-Identifier: MIT
#include "module_table.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform.hpp"

namespace stars_probe {

// Finds the stars module that goes with this program and holds the table that one call to it
// gives. The search prefers a module beside the program to the one an installed prefix keeps, and
// falls back on the bare module name when the program's directory is unknown. A star_table zeroes
// its header, lets the entry point fill it, and frees the array when it goes away.
std::string default_module_path() {
    std::string directory = program_directory();
    if (directory.empty()) {
        return STARS_PROBE_MODULE_NAME;
    }
    std::string beside = joined_path(directory, STARS_PROBE_MODULE_NAME);
    // Installed, the module has a directory of its own, named relative to
    // the program's.
    std::string installed = joined_path(directory, STARS_PROBE_INSTALLED_MODULE);
#if defined(_WIN32)
    std::replace(installed.begin(), installed.end(), '/', '\\');
#else
    // Purely textual: "/opt/bin/../lib/m" becomes "/opt/lib/m" without a look at the disk.
    installed = std::filesystem::path(installed).lexically_normal().string();
#endif
    if (!path_exists(beside) && path_exists(installed)) {
        return installed;
    }
    return beside;
}

std::string default_module_description() {
    const std::string beside = STARS_PROBE_MODULE_NAME;
    const std::string installed = STARS_PROBE_INSTALLED_MODULE;
    if (installed == beside) {
        return beside + " in the directory of this program, where a build tree and an " +
               "installed prefix both keep it";
    }
    return beside + " in the directory of this program, as in a build tree, or else " + installed +
           " from that directory, as in an installed prefix";
}

// The module joins the directory and "SAO" directly.
star_table::star_table(orvane_stars_table_read_fn entry_point, const std::string &directory)
    : star_table(entry_point, file_prefix{joined_path(directory, "")}) {}

star_table::star_table(orvane_stars_table_read_fn entry_point, const file_prefix &prefix) {
    std::memset(&header_, 0, sizeof header_);
    result_ = entry_point(&header_, prefix.text.c_str());
    // The header was zeroed before the call, so a non-null pointer can only come from the entry
    // point, whatever result_ says.
    handed_over_ = header_.stars != nullptr;
}

star_table::~star_table() {
    std::free(header_.stars);
}

} // namespace stars_probe
