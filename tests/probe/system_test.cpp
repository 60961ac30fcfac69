// SPDX-License-Identifier: MIT
// stars-probe's POSIX system layer on its own: the file that replaces a
// catalogue whole, under the signals that end a program, and the partial
// files that a killed run leaves.  Each case that ends in a signal runs in
// a child process of its own.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ending_signals.hpp"
#include "platform/system.hpp"
#include "scratch_directory.hpp"

// What the system layer's calls of flock and open meet, watched from the
// program that links it: each exclusive lock taken while `watched` names a
// directory is looked at as it is taken (is the file already there under a
// partial file's name, where a cleanup would take it?), and O_TMPFILE can
// be refused, as a file system without it refuses it.
namespace watch {
std::string directory;
int locks = 0;
int named_when_locked = 0;
bool refuse_unnamed_files = false;

// Whether the file open as `descriptor` is in `directory` under a name
// that is_partial_file_name takes.
bool has_partial_name(int descriptor) {
    struct stat locked;
    if (::fstat(descriptor, &locked) != 0) {
        return false;
    }
    bool named = false;
    for (const std::string &name : stars_probe::partial_files_in(directory)) {
        struct stat listed;
        named = named || (::lstat((directory + "/" + name).c_str(), &listed) == 0 &&
                          listed.st_dev == locked.st_dev && listed.st_ino == locked.st_ino);
    }
    return named;
}
} // namespace watch

extern "C" int flock(int descriptor, int operation) {
    using call = int (*)(int, int);
    static call real = reinterpret_cast<call>(dlsym(RTLD_NEXT, "flock"));
    if (!watch::directory.empty() && (operation & LOCK_EX) != 0) {
        ++watch::locks;
        watch::named_when_locked += watch::has_partial_name(descriptor);
    }
    return real(descriptor, operation);
}

extern "C" int open(const char *path, int flags, ...) {
    using call = int (*)(const char *, int, ...);
    static call real = reinterpret_cast<call>(dlsym(RTLD_NEXT, "open"));
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    if (watch::refuse_unnamed_files && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(path, flags, mode);
}

namespace {

namespace fs = std::filesystem;
using stars_probe::commit_mode;
using stars_probe::replacement_file;

std::vector<std::string> names_in(const fs::path &directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string file_bytes(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path &file, const std::string &bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Runs `body` in a child process with SIGHUP's way set to `hang_up` first,
// as a shell (or nohup) starts a program; returns the child's wait status.
template <typename Body> int in_child(void (*hang_up)(int), Body body) {
    pid_t child = fork();
    if (child == 0) {
        ::signal(SIGHUP, hang_up);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

bool hang_up_ignored() {
    struct sigaction now {};
    return ::sigaction(SIGHUP, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

class ReplacementFile : public ::testing::Test {
protected:
    std::string target() const { return (scratch.path() / "SAO").string(); }
    sao_scratch::scratch_directory scratch;
};

// Started under nohup, a run keeps the hang-up ignored while it writes and
// after: the file is written and renamed as if nothing came.
TEST_F(ReplacementFile, AHangUpThatWasIgnoredStaysIgnored) {
    int status = in_child(SIG_IGN, [&] {
        replacement_file file;
        std::string why;
        if (!file.create(target(), why) || !file.write("first", 5, why)) {
            return 3;
        }
        ::raise(SIGHUP);
        if (!hang_up_ignored() || !file.write(" second", 7, why) ||
            !file.commit(stars_probe::commit_mode::replace, why)) {
            return 4;
        }
        return hang_up_ignored() ? 0 : 5;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(file_bytes(target()), "first second");
    EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"SAO"});
}

// Where a hang-up ends the program, it ends it, and the temporary file goes
// with it; the old file stays whole.  After the rename the hang-up does
// what it did before.
TEST_F(ReplacementFile, AHangUpEndsTheRunAndRemovesTheTemporaryFile) {
    write_file(target(), "old");
    int status = in_child(SIG_DFL, [&] {
        replacement_file file;
        std::string why;
        if (!file.create(target(), why) || !file.write("new", 3, why)) {
            return 3;
        }
        ::raise(SIGHUP);
        return 4;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
    EXPECT_EQ(file_bytes(target()), "old");
    EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"SAO"});

    status = in_child(SIG_DFL, [&] {
        replacement_file file;
        std::string why;
        if (!file.create(target(), why) || !file.write("new", 3, why) ||
            !file.commit(stars_probe::commit_mode::replace, why)) {
            return 3;
        }
        struct sigaction now {};
        ::sigaction(SIGHUP, nullptr, &now);
        return now.sa_handler == SIG_DFL ? 0 : 4;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(file_bytes(target()), "new");
}

// The temporary file is named for the target and ends in its name, so that
// the module can be given it before the rename.
TEST_F(ReplacementFile, TheTemporaryFileEndsInTheTargetsName) {
    replacement_file file;
    std::string why;
    ASSERT_TRUE(file.create(target(), why)) << why;
    std::string name = fs::path(file.temporary_path()).filename().string();
    EXPECT_EQ(fs::path(file.temporary_path()).parent_path(), scratch.path());
    EXPECT_EQ(name.substr(0, 13), ".SAO.partial.");
    EXPECT_EQ(name.size(), 13u + 6 + 4);
    EXPECT_EQ(name.substr(19), ".SAO");
    EXPECT_TRUE(stars_probe::is_partial_file_name(name, "SAO"));
    EXPECT_EQ(stars_probe::partial_files_in(scratch.path().string()),
              std::vector<std::string>{name});
}

// A partial file that a running program still holds is left; one that
// nobody holds is removed.  Only the names of the target's own partial
// files are listed.
TEST_F(ReplacementFile, OnlyAbandonedPartialFilesAreRemoved) {
    replacement_file held;
    std::string why;
    ASSERT_TRUE(held.create(target(), why)) << why;
    std::string held_name = fs::path(held.temporary_path()).filename().string();
    const std::string abandoned = ".SAO.partial.k3Jq9Z.SAO";
    const std::string earlier = ".SAO.partial.a1B2c3";
    for (const char *other : {".SAO.partial.a1B2c.SAO", ".SAO.partial.a1B2c3.sao", "SAO",
                              ".SAO.partial.a1B2c3.SAO.x", ".sky.svg.partial.a1B2c3"}) {
        write_file(scratch.path() / other, "other");
    }
    write_file(scratch.path() / abandoned, "left");
    write_file(scratch.path() / earlier, "left");

    std::vector<std::string> listed = stars_probe::partial_files_in(scratch.path().string());
    std::vector<std::string> expected{abandoned, earlier, held_name};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    EXPECT_FALSE(stars_probe::remove_abandoned_partial_file(held.temporary_path(), why));
    EXPECT_EQ(why, "another stars-probe is writing it");
    EXPECT_TRUE(fs::exists(held.temporary_path()));
    EXPECT_TRUE(
        stars_probe::remove_abandoned_partial_file((scratch.path() / abandoned).string(), why))
        << why;
    EXPECT_TRUE(
        stars_probe::remove_abandoned_partial_file((scratch.path() / earlier).string(), why))
        << why;
    EXPECT_EQ(stars_probe::partial_files_in(scratch.path().string()),
              std::vector<std::string>{held_name});
    ASSERT_TRUE(held.commit(stars_probe::commit_mode::replace, why)) << why;
    EXPECT_EQ(stars_probe::partial_files_in(scratch.path().string()), std::vector<std::string>{});
}

// Every signal whose default action ends the program and that a program
// may catch (found by trying each one, not from a list), raised while the
// file is written: the program ends as the same program ends by that
// signal when it writes no file (by the signal itself, or where a
// sanitizer has taken a fault's signal, as the sanitizer ends it), and
// neither the temporary file nor a changed target is left.  A file-size
// limit's signal alone is ignored, so that the write fails instead.
TEST_F(ReplacementFile, NoSignalThatEndsTheProgramLeavesTheTemporaryFile) {
    write_file(target(), "old");
    const std::vector<int> ending = sao_test::signals_that_end_a_program();
    ASSERT_GE(ending.size(), 20u) << "the signals of POSIX and the real-time ones";
    for (int number : ending) {
        auto raised = [&](bool writing) {
            return in_child(SIG_DFL, [&] {
                sao_test::no_core_dumps();
                replacement_file file;
                std::string why;
                if (writing && (!file.create(target(), why) || !file.write("new", 3, why))) {
                    return 3;
                }
                ::raise(number);
                return 4;
            });
        };
        int as_it_would_have = raised(false);
        int status = raised(true);
        if (number == SIGXFSZ) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status;
        } else {
            EXPECT_EQ(status, as_it_would_have) << "signal " << number;
            EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 4)
                << "signal " << number << " did not end it";
        }
        EXPECT_EQ(file_bytes(target()), "old") << "signal " << number;
        EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"SAO"}) << "signal " << number;
    }
}

// A signal that the program was started with ignored stays ignored while
// the file is written and after it is renamed, whichever signal it is.
TEST_F(ReplacementFile, ASignalIgnoredAtTheStartStaysIgnored) {
    for (int number : {SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, SIGRTMIN}) {
        int status = in_child(SIG_DFL, [&] {
            ::signal(number, SIG_IGN);
            replacement_file file;
            std::string why;
            if (!file.create(target(), why) || !file.write("first", 5, why)) {
                return 3;
            }
            ::raise(number);
            struct sigaction now {};
            if (::sigaction(number, nullptr, &now) != 0 || now.sa_handler != SIG_IGN ||
                !file.commit(commit_mode::replace, why)) {
                return 4;
            }
            ::raise(number);
            return ::sigaction(number, nullptr, &now) == 0 && now.sa_handler == SIG_IGN ? 0 : 5;
        });
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << number << " ended it";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << number;
        EXPECT_EQ(file_bytes(target()), "first") << "signal " << number;
    }
}

// exit() before the commit, from anywhere in the program (a module that
// calls it, a failure that ends the run at once): the temporary file goes.
TEST_F(ReplacementFile, AnExitBeforeTheCommitLeavesNoTemporaryFile) {
    write_file(target(), "old");
    int status = in_child(SIG_DFL, [&]() -> int {
        replacement_file file; // exit() destroys no local object
        std::string why;
        if (!file.create(target(), why) || !file.write("new", 3, why)) {
            return 3;
        }
        std::exit(7);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(file_bytes(target()), "old");
    EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"SAO"});
}

// Without --force the rename itself refuses to replace: a target that
// appeared while the file was written is kept, and the temporary file
// goes; with it, the target is replaced.  Where no target appeared, both
// put the file in place.
TEST_F(ReplacementFile, TheCommitReplacesOnlyWhenTold) {
    struct case_ {
        commit_mode mode;
        bool target_appears;
        bool committed;
        const char *after;
    } cases[] = {
        {commit_mode::keep_existing, true, false, "theirs"},
        {commit_mode::replace, true, true, "ours"},
        {commit_mode::keep_existing, false, true, "ours"},
        {commit_mode::replace, false, true, "ours"},
    };
    for (const case_ &c : cases) {
        fs::remove(target());
        replacement_file file;
        std::string why;
        ASSERT_TRUE(file.create(target(), why)) << why;
        ASSERT_TRUE(file.write("ours", 4, why)) << why;
        if (c.target_appears) {
            write_file(target(), "theirs");
        }
        EXPECT_EQ(file.commit(c.mode, why), c.committed) << c.after;
        if (!c.committed) {
            EXPECT_EQ(why, "it appeared while this file was written (another install or sample?), "
                           "and is not replaced without --force");
        }
        EXPECT_EQ(file_bytes(target()), c.after);
        EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"SAO"});
    }
}

// The temporary file is locked from before its name appears, so that a
// cleanup never takes the file of a run that is about to lock it: every
// lock is looked at as it is taken, with the system's nameless files and,
// as on a file system without them, with a first name that no cleanup
// takes.  Either way the file is then there under its partial name alone.
TEST_F(ReplacementFile, TheTemporaryFileIsLockedBeforeItHasItsName) {
    for (bool nameless : {true, false}) {
        watch::directory = scratch.path().string();
        watch::refuse_unnamed_files = !nameless;
        watch::locks = 0;
        watch::named_when_locked = 0;
        std::vector<std::string> names;
        for (int k = 0; k < 20; ++k) {
            replacement_file file;
            std::string why;
            ASSERT_TRUE(file.create(target(), why)) << why;
            names = names_in(scratch.path());
        }
        watch::directory.clear();
        watch::refuse_unnamed_files = false;
        EXPECT_GE(watch::locks, 20) << "nameless " << nameless;
        EXPECT_EQ(watch::named_when_locked, 0) << "nameless " << nameless;
        ASSERT_EQ(names.size(), 1u) << "nameless " << nameless;
        EXPECT_TRUE(stars_probe::is_partial_file_name(names[0], "SAO")) << names[0];
        EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{});
    }
}

// A partial file of another user's (in a shared directory such as /tmp)
// is left, whatever it holds and though nobody writes it.
TEST_F(ReplacementFile, AnotherUsersPartialFileIsLeft) {
    const std::string theirs = (scratch.path() / ".SAO.partial.Th31r5.SAO").string();
    write_file(theirs, "theirs");
    const uid_t someone_else = ::geteuid() == 65534 ? 65533 : 65534;
    if (::chown(theirs.c_str(), someone_else, static_cast<gid_t>(-1)) != 0) {
        GTEST_SKIP() << "a file can be given to another user only as root";
    }
    std::string why;
    EXPECT_FALSE(stars_probe::remove_abandoned_partial_file(theirs, why));
    EXPECT_EQ(why, "it belongs to another user");
    EXPECT_EQ(file_bytes(theirs), "theirs");
}

} // namespace
