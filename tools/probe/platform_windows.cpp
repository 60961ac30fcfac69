// SPDX-License-Identifier: MIT
// stars-probe's system layer with the Windows ANSI functions: every path is
// in the process's code page, as the DLL takes it.
#include "platform.hpp"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace stars_probe {

// Wraps the Windows ANSI calls for paths, whole-file reads, streamed input and the replacement of
// a file. The calls that take `why` fill it with a message when they fail, before any cleanup can
// overwrite the system's error code. A replacement file goes through create, write and commit: the
// data lands in a temporary file beside the target, and only commit renames it over the target.
// Until then a failed step, the destructor or the console handler removes the temporary file; the
// handler works from a handle and path kept at file scope.
std::string joined_path(const std::string &directory, const std::string &name) {
    if (directory.empty()) {
        return name;
    }
    char last = directory.back();
    // A bare drive such as "C:" gets no separator: "C:name" is relative to the drive's current
    // directory, while "C:\name" would start at its root.
    return last == '\\' || last == '/' || last == ':' ? directory + name : directory + '\\' + name;
}

bool is_directory(const std::string &path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass as a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool path_exists(const std::string &path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string last_system_error() {
    DWORD code = GetLastError();
    char text[512];
    // No arguments are passed for placeholders such as %1 in the message, so they must be left
    // unexpanded.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == '.' || text[length - 1] == ' ')) {
        --length;
    }
    if (length == 0) {
        return "error " + std::to_string(code);
    }
    return std::string(text, length);
}

bool make_directories(const std::string &path, std::string &why) {
    if (is_directory(path)) {
        return true;
    }
    // Starting at size - 2 skips a trailing separator: in "out\charts\" (11 characters) the search
    // starts at index 9 and finds index 3, so the parent is "out".
    std::string::size_type cut = path.find_last_of("\\/", path.size() > 1 ? path.size() - 2 : 0);
    // Parents are made first, by recursion. For "C:\new" the cut is 2 and the character before it
    // is ':', so the recursion stops before trying to create the drive.
    if (cut != std::string::npos && cut > 0 && path[cut - 1] != ':' &&
        !make_directories(path.substr(0, cut), why)) {
        return false;
    }
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        why = last_system_error();
        return false;
    }
    return true;
}

std::string program_directory() {
    char self[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    // A result equal to the buffer's size means the path was cut short; the caller then gets an
    // empty string, not a wrong directory.
    if (length == 0 || length == sizeof self) {
        return "";
    }
    std::string path(self, length);
    return path.substr(0, path.find_last_of("\\/"));
}

void use_binary_standard_streams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool standard_error_is_terminal() {
    return _isatty(_fileno(stderr)) != 0;
}

bool read_regular_file(const std::string &path, std::string &bytes, std::string &why) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = last_system_error();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    // Consoles, pipes and devices can be opened by name too; the disk test turns them away before
    // a read could block on them.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(file);
        why = "not a regular file";
        return false;
    }
    char buffer[1 << 16];
    // Data is appended to what `bytes` already holds, and a failed read leaves the part read so
    // far. A successful read of 0 bytes marks the end.
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            why = last_system_error();
            CloseHandle(file);
            return false;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, n);
    }
    CloseHandle(file);
    return true;
}

byte_source::~byte_source() {
    if (owned_) {
        _close(descriptor_);
    }
}

bool byte_source::open(const std::string &path, std::string &why) {
    if (path == "-") {
        descriptor_ = _fileno(stdin);
        // Text mode would turn CR LF into LF and stop at a Ctrl-Z byte. `owned_` is not set here,
        // so the destructor leaves standard input open.
        _setmode(descriptor_, _O_BINARY);
        return true;
    }
    if (is_directory(path)) {
        why = "a directory, not a file";
        return false;
    }
    descriptor_ = _open(path.c_str(), _O_RDONLY | _O_BINARY);
    if (descriptor_ < 0) {
        why = std::strerror(errno);
        return false;
    }
    owned_ = true;
    return true;
}

std::ptrdiff_t byte_source::read(char *buffer, std::size_t size, std::string &why) {
    // _read reports its count as an int, so one call asks for at most 2^30 bytes. Callers must
    // expect short reads; 0 means the end.
    unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    int n = _read(descriptor_, buffer, chunk);
    if (n < 0) {
        why = std::strerror(errno);
        return -1;
    }
    return n;
}

namespace {

// The temporary file that Ctrl-C or a closed console must not leave
// behind.  The handler runs on a thread of its own: it closes the file and
// deletes it, and the process then ends as it would have.
HANDLE pending_handle = INVALID_HANDLE_VALUE;
char pending_temporary[MAX_PATH];

// The handle is closed first because the file was opened without sharing, and an open handle would
// block the deletion. Returning FALSE passes the event on to the next handler, by default the one
// that ends the process.
BOOL WINAPI remove_pending_temporary(DWORD) {
    if (pending_temporary[0] != '\0') {
        CloseHandle(pending_handle);
        DeleteFileA(pending_temporary);
    }
    return FALSE;
}

} // namespace

replacement_file::~replacement_file() {
    discard();
}

void replacement_file::discard() noexcept {
    if (!temporary_.empty()) {
        // The handler is withdrawn before the handle is closed, so that a later Ctrl-C does not
        // close the same handle again. With no temporary file and no handle, discard does nothing,
        // so repeated calls are harmless.
        SetConsoleCtrlHandler(remove_pending_temporary, FALSE);
        pending_temporary[0] = '\0';
    }
    if (handle_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle_));
        handle_ = nullptr;
    }
    if (!temporary_.empty()) {
        DeleteFileA(temporary_.c_str());
        temporary_.clear();
    }
}

bool replacement_file::create(const std::string &target, std::string &why) {
    discard();
    target_ = target;
    std::string::size_type cut = target.find_last_of("\\/:");
    // The temporary file shares the target's directory because MoveFileExA, as called in commit,
    // cannot move across volumes. The separator or colon is kept: "C:out.svg" gives "C:".
    std::string directory = cut == std::string::npos ? "." : target.substr(0, cut + 1);
    char name[MAX_PATH];
    if (GetTempFileNameA(directory.c_str(), "SAO", 0, name) == 0) {
        why = last_system_error();
        return false;
    }
    temporary_ = name;
    // With 0 as its number, GetTempFileNameA has already created the empty file, hence
    // TRUNCATE_EXISTING. Share mode 0 keeps others out while it is written.
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = last_system_error();
        discard();
        return false;
    }
    handle_ = file;
    if (temporary_.size() < sizeof pending_temporary) {
        pending_handle = file;
        std::memcpy(pending_temporary, name, temporary_.size() + 1);
        SetConsoleCtrlHandler(remove_pending_temporary, TRUE);
    }
    return true;
}

bool replacement_file::write(const char *data, std::size_t size, std::string &why) {
    while (size > 0) {
        // WriteFile counts in 32 bits and may write less than asked, so the loop advances by what
        // was written.
        DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(static_cast<HANDLE>(handle_), data, chunk, &written, nullptr) ||
            written == 0) {
            why = last_system_error();
            discard();
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool replacement_file::commit(std::string &why) {
    HANDLE file = static_cast<HANDLE>(handle_);
    SetConsoleCtrlHandler(remove_pending_temporary, FALSE);
    pending_temporary[0] = '\0';
    // From here the local `file` owns the handle; clearing the member keeps discard from closing
    // it twice.
    handle_ = nullptr;
    if (!FlushFileBuffers(file)) {
        why = last_system_error();
        CloseHandle(file);
        discard();
        return false;
    }
    // The unshared handle must be closed before the rename, which it would otherwise block.
    CloseHandle(file);
    if (!MoveFileExA(temporary_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        why = last_system_error();
        discard();
        return false;
    }
    // With the name cleared, the destructor's discard finds nothing to delete.
    temporary_.clear();
    return true;
}

} // namespace stars_probe
