// SPDX-License-Identifier: MIT
// stars-probe's system layer with POSIX calls.
#include "platform/system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/unique_letters.hpp"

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
    std::string::size_type slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash); // the root keeps its slash
}

void use_binary_standard_streams() {}

bool standard_error_is_terminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::string last_system_error() {
    return std::strerror(errno);
}

void fail_writes_to_a_closed_output() {
    ::signal(SIGPIPE, SIG_IGN);
}

bool standard_output_writable(std::string &why) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        why = errno != 0 ? std::strerror(errno) : "a write failed";
        return false;
    }
    // A pipe whose reader has gone says so to poll, before a write fails.
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&output, 1, 0) == 1 && (output.revents & (POLLERR | POLLNVAL)) != 0) {
        why = std::strerror((output.revents & POLLNVAL) != 0 ? EBADF : EPIPE);
        return false;
    }
    return true;
}

std::size_t allocated_size(void *block) {
    return ::malloc_usable_size(block);
}

bool regular_file_size(const std::string &path, std::uint64_t &size) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

std::uint64_t process_id() {
    return static_cast<std::uint64_t>(::getpid());
}

namespace {

// All of `size` bytes written to `descriptor`, however many writes it
// takes; false with why where one fails.
bool write_all(int descriptor, const char *data, std::size_t size, std::string &why) {
    while (size > 0) {
        ssize_t n = ::write(descriptor, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            why = n < 0 ? std::strerror(errno) : "nothing written";
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

file_status status_of(const std::string &path) {
    struct stat status;
    file_status facts;
    if (::stat(path.c_str(), &status) != 0) {
        return facts;
    }
    facts.kind = S_ISREG(status.st_mode)   ? file_kind::regular
                 : S_ISDIR(status.st_mode) ? file_kind::directory
                                           : file_kind::other;
    facts.identity = {static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
    return facts;
}

stream_file::~stream_file() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

bool stream_file::open(const std::string &path, std::string &why) {
    // No O_CREAT, no O_TRUNC: a regular file that took the name meanwhile
    // is opened but left as it was.
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat status;
    if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
        ::close(descriptor_);
        descriptor_ = -1;
        why = "it changed while it was looked at";
        return false;
    }
    return true;
}

bool stream_file::write(const char *data, std::size_t size, std::string &why) {
    return write_all(descriptor_, data, size, why);
}

bool stream_file::close(std::string &why) {
    int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0 && errno != EINTR) {
        why = std::strerror(errno);
        return false;
    }
    return true;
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

// The temporary file that no catchable end of the program may leave
// behind, and the process that holds it (a process of run_separately's
// shares the file but must never remove it); the handlers read them, so
// they are plain objects, written while every signal is blocked.
char pending_temporary[PATH_MAX];
pid_t pending_owner = 0;
// run_separately's process, killed with this one.
volatile pid_t separate_process = 0;

// Every signal whose default action ends the program and that a handler
// can catch: all but those that cannot be caught, that are ignored by
// default, or that stop the program.  The real-time signals end it too.
bool ends_the_program(int signal_number) {
    switch (signal_number) {
    case SIGKILL:
    case SIGSTOP:
    case SIGCHLD:
    case SIGCONT:
    case SIGURG:
    case SIGWINCH:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU: return false;
    default: return true;
    }
}

// What each signal did before the handler was set, restored after and by
// the handler itself; whether the handler was set at all (a signal that
// was ignored keeps its way, and the C library keeps two for its threads).
struct sigaction earlier_actions[NSIG];
bool handled[NSIG];

extern "C" void remove_pending_temporary(int signal_number) {
    if (separate_process > 0) {
        ::kill(separate_process, SIGKILL);
    }
    if (pending_temporary[0] != '\0' && ::getpid() == pending_owner) {
        ::unlink(pending_temporary);
    }
    // The program then ends as it would have: the signal again, with the
    // action it had before (blocked until this handler returns).
    ::sigaction(signal_number, &earlier_actions[signal_number], nullptr);
    ::raise(signal_number);
}

// The same for an exit() before the file is committed: from the module,
// or from a failure of the program's own that ends it at once.
extern "C" void remove_pending_temporary_at_exit() {
    if (pending_temporary[0] != '\0' && ::getpid() == pending_owner) {
        ::unlink(pending_temporary);
    }
}

// Every signal blocked while the temporary file's name and its guard
// change together, so that no handler sees the one without the other.
class signals_held {
public:
    signals_held() {
        sigset_t all;
        sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, &earlier_);
    }
    signals_held(const signals_held &) = delete;
    signals_held &operator=(const signals_held &) = delete;
    ~signals_held() { ::sigprocmask(SIG_SETMASK, &earlier_, nullptr); }

private:
    sigset_t earlier_;
};

// Called with every signal blocked.
void guard_temporary(const std::string &path) {
    static bool exit_guarded = false;
    if (!exit_guarded) {
        exit_guarded = std::atexit(remove_pending_temporary_at_exit) == 0;
    }
    if (path.size() >= sizeof pending_temporary) {
        return;
    }
    std::memcpy(pending_temporary, path.c_str(), path.size() + 1);
    pending_owner = ::getpid();
    for (int k = 1; k < NSIG; ++k) {
        handled[k] = false;
        if (!ends_the_program(k) || ::sigaction(k, nullptr, &earlier_actions[k]) != 0 ||
            earlier_actions[k].sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = remove_pending_temporary;
        sigfillset(&action.sa_mask);
        handled[k] = ::sigaction(k, &action, nullptr) == 0;
    }
}

// Called with every signal blocked.
void release_temporary() {
    for (int k = 1; k < NSIG; ++k) {
        if (handled[k]) {
            ::sigaction(k, &earlier_actions[k], nullptr);
            handled[k] = false;
        }
    }
    pending_temporary[0] = '\0';
}

std::string directory_of(const std::string &path) {
    std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string letters() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return unique_letters(static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
                              static_cast<std::uint64_t>(now.tv_nsec),
                          static_cast<std::uint64_t>(::getpid()));
}

constexpr unsigned rename_noreplace = 1; // RENAME_NOREPLACE of <linux/fs.h>

const char *const appeared =
    "it appeared while this file was written (another install or sample?), and is "
    "not replaced without --force";

// `from` renamed to `to` where no file of that name is: false with why
// where one is, or where the file system can neither rename without
// replacing nor link.
bool move_without_replacing(const std::string &from, const std::string &to, std::string &why) {
#if defined(SYS_renameat2)
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), rename_noreplace) ==
        0) {
        return true;
    }
    if (errno != ENOSYS && errno != EINVAL) {
        why = errno == EEXIST ? appeared : std::strerror(errno);
        return false;
    }
#endif
    // A kernel or a file system without it: a new link fails where a file
    // is, and the temporary name then goes.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    why = errno == EEXIST ? std::string(appeared)
                          : std::string("the file system can neither rename without replacing "
                                        "nor link (") +
                                std::strerror(errno) + "); --force replaces";
    return false;
}

// A file in `directory`, open for writing and locked, that has no name
// yet (O_TMPFILE, where `anonymous` and the file system has it) or else a
// name that no cleanup takes (.NAME.creating.XXXXXX, set in `creating`):
// -1 where it cannot be made.
int locked_file(const std::string &directory, const std::string &name, bool anonymous,
                std::string &creating, std::string &why) {
    creating.clear();
    int descriptor = -1;
    if (anonymous) {
        // The mode as any new file's: the umask applies.
        descriptor = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            why = std::strerror(errno);
            return -1;
        }
    } else {
        std::string pattern = joined_path(directory, "." + name + ".creating.XXXXXX");
        descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor < 0) {
            why = std::strerror(errno);
            return -1;
        }
        creating = pattern;
        // mkstemp makes the file private; a catalogue is for every user of
        // the machine, as any new file the user's umask allows.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(descriptor, 0666 & ~mask);
    }
    ::flock(descriptor, LOCK_EX);
    return descriptor;
}

// The locked file `descriptor` given the name `path`: false where that
// name is taken (or cannot be made).
bool name_locked_file(int descriptor, const std::string &creating, const std::string &path,
                      std::string &why) {
    if (creating.empty()) {
        std::string self = "/proc/self/fd/" + std::to_string(descriptor);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        why = std::strerror(errno);
        return false;
    }
    return move_without_replacing(creating, path, why);
}

} // namespace

replacement_file::~replacement_file() {
    discard();
}

void replacement_file::discard() noexcept {
    if (!temporary_.empty()) {
        signals_held held;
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
    std::string directory = directory_of(target);
    // A file-size limit (ulimit -f) would end the process at the write
    // that passes it; ignored, the write fails and the file is removed
    // like after any other failed write.
    ::signal(SIGXFSZ, SIG_IGN);
    // In use from before its name appears: the next install leaves it
    // alone.  Named with every signal blocked, together with its guard.
    for (bool anonymous : {true, false}) {
        std::string creating;
        descriptor_ = locked_file(directory, name, anonymous, creating, why);
        if (descriptor_ < 0) {
            continue;
        }
        bool taken = true; // the name chosen is another file's: another one
        for (int attempt = 0; attempt < 100 && taken; ++attempt) {
            std::string path =
                joined_path(directory, "." + name + ".partial." + letters() + "." + name);
            signals_held held;
            guard_temporary(path);
            if (name_locked_file(descriptor_, creating, path, why)) {
                temporary_ = path;
                return true;
            }
            release_temporary();
            taken = why == appeared || why == std::strerror(EEXIST);
        }
        if (!creating.empty()) {
            ::unlink(creating.c_str());
        }
        ::close(descriptor_);
        descriptor_ = -1;
    }
    return false;
}

bool replacement_file::write(const char *data, std::size_t size, std::string &why) {
    flushed_ = false;
    if (!write_all(descriptor_, data, size, why)) {
        discard();
        return false;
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

bool replacement_file::commit(commit_mode mode, std::string &why) {
    if (!flushed_ && !flush(why)) {
        return false;
    }
    bool moved = false;
    {
        signals_held held;
        if (mode == commit_mode::replace) {
            moved = ::rename(temporary_.c_str(), target_.c_str()) == 0;
            why = moved ? "" : std::strerror(errno);
        } else {
            moved = move_without_replacing(temporary_, target_, why);
        }
        if (moved) {
            temporary_.clear();
            release_temporary();
        }
    }
    if (!moved) {
        discard();
        return false;
    }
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

bool followed_path(const std::string &path, std::string &followed, std::string &why) {
    followed = path;
    for (int link = 0; link < 40; ++link) {
        struct stat named;
        if (::lstat(followed.c_str(), &named) != 0 || !S_ISLNK(named.st_mode)) {
            return true;
        }
        std::string directory = directory_of(followed);
        struct stat holder;
        if (::stat(directory.c_str(), &holder) == 0 && (holder.st_mode & S_ISVTX) != 0 &&
            (holder.st_mode & S_IWOTH) != 0 && named.st_uid != ::geteuid() &&
            named.st_uid != holder.st_uid) {
            why = "it is a symbolic link that another user made in a directory that every user "
                  "may write to, and is not followed";
            return false;
        }
        std::string target(PATH_MAX, '\0');
        ssize_t length = ::readlink(followed.c_str(), target.data(), target.size());
        if (length <= 0) {
            why = length < 0 ? std::strerror(errno) : "an empty symbolic link";
            return false;
        }
        target.resize(static_cast<std::size_t>(length));
        followed = target[0] == '/' || directory == "." ? target : directory + target;
    }
    why = std::strerror(ELOOP);
    return false;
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
    // Another user's (in a directory that others write to, such as /tmp)
    // is theirs to remove, whatever it holds.
    if (opened.st_uid != ::geteuid()) {
        ::close(descriptor);
        why = "it belongs to another user";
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

namespace {

// How a process that `waitpid` gave `status` for ended.
std::string ending_of(int status) {
    if (WIFEXITED(status)) {
        return "it exited with status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        int number = WTERMSIG(status);
        const char *name = ::strsignal(number);
        return "it was ended by signal " + std::to_string(number) +
               (name != nullptr ? ", " + std::string(name) : std::string());
    }
    return "it ended with wait status " + std::to_string(status);
}

} // namespace

separate_run run_separately(const std::function<std::string()> &work) {
    separate_run run;
    std::fflush(nullptr); // nothing buffered here is written twice
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        run.ending = std::string("it could not be started: ") + std::strerror(errno);
        return run;
    }
    pid_t parent = ::getpid();
    pid_t child = ::fork();
    if (child < 0) {
        run.ending = std::string("it could not be started: ") + std::strerror(errno);
        ::close(ends[0]);
        ::close(ends[1]);
        return run;
    }
    if (child == 0) {
        ::close(ends[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(125);
        }
        std::string answer;
        try {
            answer = work();
        } catch (...) {
            ::_exit(125);
        }
        std::fflush(nullptr);
        // Its length first: an answer cut short is no answer.
        std::uint64_t size = answer.size();
        std::string why;
        bool sent = write_all(ends[1], reinterpret_cast<const char *>(&size), sizeof size, why) &&
                    write_all(ends[1], answer.data(), answer.size(), why);
        ::_exit(sent ? 0 : 125);
    }
    separate_process = child;
    ::close(ends[1]);
    std::string received;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    separate_process = 0;
    std::uint64_t size = 0;
    if (received.size() >= sizeof size) {
        std::memcpy(&size, received.data(), sizeof size);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && received.size() >= sizeof size &&
        received.size() - sizeof size == size) {
        run.returned = true;
        run.answer = received.substr(sizeof size);
    } else {
        run.ending = ending_of(status);
    }
    return run;
}

} // namespace stars_probe
