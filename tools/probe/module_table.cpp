// SPDX-License-Identifier: MIT
#include "module_table.hpp"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace stars_probe {

std::string default_module_path() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return "stars_SAO.so";
    }
    std::filesystem::path beside = self.parent_path() / "stars_SAO.so";
    std::filesystem::path installed =
        self.parent_path() / STARS_PROBE_INSTALLED_MODULE; // relative to the program
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error)) {
        return installed.lexically_normal().string();
    }
    return beside.string();
}

star_table::star_table(orvane_stars_table_read_fn entry_point, const std::string &directory) {
    // The module joins the directory and "SAO" directly.
    std::string prefix = directory;
    if (!prefix.empty() && prefix.back() != '/') {
        prefix += '/';
    }
    std::memset(&header_, 0, sizeof header_);
    result_ = entry_point(&header_, prefix.c_str());
    handed_over_ = header_.stars != nullptr;
}

star_table::~star_table() {
    std::free(header_.stars);
}

} // namespace stars_probe
