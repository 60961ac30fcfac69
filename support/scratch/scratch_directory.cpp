// SPDX-License-Identifier: MIT
// Scratch directories: a fresh name under the system's temporary
// directory, and the whole tree removed afterwards (on Windows with the
// Win32 functions, past MAX_PATH too).
#include "scratch_directory.hpp"

#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#if defined(_WIN32)
#include <windows.h>
#endif

namespace sao_scratch {
namespace {

#if defined(_WIN32)
// Everything in `directory` (a \\?\ path), then the directory itself, with
// the Win32 functions: the C runtime's directory reading, under std::
// filesystem's remove_all, stops at MAX_PATH.  A link to a directory is
// removed, not followed; read-only files are made writable first.
void remove_tree(const std::wstring &directory) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = directory + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                DeleteFileW(path.c_str());
            } else if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                RemoveDirectoryW(path.c_str());
            } else {
                remove_tree(path);
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    SetFileAttributesW(directory.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(directory.c_str());
}
#endif

} // namespace

std::filesystem::path without_length_limit(const std::filesystem::path &path) {
#if defined(_WIN32)
    std::error_code error;
    std::filesystem::path made_absolute = std::filesystem::absolute(path, error);
    const std::wstring absolute = error ? path.wstring() : made_absolute.wstring();
    if (absolute.starts_with(L"\\\\?\\")) {
        return absolute;
    }
    if (absolute.starts_with(L"\\\\")) { // \\server\share\...
        return L"\\\\?\\UNC" + absolute.substr(1);
    }
    return L"\\\\?\\" + absolute;
#else
    return path;
#endif
}

// A new directory of a random name in the system's temporary directory:
// created, not found, so that no other process's directory is ever taken.
scratch_directory::scratch_directory() {
    std::random_device entropy;
    std::mt19937_64 random(
        entropy() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate =
            base / ("stars_SAO." + std::to_string(random() % 1000000007));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch directory in " + base.string());
}

scratch_directory::~scratch_directory() {
#if defined(_WIN32)
    remove_tree(without_length_limit(path_).wstring());
#else
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
#endif
}

} // namespace sao_scratch
