// SPDX-License-Identifier: MIT
// The failure line on Linux: written with writev straight after the bytes
// left in a narrow stdout's buffer, the buffer then made to hold exactly
// what was not written; through stdio for a wide-oriented stdout, the
// indicators put back; SIGPIPE held off by sigpipe_guard, errno kept.
#include "platform/message_line.hpp"
#include "platform/sigpipe_guard_linux.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <stdio_ext.h>
#include <sys/uio.h>

namespace stars_sao {
namespace {

// A write that the descriptor would take later: a non-blocking one whose
// pipe or socket is full.
bool would_block(int error) noexcept {
    return error == EAGAIN || error == EWOULDBLOCK;
}

// Writes `first` and then `second` to `descriptor` in as few writes as the
// descriptor takes them (one, for a pipe with room: the two are not split
// by another writer's bytes), carrying on after a short write and a signal.
// Returns how many bytes went; `error` is the errno that stopped it, or 0.
std::size_t write_both(int descriptor, const char *first, std::size_t first_size,
                       const char *second, std::size_t second_size, int &error) noexcept {
    const std::size_t total = first_size + second_size;
    std::size_t done = 0;
    error = 0;
    while (done < total) {
        iovec parts[2];
        int count = 0;
        if (done < first_size) {
            parts[count++] = {const_cast<char *>(first + done), first_size - done};
            parts[count++] = {const_cast<char *>(second), second_size};
        } else {
            parts[count++] = {const_cast<char *>(second + (done - first_size)), total - done};
        }
        const ssize_t written = ::writev(descriptor, parts, count);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            error = written < 0 ? errno : EIO;
            break;
        }
    }
    return done;
}

// A narrow stream, or one not yet oriented, that writes to a descriptor:
// the host's bytes still in its buffer and the line, written here rather
// than by fflush.  glibc empties a narrow stream's buffer whenever its
// write fails, taking the host's bytes with it, and sets the error
// indicator; here the buffer keeps exactly the host's bytes that were not
// written, moved to its front, and the indicators are not touched.  The
// line's unwritten rest follows them where the write would only have
// blocked and the buffer, in use for writing, has room for it.
//
// The fields are those of glibc's FILE, which its public headers declare
// and its ABI keeps: the buffer's pending bytes run from _IO_write_base to
// _IO_write_ptr, and _offset is the file position that glibc counts
// forward by every byte that it writes.  False, nothing done, for a stream
// that is not on a descriptor (fmemopen, fopencookie) or that holds bytes
// read ahead (an update stream read from, which glibc seeks back before it
// writes): stdio writes to those.
bool write_narrow(FILE *out, const message &line) noexcept {
    const int descriptor = fileno(out);
    if (descriptor < 0 || out->_IO_read_end != out->_IO_write_base) {
        return false;
    }
    char *const pending = out->_IO_write_base;
    const std::size_t pending_size = pending != nullptr && out->_IO_write_ptr > pending
                                         ? static_cast<std::size_t>(out->_IO_write_ptr - pending)
                                         : 0;
    const std::size_t line_size = std::strlen(line.narrow);
    int error = 0;
    const std::size_t written =
        write_both(descriptor, pending, pending_size, line.narrow, line_size, error);
    if (out->_offset >= 0) {
        out->_offset += static_cast<__off64_t>(written);
    }

    std::size_t line_written = 0;
    if (written >= pending_size) {
        if (pending_size > 0) {
            out->_IO_write_ptr = pending;
        }
        line_written = written - pending_size;
    } else {
        std::memmove(pending, pending + written, pending_size - written);
        out->_IO_write_ptr -= written;
    }
    const std::size_t rest = line_size - line_written;
    if (rest > 0 && would_block(error) && out->_IO_write_ptr != nullptr && __fwriting(out) != 0 &&
        static_cast<std::size_t>(out->_IO_buf_end - out->_IO_write_ptr) >= rest) {
        std::memcpy(out->_IO_write_ptr, line.narrow + line_written, rest);
        out->_IO_write_ptr += rest;
    }
    return true;
}

// A wide-oriented stdout (a host that writes with wprintf, on which glibc
// drops whatever puts would write), or one that write_narrow leaves to
// stdio.  glibc keeps a wide stream's characters when a write fails, and
// the next flush writes them again.  So the host's are flushed first: when
// that cannot be done now, the line follows them into the buffer; when it
// fails for good, they stay for the host and the line is not added.  The
// line itself is flushed after them, and dropped again (it alone is in the
// buffer then) if its write fails for good, for no later flush of the
// host's to meet the same failure, with SIGPIPE no longer blocked.  The
// error indicator that a failed write sets is put back as it was.
void write_through_stdio(FILE *out, const message &line, bool wide) noexcept {
    const int indicators = out->_flags & (_IO_ERR_SEEN | _IO_EOF_SEEN);
    const auto put_line = [&] {
        if (wide) {
            std::fputws(line.wide, out);
        } else {
            std::fputs(line.narrow, out);
        }
    };
    errno = 0;
    if (std::fflush(out) == 0) {
        put_line();
        if (std::fflush(out) != 0 && !would_block(errno)) {
            __fpurge(out);
        }
    } else if (would_block(errno)) {
        put_line();
    }
    out->_flags = (out->_flags & ~(_IO_ERR_SEEN | _IO_EOF_SEEN)) | indicators;
}

} // namespace

// The stream is locked for the whole line, so that no other thread of the
// host writes between its bytes and the line, or into the buffer while it
// is rearranged.
void report(const message &line) noexcept {
    const int saved_errno = errno;
    {
        const sigpipe_guard quiet;
        FILE *out = stdout;
        flockfile(out);
        const bool wide = std::fwide(out, 0) > 0;
        if (wide || !write_narrow(out, line)) {
            write_through_stdio(out, line, wide);
        }
        funlockfile(out);
    }
    errno = saved_errno;
}

} // namespace stars_sao
