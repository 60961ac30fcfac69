// SPDX-License-Identifier: MIT
#include "catalogue_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static_assert(sizeof(off_t) == 8, "catalogue lengths are measured with 64-bit offsets");

namespace stars_sao {
namespace {

// The file's type and length, straight from the kernel.  glibc 2.33 made
// fstat a new versioned symbol (fstat64@GLIBC_2.33); calling it would keep
// the module from loading on every system with an older glibc.  The system
// call behind it is as old as the kernels glibc supports and fills the same
// struct stat that glibc's own fstat fills for a build with 64-bit offsets.
bool kernel_fstat(int descriptor, struct stat &status) noexcept {
#if defined(SYS_fstat64)
    return ::syscall(SYS_fstat64, descriptor, &status) == 0; // 32-bit targets
#else
    return ::syscall(SYS_fstat, descriptor, &status) == 0;
#endif
}

int open_for_reading(const char *path, int extra_flags) noexcept {
    int descriptor;
    do {
        descriptor = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | extra_flags);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

} // namespace

bool catalogue_file::open(const char *path) noexcept {
    close();
    // O_NONBLOCK keeps a FIFO named SAO from stalling the host until a writer
    // comes; it is refused just below.  On a regular file it matters only
    // under a lease (a file server's oplock, another program's F_SETLEASE):
    // the open then fails at once with EWOULDBLOCK, having asked the holder
    // to give the lease up, and the plain open after it waits for that, as
    // an open without O_NONBLOCK does.  Only regular files carry leases.
    int descriptor = open_for_reading(path, O_NONBLOCK);
    if (descriptor < 0 && errno == EWOULDBLOCK) {
        descriptor = open_for_reading(path, 0);
    }
    if (descriptor < 0) {
        return false;
    }
    struct stat status;
    if (!kernel_fstat(descriptor, status) || !S_ISREG(status.st_mode)) {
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
// it is read must give a short read, not a SIGBUS in the host.
bool catalogue_file::read_exactly(char *buffer, std::size_t size, std::int64_t offset) noexcept {
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::pread(static_cast<int>(handle_), buffer + done, size - done,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return false; // an error, or the end of a file cut short
        }
    }
    return true;
}

void catalogue_file::close() noexcept {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
}

} // namespace stars_sao
