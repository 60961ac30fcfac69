// SPDX-License-Identifier: MIT
#include "scratch_directory.hpp"

#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace sao_test {

// A new directory of a random name in the system's temporary directory:
// created, not found, so that no other process's directory is ever taken.
scratch_directory::scratch_directory() {
    std::random_device entropy;
    std::mt19937_64 random(
        entropy() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate =
            base / ("stars_SAO." + std::to_string(random() % 1000000007));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch directory in " + base.string());
}

scratch_directory::~scratch_directory() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

} // namespace sao_test
