// SPDX-License-Identifier: MIT
// The full-size SYNTHETIC catalogues that every benchmark program times,
// written and then cached as a catalogue that a host reads is cached: read
// from the disk.  A file still in the page cache from its writing (in the
// writer's small writes) reads several times as slowly on recent kernels
// as one that was read in from the disk, and the module's call on it takes
// about twice as long: that would time the writing's cache rather than the
// reading.  Linux only: the Windows programs run
// under Wine on catalogues that the Linux side prepared.
#pragma once

#include <filesystem>

namespace sao_bench {

// The stars of every catalogue are the same; what differs is their form.
enum class catalogue_form {
    mixed,        // the realistic mix of zero- and blank-padded fields
    zero_padded,  // every field zero-padded
    blank_padded, // every field blank-padded
    odd_forms,    // every field in a form the fast paths leave to the general converter
};

// Writes the catalogue of 258,997 records in `form` to `file`, flushes it
// to the disk (fsync), drops it from the page cache (POSIX_FADV_DONTNEED)
// and reads it back once, so that it is cached from a read.  Says on
// standard error when the system kept the written pages all the same (a
// file system that ignores the advice: the timings are then of a file
// cached from its writing).  Throws std::runtime_error when the file
// cannot be written, flushed or read.
void write_cached_catalogue(const std::filesystem::path &file, catalogue_form form);

} // namespace sao_bench
