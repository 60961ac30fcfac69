// SPDX-License-Identifier: MIT
// What stars-probe needs of the operating system, in the same terms on
// Linux (POSIX calls) and Windows (the ANSI functions, so that paths are in
// the process's code page, as the DLL takes them): files and directories,
// the program's own place, standard streams, and a file replaced whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// The whole of the regular file `path`.  Anything else (a directory, a FIFO
// that would wait for a writer, a device that never ends) is refused.
bool read_regular_file(const std::string &path, std::string &bytes, std::string &why);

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
    // Up to `size` bytes into `buffer`: the count read, 0 at the end, -1
    // when the read fails (the reason in `why`).
    std::ptrdiff_t read(char *buffer, std::size_t size, std::string &why);

private:
    int descriptor_ = -1;
    bool owned_ = false;
};

// A file that replaces `target` whole or not at all: the bytes go to a
// temporary file in the target's directory, which commit() flushes to the
// disk and renames over the target.  Until then the target, if there is
// one, is untouched; on any failure, and when the object goes away
// uncommitted, the temporary file is removed.  An interrupting signal
// (Ctrl-C, a hang-up, a termination request) removes it too.  One at a time.
class replacement_file {
public:
    replacement_file() = default;
    replacement_file(const replacement_file &) = delete;
    replacement_file &operator=(const replacement_file &) = delete;
    ~replacement_file();

    bool create(const std::string &target, std::string &why);
    bool write(const char *data, std::size_t size, std::string &why);
    bool commit(std::string &why);

private:
    void discard() noexcept;

    std::string target_;
    std::string temporary_;
#if defined(_WIN32)
    void *handle_ = nullptr;
#else
    int descriptor_ = -1;
#endif
};

} // namespace stars_probe
