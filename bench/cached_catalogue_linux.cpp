// SPDX-License-Identifier: MIT
// The benchmark's catalogues on Linux: written, flushed with fsync, dropped
// from the page cache with POSIX_FADV_DONTNEED (mincore tells how much
// stayed) and read back once, as a catalogue read from the disk is
// cached.
#include "cached_catalogue.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue_writer.hpp"
#include "reading_floor.hpp"

namespace sao_bench {
namespace {

constexpr std::size_t records = sao_writer::real_catalogue_records;
constexpr std::uint64_t seed = 1;

[[noreturn]] void fail(const std::string &what, const std::filesystem::path &file) {
    throw std::runtime_error(what + " " + file.string() + ": " + std::strerror(errno));
}

// The share of the file's pages in the page cache, from 0 to 1.
double cached_share(int descriptor, std::size_t length) {
    if (length == 0) {
        return 0.0;
    }
    void *mapped = mmap(nullptr, length, PROT_READ, MAP_SHARED, descriptor, 0);
    if (mapped == MAP_FAILED) {
        return 0.0;
    }
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((length + page - 1) / page);
    std::size_t cached = 0;
    if (mincore(mapped, length, resident.data()) == 0) {
        for (unsigned char flags : resident) {
            cached += flags & 1u;
        }
    }
    munmap(mapped, length);
    return static_cast<double>(cached) / static_cast<double>(resident.size());
}

} // namespace

void write_cached_catalogue(const std::filesystem::path &file, catalogue_form form) {
    switch (form) {
    case catalogue_form::mixed:
        sao_writer::write_synthetic_catalogue(file, records, seed, sao_writer::padding::mixed);
        break;
    case catalogue_form::zero_padded:
        sao_writer::write_synthetic_catalogue(file, records, seed, sao_writer::padding::zeros);
        break;
    case catalogue_form::blank_padded:
        sao_writer::write_synthetic_catalogue(file, records, seed, sao_writer::padding::blanks);
        break;
    case catalogue_form::odd_forms:
        sao_writer::write_odd_form_catalogue(file, records, seed);
        break;
    }

    int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        fail("cannot open", file);
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0 || fsync(descriptor) != 0) {
        int error = errno;
        close(descriptor);
        errno = error;
        fail("cannot flush", file);
    }
    const auto length = static_cast<std::size_t>(status.st_size);
    // Clean pages now, which the advice drops.
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
    const double kept = cached_share(descriptor, length);
    if (kept > 0.01) {
        std::fprintf(stderr,
                     "warning: %.0f %% of %s stayed in the page cache after POSIX_FADV_DONTNEED: "
                     "it is timed as cached from its writing\n",
                     kept * 100.0, file.c_str());
    }
    close(descriptor);
    // Read back once, front to back, as the floor reads a file.
    floor_file back;
    if (!back.open(file.c_str())) {
        fail("cannot open", file);
    }
    std::vector<char> block(std::size_t{1} << 20);
    for (std::size_t done = 0; done < length;) {
        const std::size_t size = length - done < block.size() ? length - done : block.size();
        if (!back.read(block.data(), size)) {
            throw std::runtime_error(file.string() +
                                     " could not be read back to its length: a read failed "
                                     "or the file ended early");
        }
        done += size;
    }
}

} // namespace sao_bench
