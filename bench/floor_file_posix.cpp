// SPDX-License-Identifier: MIT
#include "reading_floor.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sao_bench {

// Reads a file front to back through a POSIX descriptor, which open stores before it asks for the
// length, so that the destructor closes it even when fstat fails.
floor_file::~floor_file() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
    }
}

bool floor_file::open(const char *path) noexcept {
    int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    handle_ = descriptor;
    struct stat status;
    if (::fstat(descriptor, &status) != 0) {
        return false;
    }
    length_ = static_cast<std::int64_t>(status.st_size);
    return true;
}

bool floor_file::read(char *buffer, std::size_t size) noexcept {
    for (std::size_t done = 0; done < size;) {
        ssize_t got = ::read(static_cast<int>(handle_), buffer + done, size - done);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got == 0 || errno != EINTR) {
            // A short read continues the loop and an interrupted one is repeated; an end of file
            // before size bytes is a failure.
            return false;
        }
    }
    return true;
}

} // namespace sao_bench
