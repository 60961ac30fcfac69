// SPDX-License-Identifier: MIT
// The catalogue file on Windows: the name converted from the ANSI code page
// and opened with CreateFileW (a name past MAX_PATH in its \\?\ form, which
// long_path_windows.hpp declares and this file defines), its type and
// length from the handle, exact reads with ReadFile at an offset.
#include "platform/catalogue_file.hpp"
#include "platform/long_path_windows.hpp"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <windows.h>

namespace stars_sao {
namespace {

HANDLE handle_of(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

bool is_separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// \\?\ and \\.\ (with either separator, as Windows reads them), and \??\.
bool in_namespace(const wchar_t *path) {
    if (is_separator(path[0]) && is_separator(path[1]) && (path[2] == L'?' || path[2] == L'.') &&
        is_separator(path[3])) {
        return true;
    }
    return path[0] == L'\\' && path[1] == L'?' && path[2] == L'?' && path[3] == L'\\';
}

// The path in UTF-16, from the ANSI code page; a byte that is no character
// there is replaced rather than refused, as the ANSI file functions do.  In
// a block the caller frees; null when it cannot be converted.
wchar_t *wide_path(const char *path) {
    int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (length <= 0) {
        return nullptr;
    }
    auto *wide =
        static_cast<wchar_t *>(std::malloc(static_cast<std::size_t>(length) * sizeof(wchar_t)));
    if (wide != nullptr && MultiByteToWideChar(CP_ACP, 0, path, -1, wide, length) != length) {
        std::free(wide);
        return nullptr;
    }
    return wide;
}

// GetFullPathNameW's form of `path`, `length` characters before its NUL, in
// a block the caller frees; null when it cannot be had.  The size is asked
// for first; should the current directory change between the two calls
// (another thread's doing) and the path no longer fit, it is asked again.
wchar_t *full_path(const wchar_t *path, std::size_t &length) {
    DWORD size = GetFullPathNameW(path, 0, nullptr, nullptr);
    for (int attempt = 0; attempt < 4 && size != 0; ++attempt) {
        auto *full = static_cast<wchar_t *>(std::malloc(std::size_t{size} * sizeof(wchar_t)));
        if (full == nullptr) {
            return nullptr;
        }
        DWORD written = GetFullPathNameW(path, size, full, nullptr);
        if (written != 0 && written < size) {
            length = written;
            return full;
        }
        std::free(full);
        size = written; // 0 for a failure, else the size it needs now
    }
    return nullptr;
}

} // namespace

wchar_t *long_path_form(const wchar_t *path) noexcept {
    if (in_namespace(path)) {
        return nullptr;
    }
    std::size_t length = 0;
    wchar_t *full = full_path(path, length);
    if (full == nullptr) {
        return nullptr;
    }
    // MAX_PATH counts the terminating NUL.
    if (std::wcslen(path) < MAX_PATH && length < MAX_PATH) {
        std::free(full);
        return nullptr;
    }
    // A full form is a drive's, C:\..., or a share's, \\server\share\...,
    // which becomes \\?\UNC\server\share\...
    const bool share = full[0] == L'\\' && full[1] == L'\\';
    const wchar_t *prefix = share ? L"\\\\?\\UNC" : L"\\\\?\\";
    const std::size_t prefix_length = share ? 7 : 4;
    const wchar_t *rest = share ? full + 1 : full;
    const std::size_t rest_length = share ? length - 1 : length;
    auto *named =
        static_cast<wchar_t *>(std::malloc((prefix_length + rest_length + 1) * sizeof(wchar_t)));
    if (named != nullptr) {
        std::memcpy(named, prefix, prefix_length * sizeof(wchar_t));
        std::memcpy(named + prefix_length, rest, (rest_length + 1) * sizeof(wchar_t));
    }
    std::free(full);
    return named;
}

// The file is opened for its bytes as they are (no text-mode translation of
// carriage returns or Ctrl-Z), shared so that other programs may still read,
// write or replace it.  The name is converted from the ANSI code page and
// opened with CreateFileW, as CreateFileA would open it, but for a path too
// long for that: it is opened by its long_path_form, with no limit but the
// system's 32767 characters.
open_result catalogue_file::open(const char *path) noexcept {
    close();
    wchar_t *wide = wide_path(path);
    if (wide == nullptr) {
        return open_result::not_opened;
    }
    wchar_t *long_form = long_path_form(wide);
    HANDLE file = CreateFileW(long_form != nullptr ? long_form : wide, GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    std::free(long_form);
    std::free(wide);
    if (file == INVALID_HANDLE_VALUE) {
        return open_result::not_opened;
    }
    // A disk file only: not a console, a pipe or a device such as NUL.
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(file);
        return open_result::not_opened;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) {
        CloseHandle(file);
        return open_result::length_unknown;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    length_ = size.QuadPart;
    return open_result::opened;
}

bool catalogue_file::read_exactly(char *buffer, std::size_t size, std::int64_t offset) noexcept {
    std::size_t done = 0;
    while (done < size) {
        std::size_t left = size - done;
        DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        OVERLAPPED at{};
        std::uint64_t position = static_cast<std::uint64_t>(offset) + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        if (!ReadFile(handle_of(handle_), buffer + done, want, &got, &at) || got == 0) {
            return false; // an error, or the end of a file cut short
        }
        done += got;
    }
    return true;
}

void catalogue_file::close() noexcept {
    if (handle_ != -1) {
        CloseHandle(handle_of(handle_));
        handle_ = -1;
    }
}

} // namespace stars_sao
