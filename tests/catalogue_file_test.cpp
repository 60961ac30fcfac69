// SPDX-License-Identifier: MIT
// The reader's file access on its own: 64-bit lengths and offsets on both
// builds, and what it refuses to open.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "platform/catalogue_file.hpp"
#include "scratch_directory.hpp"

namespace {

// A sparse file longer than 4 GiB with bytes written beyond 4 GiB: a length
// or an offset cut to 32 bits would see or read something else.
TEST(CatalogueFile, MeasuresAndReadsBeyondFourGibibytes) {
    sao_scratch::scratch_directory scratch;
    constexpr std::int64_t far = (std::int64_t{1} << 32) + 4096;
    const std::string marker = "beyond 4 GiB";
    {
        std::ofstream out(scratch.catalogue(), std::ios::binary);
        out.seekp(far);
        out << marker;
        ASSERT_TRUE(out.flush());
    }
    stars_sao::catalogue_file file;
    ASSERT_EQ(file.open(scratch.catalogue().c_str()), stars_sao::open_result::opened);
    EXPECT_EQ(file.length(), far + static_cast<std::int64_t>(marker.size()));
    std::string read(marker.size(), '?');
    ASSERT_TRUE(file.read_exactly(read.data(), read.size(), far));
    EXPECT_EQ(read, marker);
    EXPECT_FALSE(file.read_exactly(read.data(), read.size() + 1, far))
        << "a read past the end is a failed read";
    ASSERT_TRUE(file.read_exactly(read.data(), 4, 1000));
    EXPECT_EQ(read.substr(0, 4), std::string(4, '\0'));
}

// Only a regular file is opened, whatever the name leads to.
TEST(CatalogueFile, OpensRegularFilesOnly) {
    sao_scratch::scratch_directory scratch;
    const std::filesystem::path directory = scratch.path() / "directory";
    const std::filesystem::path fifo = scratch.path() / "fifo";
    const std::filesystem::path regular = scratch.path() / "regular";
    std::filesystem::create_directory(directory);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(regular) << "x";
    std::filesystem::create_symlink(regular, scratch.path() / "link_to_regular");
    std::filesystem::create_symlink("/dev/zero", scratch.path() / "link_to_device");
    using stars_sao::open_result;
    struct case_ {
        std::filesystem::path path;
        open_result expected;
    } cases[] = {
        {directory, open_result::not_opened},
        {fifo, open_result::not_opened},
        {"/dev/zero", open_result::not_opened},
        {scratch.path() / "link_to_device", open_result::not_opened},
        {scratch.path() / "missing", open_result::not_opened},
        {regular, open_result::opened},
        {scratch.path() / "link_to_regular", open_result::opened},
    };
    for (const case_ &c : cases) {
        stars_sao::catalogue_file file;
        EXPECT_EQ(file.open(c.path.c_str()), c.expected) << c.path;
        if (c.expected == open_result::opened) {
            EXPECT_EQ(file.length(), 1) << c.path;
        }
    }
}

} // namespace
