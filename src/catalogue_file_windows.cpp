// SPDX-License-Identifier: MIT
#include "catalogue_file.hpp"

#include <windows.h>

namespace stars_sao {
namespace {

HANDLE handle_of(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

// The file is opened for its bytes as they are (no text-mode translation of
// carriage returns or Ctrl-Z), shared so that other programs may still read,
// write or replace it.
open_result catalogue_file::open(const char *path) noexcept {
    close();
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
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
