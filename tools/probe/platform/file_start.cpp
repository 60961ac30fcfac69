// SPDX-License-Identifier: MIT
// The start of a regular file, read through the one open that refuses
// every other kind of file, on Linux and Windows alike.

#include <algorithm>
#include <vector>

#include "platform/system.hpp"

namespace stars_probe {

bool read_start_of_regular_file(const std::string &path, std::size_t size, std::string &bytes,
                                std::string &why) {
    byte_source input;
    if (!input.open_regular(path, why)) {
        return false;
    }
    std::vector<char> buffer(std::size_t{1} << 16);
    while (bytes.size() < size) {
        std::ptrdiff_t n =
            input.read(buffer.data(), std::min(buffer.size(), size - bytes.size()), why);
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace stars_probe
