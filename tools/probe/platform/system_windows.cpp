// SPDX-License-Identifier: MIT
// stars-probe's system layer with the Windows ANSI functions: every path is
// in the process's code page, as the DLL takes it.
#include "platform/system.hpp"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/unique_letters.hpp"

namespace stars_probe {

// An empty directory gives the bare name, which Windows looks up in the current directory.
std::string joined_path(const std::string &directory, const std::string &name) {
    if (directory.empty()) {
        return name;
    }
    char last = directory.back();
    // No separator is put after a drive's colon, because it would change the place meant: C: and x
    // give C:x, in the current directory of drive C, where C:\x would be in its root.
    return last == '\\' || last == '/' || last == ':' ? directory + name : directory + '\\' + name;
}

bool is_directory(const std::string &path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass for a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool path_exists(const std::string &path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string last_system_error() {
    // The code is taken before any other call can overwrite it. For the same reason callers ask
    // for this text straight after the call that failed, ahead of any cleanup.
    DWORD code = GetLastError();
    char text[512];
    // Some system messages hold placeholders such as %1. No arguments are passed for them, so they
    // must be left as they stand.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    // System messages end in a full stop and a line break, which are cut so that the text fits
    // into a longer message: "Access is denied.\r\n" becomes "Access is denied".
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
    std::string::size_type cut = path.find_last_of("\\/", path.size() > 1 ? path.size() - 2 : 0);
    // CreateDirectoryA makes one level only, so the parent is made first. The recursion ends at a
    // leading separator (cut is 0) and at a drive: for C:\x, cut is 2 and path[1] is the colon, so
    // C: is never itself created.
    if (cut != std::string::npos && cut > 0 && path[cut - 1] != ':' &&
        !make_directories(path.substr(0, cut), why)) {
        return false;
    }
    // Another process may have made the directory since the check above, which counts as success.
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        why = last_system_error();
        return false;
    }
    return true;
}

std::string program_directory() {
    char self[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    // A path too long for the buffer is cut off and the buffer's size returned; a cut path would
    // name a wrong directory, so the answer is then empty, as on failure.
    if (length == 0 || length == sizeof self) {
        return "";
    }
    std::string path(self, length);
    std::string::size_type cut = path.find_last_of("\\/");
    // A drive's root keeps its separator: C:\, not C:, which names the
    // current directory of drive C.
    bool root = cut == 2 && path[1] == ':';
    return path.substr(0, root ? cut + 1 : cut);
}

void use_binary_standard_streams() {
    // In text mode the C runtime writes \n as \r\n and takes Ctrl-Z in the input for its end;
    // binary mode passes the bytes unchanged.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool standard_error_is_terminal() {
    return _isatty(_fileno(stderr)) != 0;
}

// Windows raises no signal for a closed pipe: the write fails.
void fail_writes_to_a_closed_output() {}

bool standard_output_writable(std::string &why) {
    // ferror may report a write that failed long ago. With errno cleared first, a stale code from
    // some other call isn't given as the reason.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        why = errno != 0 ? std::strerror(errno) : "a write failed";
        return false;
    }
    return true;
}

std::size_t allocated_size(void *block) {
    // The block must come from the heap of this same C runtime.
    return _msize(block);
}

bool regular_file_size(const std::string &path, std::uint64_t &size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    // The high half is widened before the shift, which a 32-bit DWORD could not hold: high 1 and
    // low 5 give 4294967301. The size is left untouched where false is returned.
    size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

std::uint64_t process_id() {
    return GetCurrentProcessId();
}

// No fork: the work runs here, and what it ends, it ends.
separate_run run_separately(const std::function<std::string()> &work) {
    separate_run run;
    // An exception thrown by the work passes on to the caller; returned is set only once the work
    // has come back.
    run.answer = work();
    run.returned = true;
    return run;
}

namespace {

// All of `size` bytes written to `file`, however many writes it takes;
// false with why where one fails.
bool write_all(HANDLE file, const char *data, std::size_t size, std::string &why) {
    while (size > 0) {
        // WriteFile counts in 32 bits, and a plain cast would turn 4 GiB into 0. Pieces of at most
        // 1 GiB avoid that: 2.5 GiB goes out as 1, 1 and 0.5 where each write is complete.
        DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        // A write that succeeds with nothing written is a failure too, or the loop would never
        // end.
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) {
            why = last_system_error();
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

namespace {

// A name that Windows gives to a device in every directory (NUL, CON,
// COM1, ..., with any extension), or a path in the device namespace
// (\\.\pipe\NAME): written to as it is.
bool names_a_device(const std::string &path) {
    // A search from the end that may start only at index 0 tests for a prefix.
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) {
        return true;
    }
    std::string::size_type cut = path.find_last_of("\\/:");
    std::string name = path.substr(cut == std::string::npos ? 0 : cut + 1);
    // The name is cut at its first dot, not its last: dir\nul.tar.gz gives nul, then NUL.
    name = name.substr(0, name.find('.'));
    // Letters above 127 in the code page are negative where char is signed, which toupper does not
    // accept; hence the unsigned char.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" ||
        name == "CONOUT$") {
        return true;
    }
    return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) &&
           name[3] >= '1' && name[3] <= '9';
}

} // namespace

file_status status_of(const std::string &path) {
    file_status facts;
    // Devices are told by name alone, before anything is asked of the system, and get no identity.
    if (names_a_device(path)) {
        facts.kind = file_kind::other;
        return facts;
    }
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return facts;
    }
    // A first answer from the attributes; the handle opened next can still change it to other.
    // That open needs FILE_FLAG_BACKUP_SEMANTICS to succeed on a directory.
    facts.kind =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? file_kind::directory : file_kind::regular;
    // No access asked: only the file's identity is read.
    HANDLE file =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION information;
    // Where the file can't be opened, the kind found from the attributes stands and the identity
    // stays unset.
    if (file != INVALID_HANDLE_VALUE) {
        if (GetFileType(file) != FILE_TYPE_DISK) {
            facts.kind = file_kind::other;
        } else if (GetFileInformationByHandle(file, &information)) {
            // The volume's serial number and the file's index on it tell whether two different
            // paths lead to the same file.
            facts.identity = {information.dwVolumeSerialNumber,
                              (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                                  information.nFileIndexLow};
        }
        CloseHandle(file);
    }
    return facts;
}

bool followed_path(const std::string &path, std::string &followed, std::string &) {
    // No link is resolved here: the path comes back as given, and the reason is never set.
    followed = path;
    return true;
}

stream_file::~stream_file() {
    if (handle_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle_));
    }
}

bool stream_file::open(const std::string &path, std::string &why) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = last_system_error();
        return false;
    }
    // The type is asked of the open handle, so it holds for the very object that will be written.
    // OPEN_EXISTING creates and truncates nothing, so a disk file met here keeps its contents.
    if (GetFileType(file) == FILE_TYPE_DISK) {
        CloseHandle(file);
        why = "it changed while it was looked at";
        return false;
    }
    handle_ = file;
    return true;
}

bool stream_file::write(const char *data, std::size_t size, std::string &why) {
    return write_all(static_cast<HANDLE>(handle_), data, size, why);
}

bool stream_file::close(std::string &why) {
    HANDLE file = static_cast<HANDLE>(handle_);
    // Cleared before the close, so that the destructor doesn't close the handle again even where
    // this close fails.
    handle_ = nullptr;
    if (!CloseHandle(file)) {
        why = last_system_error();
        return false;
    }
    return true;
}

byte_source::~byte_source() {
    // Standard input is never owned, so it stays open after this object is gone.
    if (owned_) {
        _close(descriptor_);
    }
}

bool byte_source::open(const std::string &path, std::string &why) {
    if (path == "-") {
        descriptor_ = _fileno(stdin);
        _setmode(descriptor_, _O_BINARY);
        return true;
    }
    // Checked first because _open refuses a directory with a mere "Permission denied".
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
    struct _stat64 status;
    // Only a regular file has its size recorded; for a pipe or a device size_ stays as it was.
    if (_fstat64(descriptor_, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG) {
        size_ = static_cast<std::uint64_t>(status.st_size);
    }
    return true;
}

bool byte_source::open_regular(const std::string &path, std::string &why) {
    // Refused by its type before the C runtime opens it: a pipe or a
    // device is never read.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = last_system_error();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    // The order counts: information is filled only for a disk file, and a true result means that
    // it was filled, which the size taken from it further down relies on.
    bool regular = GetFileType(file) == FILE_TYPE_DISK &&
                   GetFileInformationByHandle(file, &information) &&
                   (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (!regular) {
        CloseHandle(file);
        why = "not a regular file";
        return false;
    }
    // On success the descriptor owns the handle, and _close ends both. Only the failed branch may
    // therefore call CloseHandle.
    descriptor_ = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (descriptor_ < 0) {
        CloseHandle(file);
        why = std::strerror(errno);
        return false;
    }
    owned_ = true;
    size_ = static_cast<std::uint64_t>(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
    return true;
}

std::ptrdiff_t byte_source::read(char *buffer, std::size_t size, std::string &why) {
    // _read returns its count as an int, so one call asks for at most 1 GiB. A result shorter than
    // the buffer is thus normal; 0 is the end of the input.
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
// A first character other than zero means that a file is guarded, and only then does
// pending_handle count. There is room for one file at a time.
char pending_temporary[MAX_PATH];

BOOL WINAPI remove_pending_temporary(DWORD) {
    if (pending_temporary[0] != '\0') {
        // The file was opened without sharing its deletion, so it can't be deleted until this
        // handle is closed.
        CloseHandle(pending_handle);
        DeleteFileA(pending_temporary);
    }
    // FALSE hands the event to the next handler, in the end the system's own, which ends the
    // process.
    return FALSE;
}

// The same for an exit() before the file is committed: from the module,
// or from a failure of the program's own that ends it at once.
extern "C" void remove_pending_temporary_at_exit() {
    // After a commit or a discard the name is empty and nothing is done here.
    if (pending_temporary[0] != '\0') {
        CloseHandle(pending_handle);
        DeleteFileA(pending_temporary);
        pending_temporary[0] = '\0';
    }
}

} // namespace

replacement_file::~replacement_file() {
    discard();
}

void replacement_file::discard() noexcept {
    // The guard is lifted before the handle is closed, so that the handler doesn't go on to close
    // it a second time. The deletion needs the handle closed, hence the second test of temporary_
    // below. With nothing pending, a call does nothing.
    if (!temporary_.empty()) {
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

namespace {

std::string letters() {
    LARGE_INTEGER ticks;
    QueryPerformanceCounter(&ticks);
    // The tick count differs from one attempt to the next, and the process id tells apart two
    // programs that ask at the same tick.
    return unique_letters(static_cast<std::uint64_t>(ticks.QuadPart), GetCurrentProcessId());
}

} // namespace

bool replacement_file::create(const std::string &target, std::string &why) {
    // A file left uncommitted by an earlier create is removed first, so the object can be used
    // again.
    discard();
    target_ = target;
    flushed_ = false;
    std::string::size_type cut = target.find_last_of("\\/:");
    // The directory keeps its separator or colon, so the parts are simply put together: dir\a.dll
    // leads to dir\.a.dll.partial.LETTERS.a.dll. Being in the target's own directory, the file can
    // later be moved by a rename within one volume.
    std::string directory = cut == std::string::npos ? "" : target.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string path;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        path = directory + "." + name + ".partial." + letters() + "." + name;
        // Readable by others while it is held (the module reads it before
        // it is renamed); not to be deleted by them.
        file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name already taken is worth another try; a missing directory or a refused access
        // would fail the same way each time.
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        why = last_system_error();
        return false;
    }
    temporary_ = path;
    handle_ = file;
    // The strict comparison leaves room for the ending zero. A longer path goes without the guard,
    // and only discard removes it.
    if (temporary_.size() < sizeof pending_temporary) {
        static bool exit_guarded = false;
        // Registered once for the whole process, however many files are created.
        if (!exit_guarded) {
            exit_guarded = std::atexit(remove_pending_temporary_at_exit) == 0;
        }
        // Handle and name are both in place before the console handler is set, since it can run on
        // its own thread at once.
        pending_handle = file;
        std::memcpy(pending_temporary, path.c_str(), temporary_.size() + 1);
        SetConsoleCtrlHandler(remove_pending_temporary, TRUE);
    }
    return true;
}

bool replacement_file::write(const char *data, std::size_t size, std::string &why) {
    // New bytes undo an earlier flush, so that commit flushes again.
    flushed_ = false;
    if (!write_all(static_cast<HANDLE>(handle_), data, size, why)) {
        // One failed write gives up the whole file; create must be called before anything more is
        // written. The reason is already in why, as the cleanup's own calls may change the last
        // error.
        discard();
        return false;
    }
    return true;
}

bool replacement_file::flush(std::string &why) {
    if (!FlushFileBuffers(static_cast<HANDLE>(handle_))) {
        why = last_system_error();
        discard();
        return false;
    }
    flushed_ = true;
    return true;
}

bool replacement_file::commit(commit_mode mode, std::string &why) {
    // A failed flush has already discarded the file, so nothing is left to clean up here.
    if (!flushed_ && !flush(why)) {
        return false;
    }
    // From here on the handler must not touch the handle, which is about to be closed.
    SetConsoleCtrlHandler(remove_pending_temporary, FALSE);
    pending_temporary[0] = '\0';
    // The move needs the file closed, as its handle doesn't share deletion, which a rename also
    // asks for.
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    // Without MOVEFILE_REPLACE_EXISTING the move itself fails where a file
    // of the target's name is.
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    // With MOVEFILE_WRITE_THROUGH the call returns only when the move has reached the disk.
    if (mode == commit_mode::replace) {
        flags |= MOVEFILE_REPLACE_EXISTING;
    }
    if (!MoveFileExA(temporary_.c_str(), target_.c_str(), flags)) {
        DWORD error = GetLastError();
        why = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS
                  ? "it appeared while this file was written (another install or sample?), and "
                    "is not replaced without --force"
                  : last_system_error();
        // The handle is closed and the guard lifted by now, so this only deletes the temporary
        // file. The target is left as it was.
        discard();
        return false;
    }
    // An empty name tells discard, and so the destructor, that nothing is left to delete.
    temporary_.clear();
    return true;
}

std::vector<std::string> partial_files_in(const std::string &directory, const std::string &name) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    std::string pattern = joined_path(directory, "." + name + ".partial.*");
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    // No match and a directory that can't be read both give an empty list.
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        // The wildcard is only a first sieve, which can also match a file's short 8.3 name, so
        // is_partial_file_name decides on the full one. Links, being reparse points, are passed
        // over.
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
                0 &&
            is_partial_file_name(found.cFileName, name)) {
            names.push_back(found.cFileName);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The search returns names in an order that depends on the file system; sorting makes the list
    // the same everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

bool remove_abandoned_partial_file(const std::string &path, std::string &why) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    // The attributes are those of a link itself, not of its target, so a link is refused here. The
    // invalid value has every bit set and passes this test too, so the reason is chosen by
    // comparing again.
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        why = attributes == INVALID_FILE_ATTRIBUTES ? last_system_error() : "not a regular file";
        return false;
    }
    // The program that writes it holds it open without sharing its
    // deletion.
    if (!DeleteFileA(path.c_str())) {
        why = GetLastError() == ERROR_SHARING_VIOLATION ? "another stars-probe is writing it"
                                                        : last_system_error();
        return false;
    }
    return true;
}

bool remove_empty_directory(const std::string &path) {
    // RemoveDirectoryA itself refuses a directory that still holds something, so no check for
    // emptiness comes first.
    return RemoveDirectoryA(path.c_str()) != 0;
}

} // namespace stars_probe
