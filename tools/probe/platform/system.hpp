// SPDX-License-Identifier: MIT
// What stars-probe needs of the operating system, in the same terms on
// Linux (POSIX calls) and Windows (the ANSI functions, so that paths are in
// the process's code page, as the DLL takes them): files and directories,
// the program's own place, standard streams, and a file replaced whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stars_probe {

// The separator that the system's own paths use.
#if defined(_WIN32)
inline constexpr char path_separator = '\\';
#else
inline constexpr char path_separator = '/';
#endif

// `directory` and `name` joined with one separator.
std::string joined_path(const std::string &directory, const std::string &name);

bool is_directory(const std::string &path);
bool path_exists(const std::string &path);
// Creates `path` and whatever parents it lacks; false with the reason.
bool make_directories(const std::string &path, std::string &why);

// The directory that holds this program ("" if it cannot be told).
std::string program_directory();

// Standard input, output and error as bytes: no text-mode translation of
// line ends or Ctrl-Z on Windows.
void use_binary_standard_streams();

// Whether standard error is a terminal (for progress lines).
bool standard_error_is_terminal();

// The text of the last system error (errno, or GetLastError on Windows).
std::string last_system_error();

// A source of bytes read from its start to its end: a file of any kind that
// can be read (a named pipe too), or standard input.
class byte_source {
public:
    byte_source() = default;
    byte_source(const byte_source &) = delete;
    byte_source &operator=(const byte_source &) = delete;
    ~byte_source();

    // "-" opens standard input.
    bool open(const std::string &path, std::string &why);
    // Opens `path` only if it is a regular file: a directory, a FIFO that
    // would wait for a writer or a device that never ends is refused
    // without waiting.
    bool open_regular(const std::string &path, std::string &why);
    // Up to `size` bytes into `buffer`: the count read, 0 at the end, -1
    // when the read fails (the reason in `why`).
    std::ptrdiff_t read(char *buffer, std::size_t size, std::string &why);
    // The bytes the source holds where that is known before it is read (a
    // regular file); 0 for a pipe, a terminal or a device.
    std::uint64_t size() const { return size_; }

private:
    int descriptor_ = -1;
    bool owned_ = false;
    std::uint64_t size_ = 0;
};

// A file that replaces `target` whole or not at all: the bytes go to a
// temporary file in the target's directory, which commit() flushes to the
// disk and renames over the target.  Until then the target, if there is
// one, is untouched; on any failure, and when the object goes away
// uncommitted, the temporary file is removed.  An interrupting signal
// (Ctrl-C, a hang-up, a termination request) removes it too; a signal that
// the program was started with ignored (nohup) stays ignored.  One at a
// time.
//
// The temporary file is DIR/.NAME.partial.XXXXXX.NAME for a target DIR/NAME
// (XXXXXX six letters and digits): its path ends in the target's own name,
// so that a reader that appends NAME to a prefix can be given the file
// before it is renamed.  While the object holds it, the file is marked in
// use (a lock on Linux, an open handle on Windows) for
// remove_abandoned_partial_file.
class replacement_file {
public:
    replacement_file() = default;
    replacement_file(const replacement_file &) = delete;
    replacement_file &operator=(const replacement_file &) = delete;
    ~replacement_file();

    bool create(const std::string &target, std::string &why);
    bool write(const char *data, std::size_t size, std::string &why);
    // Every byte written so far to the disk; the file stays where it is,
    // under its temporary name.
    bool flush(std::string &why);
    // Flushes what is not yet flushed and renames the file over the target.
    bool commit(std::string &why);
    // Removes the temporary file now.
    void discard() noexcept;

    // The temporary file's path ("" when there is none).
    const std::string &temporary_path() const { return temporary_; }

private:
    std::string target_;
    std::string temporary_;
    bool flushed_ = false;
#if defined(_WIN32)
    void *handle_ = nullptr;
#else
    int descriptor_ = -1;
#endif
};

// Whether `file` (a name without a directory) is one that replacement_file
// gives its temporary files for a target named `name`:
// ".NAME.partial.XXXXXX.NAME", and ".NAME.partial.XXXXXX" as earlier
// versions of this program named them.
inline bool is_partial_file_name(const std::string &file, const std::string &name) {
    const std::string start = "." + name + ".partial.";
    constexpr std::size_t unique = 6;
    if (file.compare(0, start.size(), start) != 0 || file.size() < start.size() + unique) {
        return false;
    }
    for (std::size_t k = start.size(); k < start.size() + unique; ++k) {
        char c = file[k];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    std::string rest = file.substr(start.size() + unique);
    return rest.empty() || rest == "." + name;
}

// The names of the regular files in `directory` that is_partial_file_name
// takes for `name`, sorted: what an install or a sample that was killed (or
// that is still running) leaves beside DIR/NAME.
std::vector<std::string> partial_files_in(const std::string &directory,
                                          const std::string &name = "SAO");

// Removes `path`, one of those files, unless a program still writes it
// (holds it as a replacement_file does).  False with the reason when it is
// in use or cannot be removed.
bool remove_abandoned_partial_file(const std::string &path, std::string &why);

// Removes the directory `path` if it is empty; false otherwise.
bool remove_empty_directory(const std::string &path);

} // namespace stars_probe
