// SPDX-License-Identifier: MIT
// The calling thread's error numbers for the length of one call: errno,
// and on Windows the thread's last-error value too, saved when the call
// starts and put back on every return, failures included.  The module's
// system calls set them (a failed open leaves ENOENT, ERROR_FILE_NOT_FOUND)
// as they go; what the call did is in its result and its line, and the
// host finds both numbers as it left them.
#pragma once

#include <cerrno>
#if defined(_WIN32)
#include <windows.h>
#endif

namespace stars_sao {

class error_numbers_guard {
public:
#if defined(_WIN32)
    error_numbers_guard() noexcept : errno_(errno), last_error_(GetLastError()) {}
    ~error_numbers_guard() {
        errno = errno_;
        SetLastError(last_error_);
    }
#else
    error_numbers_guard() noexcept : errno_(errno) {}
    ~error_numbers_guard() {
        errno = errno_;
    }
#endif
    error_numbers_guard(const error_numbers_guard &) = delete;
    error_numbers_guard &operator=(const error_numbers_guard &) = delete;

private:
    int errno_;
#if defined(_WIN32)
    DWORD last_error_;
#endif
};

} // namespace stars_sao
