/*
 * Creates a uniquely named temporary directory on construction and removes it with its contents on
 * destruction.
 */
#include "scratch_directory.hpp"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace sao_test {

scratch_directory::scratch_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "stars_SAO.XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

scratch_directory::~scratch_directory() {
    // Owner rights come back first, since remove_all needs them; errors must not escape a
    // destructor.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

} // namespace sao_test
