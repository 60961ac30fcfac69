// SPDX-License-Identifier: MIT
// The module in the conditions a host's machine puts it in: a file that the
// kernel will not let be read, a file under another program's lease, a
// host whose standard output is wide-oriented, a name that leads to what
// is not a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#if !defined(_WIN32)
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "catalogue_writer.hpp"
#include "host_checks.hpp"
#include "module_host.hpp"
#include "scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using sao_test::host_header;
using sao_test::patterned_header;

class ModuleEnvironment : public ::testing::Test {
protected:
    sao_scratch::scratch_directory scratch;
};

// A regular file that cannot be read: sysfs reports the loopback device's
// speed as a 4096-byte file, and every read of it fails with EINVAL.
TEST_F(ModuleEnvironment, AFileWhoseReadsFailIsAReadError) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs sysfs, which Windows does not have";
#else
    const fs::path unreadable = "/sys/class/net/lo/speed";
    std::error_code error;
    if (!fs::is_regular_file(unreadable, error) || fs::file_size(unreadable, error) < 205) {
        GTEST_SKIP() << unreadable << " is not here as a regular file of 4096 bytes";
    }
    fs::create_symlink(unreadable, scratch.catalogue());
    host_header header = patterned_header();
    sao_host::call_outcome outcome = sao_test::call_module(&header.table, scratch.prefix().c_str());
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.output, "SAO read Error\n");
    EXPECT_TRUE(sao_test::untouched(header));
#endif
}

// Another process holds a write lease on the catalogue (as a file server's
// oplock does) and gives it up a moment after it is asked to.  The call
// waits for that, as a plain open does, and reads the file.
TEST_F(ModuleEnvironment, WaitsForALeaseOnTheCatalogueToBeGivenUp) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs fork and F_SETLEASE, which Windows does not have";
#else
    sao_writer::write_catalogue(scratch.catalogue(), sao_writer::synthetic_records(50, 2));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The lease's break arrives as SIGIO: waited for, not delivered.
        sigset_t lease_break;
        sigemptyset(&lease_break);
        sigaddset(&lease_break, SIGIO);
        sigprocmask(SIG_BLOCK, &lease_break, nullptr);
        int file = open(scratch.catalogue().c_str(), O_RDONLY);
        char taken = file >= 0 && fcntl(file, F_SETLEASE, F_WRLCK) == 0 ? 'L' : 'N';
        if (write(ready[1], &taken, 1) != 1 || taken != 'L') {
            _exit(3);
        }
        timespec patience{30, 0};
        if (sigtimedwait(&lease_break, nullptr, &patience) != SIGIO) {
            _exit(1); // nobody asked for the lease
        }
        timespec moment{0, 200 * 1000 * 1000};
        nanosleep(&moment, nullptr);
        _exit(fcntl(file, F_SETLEASE, F_UNLCK) == 0 ? 0 : 2);
    }
    close(ready[1]);
    char taken = 0;
    ssize_t got = read(ready[0], &taken, 1);
    close(ready[0]);
    if (got != 1 || taken != 'L') {
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        GTEST_SKIP() << "this file system gives no write leases on " << scratch.path();
    }

    host_header header = patterned_header();
    sao_host::call_outcome outcome = sao_test::call_module(&header.table, scratch.prefix().c_str());
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(outcome.result, 50);
    EXPECT_EQ(outcome.output, "");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the lease holder was not asked to give the lease up, or could not";
    if (outcome.result > 0) {
        std::free(header.table.stars);
    }
#endif
}

// A host that writes with wprintf has a wide-oriented standard output, on
// which glibc's puts writes nothing: the message must still reach it.
TEST_F(ModuleEnvironment, ReportsOnAWideOrientedStandardOutput) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs fork and glibc's stream orientation, which Windows does not have";
#else
    const std::string missing = scratch.prefix() + "missing/";
    std::string output = sao_test::run_in_child([&] {
        // The test program has written to stdout already, which fixed its
        // orientation as narrow; reopening it clears that, as at a start.
        if (std::freopen("/dev/null", "w", stdout) == nullptr || std::fwide(stdout, 1) <= 0) {
            return std::string("stdout did not become wide");
        }
        host_header header = patterned_header();
        return sao_test::call_module(&header.table, missing.c_str()).output;
    });
    EXPECT_EQ(output, "SAO open Error\n");
#endif
}

// SAO a symbolic link to something that is not a regular file, whose
// opening would be seen (opening /dev/ptmx makes a terminal pair; opening a
// serial port resets the line): the call looks at the name and never opens
// it.  A FIFO of the test's own stands for the device, so that no other
// program's opens are counted: the kernel reports every open of it.
TEST_F(ModuleEnvironment, NeverOpensWhatIsNotARegularFile) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs FIFOs and inotify, which Windows does not have";
#else
    const fs::path fifo = scratch.path() / "device";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, scratch.catalogue());
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);

    host_header header = patterned_header();
    sao_host::call_outcome outcome = sao_test::call_module(&header.table, scratch.prefix().c_str());
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.output, "SAO open Error\n");
    EXPECT_TRUE(sao_test::untouched(header));

    // The watch itself works: an open of the test's own is reported.
    alignas(inotify_event) char events[4096];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the call opened " << fifo;
    int own = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(own, 0);
    close(own);
    EXPECT_GT(read(watch, events, sizeof events), 0) << "the kernel reported no open at all";
    close(watch);
#endif
}

} // namespace
