// SPDX-License-Identifier: MIT
// A held module on Windows: loaded with LoadLibraryA, its entry point found
// with GetProcAddress; the C runtime's descriptor 1 redirected to a
// temporary file.
#include "stars_module.hpp"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace sao_host {

namespace {

// The system's own words for error `code` ("The specified module could
// not be found"), its number where it has none.
std::string system_message(DWORD code) {
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == '.' || text[length - 1] == ' ')) {
        --length;
    }
    return length == 0 ? "error " + std::to_string(code) : std::string(text, length);
}

} // namespace

void stars_module::unload() noexcept {
    if (handle_ != nullptr) {
        FreeLibrary(static_cast<HMODULE>(handle_));
    }
    handle_ = nullptr;
    read_ = nullptr;
}

bool stars_module::load(const std::string &path, std::string &error) {
    unload();
    // A bare name would be searched for along the DLL search path.
    std::string file = path.find_first_of("/\\") == std::string::npos ? ".\\" + path : path;
    HMODULE handle = LoadLibraryA(file.c_str());
    if (handle == nullptr) {
        error = "cannot load the module " + path + ": " + system_message(GetLastError());
        return false;
    }
    FARPROC symbol = GetProcAddress(handle, "orvane_stars_table_read");
    if (symbol == nullptr) {
        FreeLibrary(handle);
        error = "the module " + path + " has no entry point orvane_stars_table_read";
        return false;
    }
    handle_ = handle;
    read_ = ORVANE_STARS_TABLE_READ_FN(symbol);
    return true;
}

// The file version of the DLL's version record (VS_VERSION_INFO, resource
// 1 of type RT_VERSION), read from the loaded module's own resources: the
// fixed part of the record, found by its signature after the record's key.
std::string stars_module::version() const {
    HMODULE module = static_cast<HMODULE>(handle_);
    HRSRC found =
        module == nullptr ? nullptr : FindResourceA(module, MAKEINTRESOURCEA(1), RT_VERSION);
    HGLOBAL loaded = found == nullptr ? nullptr : LoadResource(module, found);
    const auto *record =
        static_cast<const unsigned char *>(loaded == nullptr ? nullptr : LockResource(loaded));
    if (record == nullptr) {
        return {};
    }
    const DWORD size = SizeofResource(module, found);
    for (DWORD at = 0; at + sizeof(VS_FIXEDFILEINFO) <= size; at += 4) {
        VS_FIXEDFILEINFO fixed;
        std::memcpy(&fixed, record + at, sizeof fixed);
        if (fixed.dwSignature == 0xFEEF04BD) {
            return std::to_string(HIWORD(fixed.dwFileVersionMS)) + "." +
                   std::to_string(LOWORD(fixed.dwFileVersionMS)) + "." +
                   std::to_string(HIWORD(fixed.dwFileVersionLS)) + "." +
                   std::to_string(LOWORD(fixed.dwFileVersionLS));
        }
    }
    return {};
}

// The C runtime's descriptor 1, which the module's puts writes to, pointed
// at a temporary file for the call; bytes as they are, no CR LF.
std::string capture_output(const std::function<void()> &call) {
    char directory[MAX_PATH];
    char name[MAX_PATH];
    if (GetTempPathA(MAX_PATH, directory) == 0 ||
        GetTempFileNameA(directory, "sao", 0, name) == 0) {
        throw std::runtime_error("no temporary file for standard output");
    }
    std::fflush(stdout);
    int saved = _dup(1);
    int sink = _open(name, _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, 0600);
    if (saved < 0 || sink < 0 || _dup2(sink, 1) != 0) {
        throw std::runtime_error("cannot redirect standard output to a temporary file");
    }
    call();
    std::fflush(stdout);
    _dup2(saved, 1);
    _close(saved);
    _close(sink);

    std::string written;
    if (std::FILE *in = std::fopen(name, "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
            written.append(buffer, n);
        }
        std::fclose(in);
    }
    DeleteFileA(name);
    return written;
}

} // namespace sao_host
