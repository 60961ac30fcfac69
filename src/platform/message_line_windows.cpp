// SPDX-License-Identifier: MIT
// The failure line on Windows: the bytes left in stdout's buffer written
// with the C runtime's _write first, the buffer then made to hold exactly
// what was not written; the line after them through the stream, as wide
// characters unless stdout's descriptor is in binary mode, the stream's
// indicators put back.
#include "platform/message_line.hpp"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include <fcntl.h>
#include <io.h>

namespace stars_sao {
namespace {

// Whether `descriptor` is in binary mode; false also when that cannot be
// learnt.  _setmode, which sets a mode and returns the one before, is the C
// runtime's one way to learn it, and setting a mode back is not exact
// everywhere (msvcrt reports _O_WTEXT for a descriptor in _O_U8TEXT, and
// setting that makes it UTF-16), so the question is put to a duplicate of
// the descriptor, which _dup gives the same text or binary mode, and which
// is closed again.
bool in_binary_mode(int descriptor, bool &known) noexcept {
    const int duplicate = _dup(descriptor);
    known = duplicate >= 0;
    if (!known) {
        return false;
    }
    const int mode = _setmode(duplicate, _O_BINARY);
    _close(duplicate);
    known = mode != -1;
    return mode == _O_BINARY;
}

// The bytes that the host left in the stream's buffer (from _base to _ptr,
// msvcrt's FILE as its headers declare it), written with one _write.
// msvcrt empties a stream's buffer whenever its write fails, taking the
// host's bytes with it, and sets the error indicator: here, once they have
// all gone, the buffer is empty as msvcrt's own flush leaves it; those that
// did not go are moved to its front for the host's next flush, and the
// indicators are not touched.  In the wide modes the buffer holds wide
// characters, which _write takes as they are.  True when nothing of the
// host's is left.
bool write_pending(FILE *out, int descriptor) noexcept {
    char *const pending = out->_base;
    const int size = (out->_flag & _IOWRT) != 0 && pending != nullptr && out->_ptr > pending
                         ? static_cast<int>(out->_ptr - pending)
                         : 0;
    if (size == 0) {
        return true;
    }
    const int written = _write(descriptor, pending, static_cast<unsigned>(size));
    if (written == size) {
        out->_ptr = pending;
        out->_cnt = 0;
        if ((out->_flag & _IORW) != 0) {
            out->_flag &= ~_IOWRT;
        }
        return true;
    }
    if (written > 0) {
        std::memmove(pending, pending + written, static_cast<std::size_t>(size - written));
        out->_ptr -= written;
        out->_cnt += written;
    }
    return false;
}

} // namespace

// Windows raises no signal for a write to a closed pipe: the write fails.
// The host's bytes go first (write_pending); the line goes only after all
// of them, and is flushed before the call returns, since a host that ends
// with TerminateProcess never flushes the C runtime's buffers.  The stream
// writes it in the descriptor's mode: in _O_U16TEXT, _O_WTEXT and
// _O_U8TEXT the C runtime takes wide characters alone (a narrow write there
// is refused) and writes them as UTF-16 or UTF-8, in _O_TEXT it turns them
// into the code page's bytes, each line feed made CR LF; in binary mode,
// where wide characters would go out as UTF-16, the bytes are written as
// they are.  A line whose write fails is dropped with it (msvcrt empties
// the buffer, which holds the line alone then), and the error indicator
// that the failure sets is put back as it was.
void report(const message &line) noexcept {
    FILE *out = stdout;
    _lock_file(out);
    const int descriptor = _fileno(out);
    bool mode_known = false;
    const bool binary = descriptor >= 0 && in_binary_mode(descriptor, mode_known);
    if (mode_known && write_pending(out, descriptor)) {
        const int indicators = out->_flag & (_IOERR | _IOEOF);
        if (binary) {
            std::fputs(line.narrow, out);
        } else {
            std::fputws(line.wide, out);
        }
        std::fflush(out);
        out->_flag = (out->_flag & ~(_IOERR | _IOEOF)) | indicators;
    }
    _unlock_file(out);
}

} // namespace stars_sao
