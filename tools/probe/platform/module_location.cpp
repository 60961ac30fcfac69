// SPDX-License-Identifier: MIT
// Where the module that came with this program is: beside it in a build
// tree, or where an installed prefix keeps it.

#include "platform/module_location.hpp"

#include <algorithm>
#include <filesystem>

#include "platform/system.hpp"

namespace stars_probe {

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

} // namespace stars_probe
