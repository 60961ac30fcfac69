// SPDX-License-Identifier: MIT
// The module in the conditions a host's machine puts it in: a file that the
// kernel will not let be read, a file under another program's lease, a
// host whose standard output is wide-oriented, a name that leads to what
// is not a file (a FIFO, a named pipe that a server waits on), or that
// another program swaps for one while it is read.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#include <thread>
#if !defined(_WIN32)
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <windows.h>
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

#if !defined(_WIN32)
// Whether `watch`, an inotify watch for IN_OPEN, has reported an open since
// it was last asked.
bool reported_an_open(int watch) {
    alignas(inotify_event) char events[4096];
    return read(watch, events, sizeof events) > 0;
}

// The watch on `fifo` works: an open of the test's own is reported.
void expect_an_own_open_reported(int watch, const fs::path &fifo) {
    int own = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(own, 0);
    close(own);
    EXPECT_TRUE(reported_an_open(watch)) << "the kernel reported no open at all";
}
#endif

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

    EXPECT_FALSE(reported_an_open(watch)) << "the call opened " << fifo;
    expect_an_own_open_reported(watch, fifo);
    close(watch);
#endif
}

// Another program swaps the name SAO, as fast as it can, between a link to
// a catalogue and a link to a FIFO, while the call is made again and
// again: each call reads the catalogue or refuses the FIFO, and not one
// opens the FIFO, whatever the name led to between the look at it and the
// open.  The FIFO stands for a device whose opening would be seen.
TEST_F(ModuleEnvironment, NeverOpensAFifoSwappedInForTheCatalogue) {
#if defined(_WIN32)
    GTEST_SKIP() << "needs FIFOs and inotify, which Windows does not have";
#else
    const fs::path catalogue = scratch.path() / "catalogue";
    const fs::path fifo = scratch.path() / "device";
    sao_writer::write_catalogue(catalogue, sao_writer::synthetic_records(3, 5));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(catalogue, scratch.catalogue());
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);

    const std::string prefix = scratch.prefix();
    const fs::path next = scratch.path() / "next";
    const std::string outcome = sao_test::run_in_child([&] {
        if (std::freopen("/dev/null", "w", stdout) == nullptr) {
            return std::string("stdout could not be pointed at /dev/null");
        }
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            std::error_code error;
            while (!stop.load()) {
                for (const fs::path &target : {fifo, catalogue}) {
                    fs::create_symlink(target, next, error);
                    fs::rename(next, scratch.catalogue(), error);
                }
            }
        });
        orvane_stars_table_read_fn read_table = sao_test::stars_table_read();
        int read = 0;
        int refused = 0;
        int other = 0;
        for (int call = 0; call < 100000 && (read < 2000 || refused < 2000); ++call) {
            orvane_stars_table table{};
            std::int32_t count = read_table(&table, prefix.c_str());
            if (table.stars != nullptr) {
                std::free(table.stars);
            }
            (count == 3 ? read : table.stars == nullptr ? refused : other) += 1;
        }
        stop = true;
        swapper.join();
        return std::string(read > 0 ? "read" : "never read") + ", " +
               (refused > 0 ? "refused" : "never refused") + ", " + std::to_string(other) +
               " other outcomes";
    });
    EXPECT_EQ(outcome, "read, refused, 0 other outcomes");

    EXPECT_FALSE(reported_an_open(watch)) << "a call opened " << fifo;
    expect_an_own_open_reported(watch, fifo);
    close(watch);
#endif
}

// A named pipe's server waits for a client, and the call is given the
// pipe's name in every form that the Win32 layer takes it in: each is
// refused from the name, and the server sees no client (a client that
// connects could be made to wait, or be told what the server likes, and
// the server learns that the host looked).  The test's own open of the
// pipe afterwards shows that a client is seen.
TEST_F(ModuleEnvironment, NeverConnectsToANamedPipe) {
#if !defined(_WIN32)
    GTEST_SKIP() << "needs Windows' named pipes";
#else
    const std::string name = "stars-sao-" + std::to_string(GetCurrentProcessId()) + "-";
    const std::string pipe = "\\\\.\\pipe\\" + name + "SAO";
    HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                     PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    OVERLAPPED waiting{};
    waiting.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The server waits for its next client, its last one sent away.
    const auto wait_for_a_client = [&] {
        DisconnectNamedPipe(server);
        ResetEvent(waiting.hEvent);
        return !ConnectNamedPipe(server, &waiting) && GetLastError() == ERROR_IO_PENDING;
    };
    ASSERT_TRUE(wait_for_a_client());

    const std::string directories[] = {
        "\\\\.\\pipe\\" + name,
        "//./pipe/" + name,
        "\\\\?\\pipe\\" + name,
        "\\??\\pipe\\" + name,
        "\\\\?\\GLOBALROOT\\Device\\NamedPipe\\" + name,
        "\\\\.\\GLOBALROOT\\Device\\NamedPipe\\" + name,
        "\\\\localhost\\pipe\\" + name,
        "\\\\?\\UNC\\localhost\\pipe\\" + name,
    };
    for (const std::string &directory : directories) {
        host_header header = patterned_header();
        sao_host::call_outcome outcome = sao_test::call_module(&header.table, directory.c_str());
        EXPECT_EQ(outcome.result, 0) << directory;
        EXPECT_EQ(outcome.output, "SAO open Error\n") << directory;
        EXPECT_TRUE(sao_test::untouched(header)) << directory;
        if (WaitForSingleObject(waiting.hEvent, 0) != WAIT_TIMEOUT) {
            ADD_FAILURE() << "the pipe's server saw a client when the call was given " << directory;
            ASSERT_TRUE(wait_for_a_client());
        }
    }

    HANDLE client = CreateFileA(pipe.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(client, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WaitForSingleObject(waiting.hEvent, 10000), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the server saw no client at all";
    if (client != INVALID_HANDLE_VALUE) {
        CloseHandle(client);
    }
    CloseHandle(waiting.hEvent);
    CloseHandle(server);
#endif
}

} // namespace
