// SPDX-License-Identifier: MIT
#include "host_checks.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace sao_test {

// memset reaches the padding between members as well, which the byte-by-byte checks below rely on.
// Until a call fills the header, its stars pointer is only pattern bytes and must not be followed
// or freed.
host_header patterned_header() {
    host_header header;
    std::memset(&header, host_pattern, sizeof header);
    return header;
}

namespace {

// The header's bytes that a successful call writes.
bool written_by_module(std::size_t offset) {
    // The range is half-open: a field of 4 bytes at offset 8 takes in 8 to 11, and 12 is outside.
    auto within = [offset](std::size_t start, std::size_t size) {
        return offset >= start && offset < start + size;
    };
    // Padding belongs to none of these ranges, so a write there is reported like one beyond the
    // table.
    return within(offsetof(orvane_stars_table, stars), sizeof(void *)) ||
           within(offsetof(orvane_stars_table, count), 4) ||
           within(offsetof(orvane_stars_table, name), 4) ||
           within(offsetof(orvane_stars_table, epoch), 8);
}

const unsigned char *bytes_of(const host_header &header) {
    return reinterpret_cast<const unsigned char *>(&header);
}

} // namespace

// The value of stars is not checked here; its bytes are merely exempt from the pattern scan.
void expect_filled_header(const host_header &header, std::int32_t count) {
    EXPECT_EQ(header.table.count, count);
    // Four bytes, so the terminating NUL is compared too.
    EXPECT_EQ(std::memcmp(header.table.name, "SAO", 4), 0);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(header.table.epoch),
              std::bit_cast<std::uint64_t>(2451545.0));
    // The scan runs over the whole host_header, so it also catches writes past the end of the
    // table.
    for (std::size_t offset = 0; offset < sizeof header; ++offset) {
        if (!written_by_module(offset)) {
            EXPECT_EQ(bytes_of(header)[offset], host_pattern)
                << "header byte " << offset << " was written";
        }
    }
}

bool untouched(const host_header &header) {
    host_header pattern = patterned_header();
    return std::memcmp(&header, &pattern, sizeof header) == 0;
}

// Comparing bits tells -0.0 from 0.0 and lets a NaN match an identical NaN, which == would not.
// EXPECT carries on, so one call reports every field that differs.
void expect_same_fields(const orvane_star &star, const orvane_star &expected,
                        const std::string &where) {
    auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
    EXPECT_EQ(bits(star.ra), bits(expected.ra)) << where;
    EXPECT_EQ(bits(star.dec), bits(expected.dec)) << where;
    EXPECT_EQ(bits(star.magnitude), bits(expected.magnitude)) << where;
    EXPECT_EQ(star.catalogue_number, expected.catalogue_number) << where;
    EXPECT_EQ(star.spectral_class, expected.spectral_class) << where;
    EXPECT_EQ(star.spectral_subclass, expected.spectral_subclass) << where;
}

// The length comes from expected alone: stars must hold at least that many, so check the count
// first. With an empty expected, stars is never read. ASSERT leaves this function at the first
// difference, but the calling test goes on.
void expect_stars_equal(const orvane_star *stars, const std::vector<orvane_star> &expected) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const orvane_star &s = stars[i];
        const orvane_star &e = expected[i];
        ASSERT_EQ(std::bit_cast<std::uint64_t>(s.ra), std::bit_cast<std::uint64_t>(e.ra)) << i;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(s.dec), std::bit_cast<std::uint64_t>(e.dec)) << i;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(s.magnitude),
                  std::bit_cast<std::uint64_t>(e.magnitude))
            << i;
        ASSERT_EQ(s.catalogue_number, e.catalogue_number) << i;
        ASSERT_EQ(s.spectral_class, e.spectral_class) << i;
        ASSERT_EQ(s.spectral_subclass, e.spectral_subclass) << i;
    }
}

#if defined(_WIN32)

// The handles a Windows process has open: files among them.
std::size_t open_descriptors() {
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    return handles;
}

#else

// The count includes the descriptor that the iterator itself holds on the directory, so compare it
// only with another result of this function.
std::size_t open_descriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto &entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

std::string run_in_child(const std::function<std::string()> &call) {
    int report[2];
    if (pipe(report) != 0) {
        return "no pipe";
    }
    // Text still buffered here would be copied into the child and could be printed twice.
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        std::string description = call();
        ssize_t written = write(report[1], description.data(), description.size());
        // _exit skips the exit handlers and stdio buffers inherited from the parent. A short write
        // gives status 1, which the parent notes.
        _exit(written == static_cast<ssize_t>(description.size()) ? 0 : 1);
    }
    // While the parent held its own write end, read would never see the end of the pipe.
    close(report[1]);
    std::string description;
    char buffer[512];
    // Reading comes before waitpid: a child with more to write than the pipe holds would otherwise
    // block, and both would wait forever.
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) {
        description.append(buffer, static_cast<std::size_t>(n));
    }
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        description += " (child ended abnormally)";
    }
    return description;
}

#endif

} // namespace sao_test
