// SPDX-License-Identifier: MIT
// The catalogue file on Linux: a descriptor, the file's type and length
// asked of the kernel by the fstatat and fstat system calls themselves
// (glibc's wrappers carry a symbol version too new for older systems),
// leases (F_SETLEASE) waited for, exact reads with pread.
#include "platform/catalogue_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static_assert(sizeof(off_t) == 8, "catalogue lengths are measured with 64-bit offsets");

namespace stars_sao {
namespace {

// A file's type and length, straight from the kernel.  glibc 2.33 made
// stat and fstat new versioned symbols (stat64@GLIBC_2.33, ...); calling
// them would keep the module from loading on every system with an older
// glibc.  The system calls behind them are as old as the kernels glibc
// supports and fill the same struct stat that glibc's own fill for a build
// with 64-bit offsets.  The named file is looked at through fstatat, the
// one call that every Linux target has (arm64 has no plain stat); it
// follows symbolic links, as the open after it does.
bool kernel_stat(const char *path, struct stat &status) noexcept {
#if defined(SYS_fstatat64)
    return ::syscall(SYS_fstatat64, AT_FDCWD, path, &status, 0) == 0; // 32-bit targets
#else
    return ::syscall(SYS_newfstatat, AT_FDCWD, path, &status, 0) == 0;
#endif
}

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

open_result catalogue_file::open(const char *path) noexcept {
    close();
    // The name first: only a regular file is opened at all.
    struct stat named;
    if (!kernel_stat(path, named) || !S_ISREG(named.st_mode)) {
        return open_result::not_opened;
    }
    // O_NONBLOCK keeps a FIFO put in the file's place since the look from
    // stalling the host until a writer comes; it is refused just below.  On
    // a regular file it matters only under a lease (a file server's oplock,
    // another program's F_SETLEASE): the open then fails at once with
    // EWOULDBLOCK, having asked the holder to give the lease up, and the
    // plain open after it waits for that, as an open without O_NONBLOCK
    // does.  Only regular files carry leases.
    int descriptor = open_for_reading(path, O_NONBLOCK);
    if (descriptor < 0 && errno == EWOULDBLOCK) {
        descriptor = open_for_reading(path, 0);
    }
    if (descriptor < 0) {
        return open_result::not_opened;
    }
    // What was opened must be the regular file that was looked at.
    struct stat status;
    if (!kernel_fstat(descriptor, status)) {
        ::close(descriptor);
        return open_result::length_unknown;
    }
    if (!S_ISREG(status.st_mode) || status.st_dev != named.st_dev ||
        status.st_ino != named.st_ino) {
        ::close(descriptor);
        return open_result::not_opened;
    }
    if (status.st_size < 0) {
        ::close(descriptor);
        return open_result::length_unknown;
    }
    handle_ = descriptor;
    length_ = status.st_size;
    // The file is read once, front to back.
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    return open_result::opened;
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
