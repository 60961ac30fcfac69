// The catalogue file, open for the length of one call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace stars_sao {

class catalogue_file {
public:
    catalogue_file() noexcept = default;
    catalogue_file(const catalogue_file &) = delete;
    catalogue_file &operator=(const catalogue_file &) = delete;
    ~catalogue_file() { close(); }

    // Opens `path` for reading.  Fails, without blocking, for anything but a
    // regular file: a directory, a device, a FIFO without a writer.
    bool open(const char *path) noexcept;

    // The file's length in bytes when it was opened (64-bit on every build).
    std::int64_t length() const noexcept { return length_; }

    // Reads up to `size` bytes from `offset`.  Returns the number read; fewer
    // than `size` only where the file now ends early or a read fails.
    std::size_t read_at(char *buffer, std::size_t size, std::int64_t offset) noexcept;

    void close() noexcept;

private:
    // The open file: a descriptor, or a Windows handle; -1 when closed.
    std::intptr_t handle_ = -1;
    std::int64_t length_ = 0;
};

} // namespace stars_sao
