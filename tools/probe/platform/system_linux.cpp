// SPDX-License-Identifier: MIT
// stars-probe's system layer with POSIX calls.
#include "platform/system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace stars_probe {

std::string joined_path(const std::string &directory, const std::string &name) {
    if (directory.empty()) {
        return name;
    }
    return directory.back() == '/' ? directory + name : directory + '/' + name;
}

bool is_directory(const std::string &path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool path_exists(const std::string &path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

bool make_directories(const std::string &path, std::string &why) {
    if (is_directory(path)) {
        return true;
    }
    std::string::size_type slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    if (slash != std::string::npos && slash > 0 && !make_directories(path.substr(0, slash), why)) {
        return false;
    }
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

std::string program_directory() {
    char self[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return "";
    }
    std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.find_last_of('/'));
}

void use_binary_standard_streams() {}

bool standard_error_is_terminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::string last_system_error() {
    return std::strerror(errno);
}

byte_source::~byte_source() {
    if (owned_) {
        ::close(descriptor_);
    }
}

bool byte_source::open(const std::string &path, std::string &why) {
    if (path == "-") {
        descriptor_ = STDIN_FILENO;
        return true;
    }
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0) {
        why = std::strerror(errno);
        return false;
    }
    owned_ = true;
    struct stat status;
    if (fstat(descriptor_, &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            why = "a directory, not a file";
            return false;
        }
        if (S_ISREG(status.st_mode)) {
            size_ = static_cast<std::uint64_t>(status.st_size);
        }
    }
    return true;
}

bool byte_source::open_regular(const std::string &path, std::string &why) {
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor_ < 0) {
        why = std::strerror(errno);
        return false;
    }
    owned_ = true;
    struct stat status;
    if (fstat(descriptor_, &status) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        why = "not a regular file";
        return false;
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
    return true;
}

std::ptrdiff_t byte_source::read(char *buffer, std::size_t size, std::string &why) {
    for (;;) {
        ssize_t n = ::read(descriptor_, buffer, size);
        if (n >= 0) {
            return n;
        }
        if (errno != EINTR) {
            why = std::strerror(errno);
            return -1;
        }
    }
}

namespace {

// The temporary file that a signal must not leave behind; the handler reads
// it, so it is a plain array written before the handlers are set.
char pending_temporary[PATH_MAX];
constexpr int interrupting_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t interrupting_signal_count = std::size(interrupting_signals);
// What each signal did before the handler was set, restored after; whether
// the handler was set at all (a signal that was ignored keeps its way).
struct sigaction earlier_actions[interrupting_signal_count];
bool handled[interrupting_signal_count];

extern "C" void remove_pending_temporary(int signal_number) {
    if (pending_temporary[0] != '\0') {
        ::unlink(pending_temporary);
    }
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void guard_temporary(const std::string &path) {
    if (path.size() >= sizeof pending_temporary) {
        return;
    }
    std::memcpy(pending_temporary, path.c_str(), path.size() + 1);
    for (std::size_t k = 0; k < interrupting_signal_count; ++k) {
        handled[k] = false;
        if (::sigaction(interrupting_signals[k], nullptr, &earlier_actions[k]) != 0 ||
            earlier_actions[k].sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = remove_pending_temporary;
        sigemptyset(&action.sa_mask);
        handled[k] = ::sigaction(interrupting_signals[k], &action, nullptr) == 0;
    }
}

void release_temporary() {
    for (std::size_t k = 0; k < interrupting_signal_count; ++k) {
        if (handled[k]) {
            ::sigaction(interrupting_signals[k], &earlier_actions[k], nullptr);
            handled[k] = false;
        }
    }
    pending_temporary[0] = '\0';
}

std::string directory_of(const std::string &path) {
    std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

} // namespace

replacement_file::~replacement_file() {
    discard();
}

void replacement_file::discard() noexcept {
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        release_temporary();
    }
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

bool replacement_file::create(const std::string &target, std::string &why) {
    discard();
    target_ = target;
    flushed_ = false;
    std::string::size_type slash = target.find_last_of('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string suffix = "." + name;
    std::string pattern =
        joined_path(directory_of(target), "." + name + ".partial.XXXXXX" + suffix);
    descriptor_ = ::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (descriptor_ < 0) {
        why = std::strerror(errno);
        return false;
    }
    temporary_ = pattern;
    guard_temporary(temporary_);
    // In use while this object holds it: the next install leaves it alone.
    ::flock(descriptor_, LOCK_EX | LOCK_NB);
    // A file-size limit (ulimit -f) would end the process at the write
    // that passes it, leaving the temporary file; ignored, the write fails
    // and the file is removed like after any other failed write.
    ::signal(SIGXFSZ, SIG_IGN);
    // mkstemp makes the file private; a catalogue is for every user of the
    // machine, as any new file the user's umask allows.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor_, 0666 & ~mask);
    return true;
}

bool replacement_file::write(const char *data, std::size_t size, std::string &why) {
    flushed_ = false;
    while (size > 0) {
        ssize_t n = ::write(descriptor_, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            why = n < 0 ? std::strerror(errno) : "nothing written";
            discard();
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool replacement_file::flush(std::string &why) {
    if (::fsync(descriptor_) != 0) {
        why = std::strerror(errno);
        discard();
        return false;
    }
    flushed_ = true;
    return true;
}

bool replacement_file::commit(std::string &why) {
    if (!flushed_ && !flush(why)) {
        return false;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        why = std::strerror(errno);
        discard();
        return false;
    }
    temporary_.clear();
    release_temporary();
    // Its bytes are on the disk (the flush said so): closing it only ends
    // the lock.
    ::close(descriptor_);
    descriptor_ = -1;
    // The rename itself reaches the disk with the directory.
    int directory_descriptor =
        ::open(directory_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory_descriptor >= 0) {
        ::fsync(directory_descriptor);
        ::close(directory_descriptor);
    }
    return true;
}

std::vector<std::string> partial_files_in(const std::string &directory, const std::string &name) {
    std::vector<std::string> names;
    DIR *listing = ::opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) {
        return names;
    }
    while (const dirent *entry = ::readdir(listing)) {
        std::string file = entry->d_name;
        struct stat status;
        if (is_partial_file_name(file, name) &&
            ::lstat(joined_path(directory, file).c_str(), &status) == 0 &&
            S_ISREG(status.st_mode)) {
            names.push_back(file);
        }
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

bool remove_abandoned_partial_file(const std::string &path, std::string &why) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened, named;
    if (descriptor < 0 || ::fstat(descriptor, &opened) != 0) {
        why = std::strerror(errno);
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        return false;
    }
    // The lock of the program that writes it; where the file system keeps
    // no locks, no program can hold one either.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(descriptor);
        why = "another stars-probe is writing it";
        return false;
    }
    bool same = ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
                named.st_ino == opened.st_ino && S_ISREG(named.st_mode);
    bool removed = same && ::unlink(path.c_str()) == 0;
    if (!removed) {
        why = same ? std::strerror(errno) : "it changed while it was looked at";
    }
    ::close(descriptor);
    return removed;
}

bool remove_empty_directory(const std::string &path) {
    return ::rmdir(path.c_str()) == 0;
}

} // namespace stars_probe
