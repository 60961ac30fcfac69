#include "catalogue_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(sizeof(off_t) == 8, "catalogue lengths are measured with 64-bit offsets");

namespace stars_sao {

bool catalogue_file::open(const char *path) noexcept {
    close();
    // O_NONBLOCK keeps a FIFO named SAO from stalling the host until a writer
    // comes; it is refused just below, and means nothing for regular files.
    int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return false;
    }
    handle_ = descriptor;
    length_ = status.st_size;
    // The file is read once, front to back.
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

// pread rather than a mapping: a file that another process truncates while
// it is read must give short reads, not a SIGBUS in the host.
std::size_t catalogue_file::read_at(char *buffer, std::size_t size, std::int64_t offset) noexcept {
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::pread(static_cast<int>(handle_), buffer + done, size - done,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return done;
}

void catalogue_file::close() noexcept {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
}

} // namespace stars_sao
