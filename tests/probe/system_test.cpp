// SPDX-License-Identifier: MIT
// stars-probe's POSIX system layer on its own: the file that replaces a
// catalogue whole, under the signals that end a program, and the partial
// files that a killed run leaves.  Each case that ends in a signal runs in
// a child process of its own.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/system.hpp"
#include "scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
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

} // namespace
