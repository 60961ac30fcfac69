// SPDX-License-Identifier: MIT
// What stars-probe needs of the operating system, in the same terms on
// Linux (POSIX calls) and Windows (the ANSI functions, so that paths are in
// the process's code page, as the DLL takes them): files and directories,
// the program's own place, standard streams, and a file replaced whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// The directory that holds this program ("" if it cannot be told), with
// its separator where it is a root (/, C:\).
std::string program_directory();

// Standard input, output and error as bytes: no text-mode translation of
// line ends or Ctrl-Z on Windows.
void use_binary_standard_streams();

// Whether standard error is a terminal (for progress lines).
bool standard_error_is_terminal();

// From here on a write to a standard stream whose reader has gone (a
// closed pipe) fails, as a write to a full disk does, rather than ending
// the program with SIGPIPE: the command then says so in one line and
// exits with its status, and no partial file outlives it.  Called once,
// first thing.
void fail_writes_to_a_closed_output();

// Whether standard output takes what is written to it: what is buffered
// flushed, and a pipe whose reader has gone told before anything more is
// written (Linux).  False with the reason otherwise.
bool standard_output_writable(std::string &why);

// The bytes that the C library's allocator holds for `block`, a block it
// allocated (malloc_usable_size, _msize): at least what was asked for.
std::size_t allocated_size(void *block);

// The size of the regular file at `path` (a symbolic link followed);
// false where there is none.
bool regular_file_size(const std::string &path, std::uint64_t &size);

// This process's id.
std::uint64_t process_id();

// What a piece of work run in a process of its own gave: the text it
// returned, or, where its process ended before it returned, how it ended.
struct separate_run {
    bool returned = false;
    std::string answer;
    std::string ending; // "it exited with status 0", "it was ended by signal 6, Aborted"
};

// Runs `work` in a process of its own (a fork, on Linux), so that what it
// calls may end that process in any way, exit(), _exit(), abort() or a
// crash, and this one goes on and is told.  Standard streams are flushed
// first; the process shares this one's open files, but never removes a
// replacement_file's temporary file, and is killed when this one is.  On
// Windows the work runs in this process.
separate_run run_separately(const std::function<std::string()> &work);

// The text of the last system error (errno, or GetLastError on Windows).
std::string last_system_error();

// The regular file `path` from its start, appended to `bytes` until that
// holds `size` bytes or the file ends.  Anything else (a directory, a FIFO
// that would wait for a writer, a device that never ends) is refused
// without waiting for it (byte_source::open_regular).
bool read_start_of_regular_file(const std::string &path, std::size_t size, std::string &bytes,
                                std::string &why);

// What a path names, its symbolic links followed.
enum class file_kind {
    missing,
    regular,
    directory,
    other, // a device, a FIFO, a terminal, a socket
};
// A file as the system tells it apart from every other: its device and
// inode (Linux), its volume and file index (Windows).  Hard links and
// symbolic links to one file have the same.
struct file_identity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool operator==(const file_identity &) const = default;
};
struct file_status {
    file_kind kind = file_kind::missing;
    file_identity identity; // of a regular file or a directory
};
file_status status_of(const std::string &path);

// The path that `path` names once its symbolic links are followed, link
// after link (a relative one from the directory that holds it, forty at
// most): `path` itself where it is no link.  False with why for a loop of
// links, and for a link that another user made in a directory that every
// user may write to (sticky, as /tmp is), which the system would not
// follow for this user either (fs.protected_symlinks).  On Windows, `path`
// itself.
bool followed_path(const std::string &path, std::string &followed, std::string &why);

// A file that is not a regular one (a device, a FIFO, a terminal), written
// to as it is, as a shell's > writes to it: opened for writing, never
// created, truncated or renamed.
class stream_file {
public:
    stream_file() = default;
    stream_file(const stream_file &) = delete;
    stream_file &operator=(const stream_file &) = delete;
    ~stream_file();

    // Refuses a regular file and a directory (what `path` may have become
    // since it was looked at) and a name that is not there.
    bool open(const std::string &path, std::string &why);
    bool write(const char *data, std::size_t size, std::string &why);
    bool close(std::string &why);

private:
#if defined(_WIN32)
    void *handle_ = nullptr;
#else
    int descriptor_ = -1;
#endif
};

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

// How replacement_file::commit puts the file in place.
enum class commit_mode {
    // Over whatever file of the target's name is there (the user's --force).
    replace,
    // Only where none is: the rename itself refuses to replace (Linux:
    // renameat2's RENAME_NOREPLACE, or a link and an unlink where the
    // kernel or the file system lacks it; Windows: a move without
    // MOVEFILE_REPLACE_EXISTING), so that a file that appeared while this
    // one was written is kept, and commit fails.  Of two runs that write
    // one new file at once, one commits and the other is told.
    keep_existing,
};

// A file that replaces `target` whole or not at all: the bytes go to a
// temporary file in the target's directory, which commit() flushes to the
// disk and renames over the target.  Until then the target, if there is
// one, is untouched; on any failure, and when the object goes away
// uncommitted, the temporary file is removed.  So does any end of the
// program that can be caught before: exit() from anywhere, and on Linux
// every signal whose default action ends the program (Ctrl-C, a hang-up,
// a termination request, SIGUSR1, a CPU-time limit, a crash, ...), after
// which the program ends by that signal as it would have; a signal that
// the program was started with ignored (nohup) stays ignored.  A
// file-size limit (ulimit -f) makes the write fail instead of ending the
// program.  One at a time.
//
// The temporary file is DIR/.NAME.partial.XXXXXX.NAME for a target DIR/NAME
// (XXXXXX six letters and digits): its path ends in the target's own name,
// so that a reader that appends NAME to a prefix can be given the file
// before it is renamed.  While the object holds it, the file is marked in
// use (a lock on Linux, an open handle on Windows) for
// remove_abandoned_partial_file, from before its name appears: on Linux
// the file is made without a name (O_TMPFILE) or under a name that no
// cleanup takes (.NAME.creating.XXXXXX), locked, and only then linked
// under its partial name.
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
    // Flushes what is not yet flushed and renames the file to the target,
    // as `mode` says.
    bool commit(commit_mode mode, std::string &why);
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
// (holds it as a replacement_file does) or, on Linux, it belongs to
// another user (a shared directory such as /tmp holds theirs too).  False
// with the reason when it is left or cannot be removed.
bool remove_abandoned_partial_file(const std::string &path, std::string &why);

// Removes the directory `path` if it is empty; false otherwise.
bool remove_empty_directory(const std::string &path);

} // namespace stars_probe
