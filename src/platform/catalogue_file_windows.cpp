// SPDX-License-Identifier: MIT
// The catalogue file on Windows: the name converted from the ANSI code page,
// refused if it names a device, a pipe or a mailslot, and opened with
// CreateFileW (a name past MAX_PATH in its \\?\ form) without following a
// symbolic link in its last place until the link's target is looked at
// the same way; its type and length from the handle, exact reads with
// ReadFile at an offset.  It defines what long_path_windows.hpp and
// file_names_windows.hpp declare.
#include "platform/catalogue_file.hpp"
#include "platform/file_names_windows.hpp"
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

// \??\, the object manager's name for the DOS devices, which the Win32
// layer passes on as it is.
bool nt_form(const wchar_t *path) {
    return path[0] == L'\\' && path[1] == L'?' && path[2] == L'?' && path[3] == L'\\';
}

// Whether `text` starts with the ASCII word `word`, in either case.
bool starts_with_word(const wchar_t *text, const char *word) {
    for (; *word != '\0'; ++text, ++word) {
        wchar_t c =
            *text >= L'A' && *text <= L'Z' ? static_cast<wchar_t>(*text - L'A' + L'a') : *text;
        if (c != static_cast<wchar_t>(*word)) {
            return false;
        }
    }
    return true;
}

// Whether the share whose name starts at `share` is one that Windows gives
// to named pipes or mailslots rather than files.
bool pipe_share(const wchar_t *share) {
    static constexpr const char *pipe_shares[] = {"pipe", "mailslot"};
    for (const char *name : pipe_shares) {
        std::size_t length = std::strlen(name);
        if (starts_with_word(share, name) &&
            (share[length] == L'\0' || is_separator(share[length]))) {
            return true;
        }
    }
    return false;
}

// `server\share...`: whether a server's name and then a pipe or mailslot
// share follow.
bool pipe_share_after_server(const wchar_t *server) {
    const wchar_t *end = server;
    while (*end != L'\0' && !is_separator(*end)) {
        ++end;
    }
    return *end != L'\0' && pipe_share(end + 1);
}

// After a \\?\ or \??\ prefix: the three forms that name a file, a drive's
// path (X:\...), a share's (UNC\server\share\...), a volume's
// (Volume{...}\...).  Everything else there is the object namespace:
// GLOBALROOT, pipe, the DOS device names, X: alone (the volume itself).
bool file_in_namespace(const wchar_t *rest) {
    const bool letter =
        (rest[0] >= L'A' && rest[0] <= L'Z') || (rest[0] >= L'a' && rest[0] <= L'z');
    if (letter && rest[1] == L':' && rest[2] == L'\\') {
        return true;
    }
    if (starts_with_word(rest, "unc\\")) {
        return rest[4] != L'\\' && rest[4] != L'\0' && !pipe_share_after_server(rest + 4);
    }
    if (starts_with_word(rest, "volume{")) {
        const wchar_t *close = std::wcschr(rest, L'}');
        return close != nullptr && close[1] == L'\\';
    }
    return false;
}

// The path in UTF-16, from the ANSI code page; a byte that is no character
// there is replaced rather than refused, as the ANSI file functions do.  In
// a block the caller frees; null when it cannot be converted, or for want
// of memory (`out_of_memory` set).
wchar_t *wide_path(const char *path, bool &out_of_memory) {
    int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (length <= 0) {
        return nullptr;
    }
    auto *wide =
        static_cast<wchar_t *>(std::malloc(static_cast<std::size_t>(length) * sizeof(wchar_t)));
    if (wide == nullptr) {
        out_of_memory = true;
        return nullptr;
    }
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, length) != length) {
        std::free(wide);
        return nullptr;
    }
    return wide;
}

// GetFullPathNameW's form of `path`, `length` characters before its NUL, in
// a block the caller frees; null when it cannot be had, or for want of
// memory (`out_of_memory` set).  The size is asked for first; should the
// current directory change between the two calls (another thread's doing)
// and the path no longer fit, it is asked again.
wchar_t *full_path(const wchar_t *path, std::size_t &length, bool &out_of_memory) {
    DWORD size = GetFullPathNameW(path, 0, nullptr, nullptr);
    for (int attempt = 0; attempt < 4 && size != 0; ++attempt) {
        auto *full = static_cast<wchar_t *>(std::malloc(std::size_t{size} * sizeof(wchar_t)));
        if (full == nullptr) {
            out_of_memory = true;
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

// The full form `full` (`length` characters) of `path`, in the \\?\ form,
// where either is MAX_PATH characters or longer (see long_path_form); null where `path` is opened
// as it is given, or for want of memory (`out_of_memory` set).
wchar_t *long_form_of(const wchar_t *path, const wchar_t *full, std::size_t length,
                      bool &out_of_memory) {
    // MAX_PATH counts the terminating NUL.
    if (in_namespace(path) || (std::wcslen(path) < MAX_PATH && length < MAX_PATH)) {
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
    if (named == nullptr) {
        out_of_memory = true;
        return nullptr;
    }
    std::memcpy(named, prefix, prefix_length * sizeof(wchar_t));
    std::memcpy(named + prefix_length, rest, (rest_length + 1) * sizeof(wchar_t));
    return named;
}

// Whether the full form of a name is in the device namespace or on a pipe
// or mailslot share.  GetFullPathNameW leaves a \\?\ name as it is, and
// gives a reserved device name as \\.\NAME.
bool device_form(const wchar_t *full) {
    if (!is_separator(full[0]) || !is_separator(full[1])) {
        return false;
    }
    if ((full[2] == L'.' || full[2] == L'?') && is_separator(full[3])) {
        return full[2] == L'.' || !file_in_namespace(full + 4);
    }
    return pipe_share_after_server(full + 2);
}

// The name to open `path` by, once it is known to name no device: the
// full form in the \\?\ namespace for a long path, else the path itself
// (`name` null).  `full` is left holding the full form (the link's own
// name when the file turns out to be a symbolic link), for the caller to
// free.
open_result checked_name(const wchar_t *path, wchar_t *&name, wchar_t *&full) {
    name = nullptr;
    full = nullptr;
    bool out_of_memory = false;
    if (nt_form(path)) {
        return file_in_namespace(path + 4) ? open_result::opened : open_result::not_opened;
    }
    std::size_t length = 0;
    full = full_path(path, length, out_of_memory);
    if (full == nullptr) {
        return out_of_memory ? open_result::out_of_memory : open_result::not_opened;
    }
    if (device_form(full)) {
        return open_result::not_opened;
    }
    name = long_form_of(path, full, length, out_of_memory);
    return out_of_memory ? open_result::out_of_memory : open_result::opened;
}

// The layout of FSCTL_GET_REPARSE_POINT's answer for a symbolic link
// (REPARSE_DATA_BUFFER, which only the driver kit's headers declare).
struct symbolic_link_data {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD substitute_offset; // bytes into path
    WORD substitute_length; // bytes
    WORD print_offset;
    WORD print_length;
    ULONG flags; // 1: the target is relative to the link's directory
    // the names follow, in UTF-16
};
constexpr ULONG relative_link = 1;

// Flags and attributes of every open: the file read front to back; a
// symbolic link in the name's last place opened itself rather than
// followed; and, should the name reach a named pipe after all (through a
// link in one of its directories), the pipe's server let to know no more
// of the caller than that someone connected (anonymous impersonation),
// never to act as the host.
constexpr DWORD open_flags = FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT |
                             SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS;

HANDLE open_for_reading(const wchar_t *name, DWORD flags) {
    return CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, flags, nullptr);
}

// What an open handle holds: a disk file or a directory, and its reparse
// point, if it is one.
struct opened_object {
    bool disk_file;
    bool directory;
    bool reparse_point;
    DWORD reparse_tag;
};

opened_object look_at(HANDLE file) {
    opened_object object{false, false, false, 0};
    BY_HANDLE_FILE_INFORMATION information;
    object.disk_file =
        GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information);
    if (!object.disk_file) {
        return object;
    }
    object.directory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    object.reparse_point = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (object.reparse_point &&
        GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) {
        object.reparse_tag = tag.ReparseTag;
    }
    return object;
}

// The target of the symbolic link open as `file`, whose full name is
// `link`; null for want of memory (`out_of_memory` set) or when it cannot
// be read.
wchar_t *read_link_target(HANDLE file, const wchar_t *link, bool &out_of_memory) {
    void *data = std::malloc(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    if (data == nullptr) {
        out_of_memory = true;
        return nullptr;
    }
    DWORD size = 0;
    wchar_t *target = nullptr;
    if (DeviceIoControl(file, FSCTL_GET_REPARSE_POINT, nullptr, 0, data,
                        MAXIMUM_REPARSE_DATA_BUFFER_SIZE, &size, nullptr)) {
        target = symbolic_link_target(link, data, size, out_of_memory);
    }
    std::free(data);
    return target;
}

// Links followed at most, as many as the system follows in one name.
constexpr int most_links = 63;

} // namespace

wchar_t *long_path_form(const wchar_t *path) noexcept {
    if (in_namespace(path)) {
        return nullptr;
    }
    std::size_t length = 0;
    bool out_of_memory = false;
    wchar_t *full = full_path(path, length, out_of_memory);
    if (full == nullptr) {
        return nullptr;
    }
    wchar_t *named = long_form_of(path, full, length, out_of_memory);
    std::free(full);
    return named;
}

bool names_a_device(const wchar_t *path, bool &out_of_memory) noexcept {
    wchar_t *name = nullptr;
    wchar_t *full = nullptr;
    open_result checked = checked_name(path, name, full);
    std::free(name);
    std::free(full);
    out_of_memory = checked == open_result::out_of_memory;
    return checked == open_result::not_opened;
}

wchar_t *symbolic_link_target(const wchar_t *link, const void *data, std::size_t size,
                              bool &out_of_memory) noexcept {
    symbolic_link_data header;
    if (size < sizeof header) {
        return nullptr;
    }
    std::memcpy(&header, data, sizeof header);
    const std::size_t names = sizeof header;
    if (header.tag != IO_REPARSE_TAG_SYMLINK || header.substitute_length % 2 != 0 ||
        names + header.substitute_offset + header.substitute_length > size) {
        return nullptr;
    }
    const auto *bytes = static_cast<const unsigned char *>(data) + names + header.substitute_offset;
    const std::size_t target_length = header.substitute_length / 2;
    // A relative target is joined to the link's directory.
    const bool relative = (header.flags & relative_link) != 0;
    std::size_t directory_length = 0;
    if (relative) {
        const wchar_t *last = std::wcsrchr(link, L'\\');
        directory_length = last == nullptr ? 0 : static_cast<std::size_t>(last - link) + 1;
    }
    auto *target = static_cast<wchar_t *>(
        std::malloc((directory_length + target_length + 1) * sizeof(wchar_t)));
    if (target == nullptr) {
        out_of_memory = true;
        return nullptr;
    }
    std::memcpy(target, link, directory_length * sizeof(wchar_t));
    std::memcpy(target + directory_length, bytes, target_length * sizeof(wchar_t));
    target[directory_length + target_length] = L'\0';
    // An absolute target is an NT name, \??\C:\..., which is \\?\C:\... in
    // the Win32 layer; one in another part of the object namespace
    // (\Device\...) is not followed.
    if (!relative) {
        if (!nt_form(target)) {
            std::free(target);
            return nullptr;
        }
        target[1] = L'\\';
    }
    return target;
}

namespace {

// A block of wide characters from malloc, freed when it goes.
struct owned_text {
    wchar_t *text = nullptr;
    owned_text() = default;
    explicit owned_text(wchar_t *block) : text(block) {}
    owned_text(const owned_text &) = delete;
    owned_text &operator=(const owned_text &) = delete;
    ~owned_text() { std::free(text); }
    void reset(wchar_t *block) {
        std::free(text);
        text = block;
    }
};

// Opens `path` as catalogue_file::open says, following symbolic links in
// its last place; `file` the disk file opened.
open_result open_disk_file(owned_text &path, HANDLE &file) {
    for (int links = 0;; ++links) {
        owned_text name;
        owned_text full;
        open_result checked = checked_name(path.text, name.text, full.text);
        if (checked != open_result::opened) {
            return checked;
        }
        const wchar_t *opened_name = name.text != nullptr ? name.text : path.text;
        file = open_for_reading(opened_name, open_flags);
        if (file == INVALID_HANDLE_VALUE) {
            return open_result::not_opened;
        }
        opened_object object = look_at(file);
        if (object.disk_file && !object.directory && object.reparse_point) {
            if (object.reparse_tag == IO_REPARSE_TAG_SYMLINK && links < most_links) {
                bool out_of_memory = false;
                wchar_t *target = read_link_target(
                    file, full.text != nullptr ? full.text : path.text, out_of_memory);
                CloseHandle(file);
                file = INVALID_HANDLE_VALUE;
                if (target == nullptr) {
                    return out_of_memory ? open_result::out_of_memory : open_result::not_opened;
                }
                path.reset(target);
                continue;
            }
            CloseHandle(file);
            file = INVALID_HANDLE_VALUE;
            if (IsReparseTagNameSurrogate(object.reparse_tag)) {
                return open_result::not_opened; // a junction, a link past the limit, ...
            }
            // A file that a filter serves (a cloud file's placeholder, a
            // deduplicated file): opened again as a plain open opens it.
            file = open_for_reading(opened_name, open_flags & ~FILE_FLAG_OPEN_REPARSE_POINT);
            if (file == INVALID_HANDLE_VALUE) {
                return open_result::not_opened;
            }
            object = look_at(file);
        }
        if (!object.disk_file || object.directory) {
            // A disk file only: not a console, a pipe or a device such as NUL.
            CloseHandle(file);
            file = INVALID_HANDLE_VALUE;
            return open_result::not_opened;
        }
        return open_result::opened;
    }
}

} // namespace

// The file is opened for its bytes as they are (no text-mode translation of
// carriage returns or Ctrl-Z), shared so that other programs may still read,
// write or replace it.  The name is converted from the ANSI code page and
// opened with CreateFileW, as CreateFileA would open it, but for a path too
// long for that: it is opened by its long_path_form, with no limit but the
// system's 32767 characters.  Before any open the name is refused if it
// names a device, a pipe or a mailslot (names_a_device).  A symbolic link
// in the name's last place is opened itself, its target read, looked at in
// the same way and opened in turn; a reparse point of another kind, which
// a filter serves as a file of its own, is opened again as a plain open
// opens it.
open_result catalogue_file::open(const char *path) noexcept {
    close();
    bool out_of_memory = false;
    owned_text wide(wide_path(path, out_of_memory));
    if (wide.text == nullptr) {
        return out_of_memory ? open_result::out_of_memory : open_result::not_opened;
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    open_result opened = open_disk_file(wide, file);
    if (opened != open_result::opened) {
        return opened;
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
