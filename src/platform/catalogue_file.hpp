// SPDX-License-Identifier: MIT
// The catalogue file, open for the length of one call: its type and length
// checked when it is opened, exact reads at an offset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace stars_sao {

// What an open gave: the file open and its length known; no regular file
// there to open; a file opened whose length the system would not tell; or
// no memory for the name (Windows, which converts it).
enum class open_result {
    opened,
    not_opened,
    length_unknown,
    out_of_memory,
};

class catalogue_file {
public:
    catalogue_file() noexcept = default;
    catalogue_file(const catalogue_file &) = delete;
    catalogue_file &operator=(const catalogue_file &) = delete;
    ~catalogue_file() { close(); }

    // Opens `path` for reading.  Anything but a regular file (a directory,
    // a device, a FIFO, a socket, a pipe) is not_opened, and is not opened
    // for it, so that no device is opened for its side effects (a new
    // terminal pair, a serial line reset, a pipe's server seeing a client)
    // and nothing blocks: on Linux the name is held without opening what
    // it names (O_PATH); on Windows the names of devices, pipes and
    // mailslots are refused from the name alone (file_names_windows.hpp).
    // A regular file under a lease that another program holds is waited
    // for, as any open of it waits, until the lease is given up.
    // length_unknown when the open file's size cannot be had, or is
    // negative; the file is then closed again.
    open_result open(const char *path) noexcept;

    // The file's length in bytes when it was opened (64-bit on every build).
    std::int64_t length() const noexcept { return length_; }

    // Reads exactly `size` bytes from `offset`.  False when a read fails or
    // the file ends first (it was cut short since it was opened): the
    // buffer's contents are then not to be used.
    bool read_exactly(char *buffer, std::size_t size, std::int64_t offset) noexcept;

    void close() noexcept;

private:
    // The open file: a descriptor, or a Windows handle; -1 when closed.
    std::intptr_t handle_ = -1;
    std::int64_t length_ = 0;
};

} // namespace stars_sao
