// SPDX-License-Identifier: MIT
// The catalogue file on Linux: the name held with O_PATH and only a regular
// file opened, through /proc; the file's type and length asked of the
// kernel by the fstat and fstatat system calls themselves (glibc's wrappers
// carry a symbol version too new for older systems); leases (F_SETLEASE)
// waited for; exact reads with pread.
#include "platform/catalogue_file.hpp"

#include <cerrno>
#include <cstring>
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

int open_for_reading(const char *path, int flags) noexcept {
    int descriptor;
    do {
        descriptor = ::open(path, flags | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// Opens `path`, known to name a regular file, for reading.  O_NONBLOCK
// matters on a regular file only under a lease (a file server's oplock,
// another program's F_SETLEASE): the open then fails at once with
// EWOULDBLOCK, having asked the holder to give the lease up, and the plain
// open after it waits for that, as an open without O_NONBLOCK does.  Only
// regular files carry leases.
int open_regular(const char *path) noexcept {
    int descriptor = open_for_reading(path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0 && errno == EWOULDBLOCK) {
        descriptor = open_for_reading(path, O_RDONLY | O_NOCTTY);
    }
    return descriptor;
}

// The name under which /proc gives the open file of `descriptor` again:
// the calling thread's file table (/proc/thread-self, Linux 3.17), or the
// process's where the kernel has no thread-self.
void proc_name(char (&name)[40], bool thread_self, int descriptor) noexcept {
    const char *prefix = thread_self ? "/proc/thread-self/fd/" : "/proc/self/fd/";
    std::size_t length = std::strlen(prefix);
    std::memcpy(name, prefix, length);
    char digits[12];
    std::size_t count = 0;
    unsigned value = static_cast<unsigned>(descriptor);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        name[length++] = digits[--count];
    }
    name[length] = '\0';
}

// The regular file that `held` (an O_PATH descriptor) stands for, opened
// for reading through /proc: its link there leads to that file itself,
// whatever now has its name.  ENOENT where /proc is not mounted.
int reopen_held(int held) noexcept {
    char name[40];
    proc_name(name, true, held);
    int descriptor = open_regular(name);
    if (descriptor < 0 && errno == ENOENT) {
        proc_name(name, false, held);
        descriptor = open_regular(name);
    }
    return descriptor;
}

bool same_file(const struct stat &a, const struct stat &b) noexcept {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

// The name is looked up first with O_PATH, which resolves it (following
// symbolic links) and holds what it names without opening it: no device's
// open runs, a FIFO sees no reader and nothing blocks.  Only a regular file
// is then opened, and it is that same file, reached through /proc from the
// descriptor held, so that a name swapped for a FIFO or a device between
// the look and the open changes nothing.  Where /proc is not mounted the
// file is opened by its name again, without blocking, and what was opened
// is refused unless it is the regular file looked at.  (On a kernel before
// 3.6, which cannot fstat an O_PATH descriptor, the look is a stat of the
// name, and the open the same.)
open_result catalogue_file::open(const char *path) noexcept {
    close();
    struct stat named;
    const int held = open_for_reading(path, O_PATH | O_NOCTTY | O_NONBLOCK);
    if (held < 0) {
        return open_result::not_opened;
    }
    const bool looked = kernel_fstat(held, named) || kernel_stat(path, named);
    if (!looked || !S_ISREG(named.st_mode)) {
        ::close(held);
        return open_result::not_opened;
    }
    int descriptor = reopen_held(held);
    if (descriptor < 0 && errno == ENOENT) {
        descriptor = open_regular(path);
    }
    ::close(held);
    if (descriptor < 0) {
        return open_result::not_opened;
    }
    // What was opened must be the regular file that was looked at.
    struct stat status;
    if (!kernel_fstat(descriptor, status)) {
        ::close(descriptor);
        return open_result::length_unknown;
    }
    if (!S_ISREG(status.st_mode) || !same_file(status, named)) {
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
