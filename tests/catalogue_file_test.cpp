// SPDX-License-Identifier: MIT
// The reader's file access on its own: 64-bit lengths and offsets on both
// builds, and what it refuses to open.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "catalogue_file.hpp"
#include "scratch_directory.hpp"

namespace {

// A sparse file longer than 4 GiB with bytes written beyond 4 GiB: a length
// or an offset cut to 32 bits would see or read something else.
TEST(CatalogueFile, MeasuresAndReadsBeyondFourGibibytes) {
    sao_test::scratch_directory scratch;
    constexpr std::int64_t far = (std::int64_t{1} << 32) + 4096;
    const std::string marker = "beyond 4 GiB";
    {
        std::ofstream out(scratch.catalogue(), std::ios::binary);
        out.seekp(far);
        out << marker;
        ASSERT_TRUE(out.flush());
    }
    stars_sao::catalogue_file file;
    ASSERT_TRUE(file.open(scratch.catalogue().c_str()));
    EXPECT_EQ(file.length(), far + static_cast<std::int64_t>(marker.size()));
    std::string read(marker.size(), '?');
    ASSERT_TRUE(file.read_exactly(read.data(), read.size(), far));
    EXPECT_EQ(read, marker);
    EXPECT_FALSE(file.read_exactly(read.data(), read.size() + 1, far))
        << "a read past the end is a failed read";
    ASSERT_TRUE(file.read_exactly(read.data(), 4, 1000));
    EXPECT_EQ(read.substr(0, 4), std::string(4, '\0'));
}

TEST(CatalogueFile, OpensRegularFilesOnly) {
    sao_test::scratch_directory scratch;
    std::filesystem::create_directory(scratch.path() / "directory");
    ASSERT_EQ(mkfifo((scratch.path() / "fifo").c_str(), 0600), 0);
    std::ofstream(scratch.path() / "regular") << "x";
    stars_sao::catalogue_file file;
    EXPECT_FALSE(file.open((scratch.path() / "directory").c_str()));
    EXPECT_FALSE(file.open((scratch.path() / "fifo").c_str()));
    EXPECT_FALSE(file.open("/dev/zero"));
    EXPECT_FALSE(file.open((scratch.path() / "missing").c_str()));
    EXPECT_TRUE(file.open((scratch.path() / "regular").c_str()));
    EXPECT_EQ(file.length(), 1);
}

} // namespace
