// SPDX-License-Identifier: MIT
#include "reading_floor.hpp"

#include <windows.h>

namespace sao_bench {
namespace {

// Reads a file front to back through a Win32 handle kept as an integer, which open stores before
// it asks for the size, so that the destructor closes it even when that fails.
HANDLE handle_of(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

floor_file::~floor_file() {
    // As an integer, -1 is INVALID_HANDLE_VALUE: no file to close.
    if (handle_ != -1) {
        CloseHandle(handle_of(handle_));
    }
}

bool floor_file::open(const char *path) noexcept {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        return false;
    }
    length_ = size.QuadPart;
    return true;
}

bool floor_file::read(char *buffer, std::size_t size) noexcept {
    for (std::size_t done = 0; done < size;) {
        DWORD got = 0;
        // At the end of the file ReadFile succeeds with 0 bytes; without the test of got the loop
        // would not end.
        if (!ReadFile(handle_of(handle_), buffer + done, static_cast<DWORD>(size - done), &got,
                      nullptr) ||
            got == 0) {
            return false;
        }
        done += got;
    }
    return true;
}

} // namespace sao_bench
