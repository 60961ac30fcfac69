// SPDX-License-Identifier: MIT
// A stars module as a host holds it: loaded by its path, its entry point
// looked up by name, called on a header of the host's own.  The tests, the
// cross-build table dump, the benchmark and stars-probe all load and call
// the module through this, on Linux (dlopen) and Windows (LoadLibrary).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "orvane_stars_table.h"

namespace sao_host {

class stars_module {
public:
    stars_module() noexcept = default;
    stars_module(const stars_module &) = delete;
    stars_module &operator=(const stars_module &) = delete;
    stars_module(stars_module &&other) noexcept;
    stars_module &operator=(stars_module &&other) noexcept;
    ~stars_module(); // unloads the module: free its tables before

    // Loads the module at `path` and finds orvane_stars_table_read in it.
    // On failure returns false, says why in `error` and holds nothing.  A
    // path without a directory is taken as one in the current directory,
    // not looked up in the system's library path.
    bool load(const std::string &path, std::string &error);

    bool loaded() const noexcept { return read_ != nullptr; }
    orvane_stars_table_read_fn entry_point() const noexcept { return read_; }

    // The version that the loaded module states of itself ("0.1.1.99"),
    // read from the module in memory: on Linux its ELF note (owner
    // "stars_SAO", type 1, text "stars_SAO VERSION"), on Windows its version
    // record's file version.  Empty where it states none.
    std::string version() const;

private:
    void unload() noexcept;

    void *handle_ = nullptr;
    orvane_stars_table_read_fn read_ = nullptr;
};

// What one call gave back besides the header: its result, and every byte it
// wrote to standard output.
struct call_outcome {
    std::int32_t result;
    std::string output;
};

// Runs `call` (a call of the module, or anything else) with the process's
// standard output going to a temporary file, and returns what `call`
// returned with what was written meanwhile.  Standard output is flushed
// before and after, and restored.  Not for two threads at once.
call_outcome call_capturing_output(const std::function<std::int32_t()> &call);

// The same, for a call whose result is of no interest.
std::string capture_output(const std::function<void()> &call);

} // namespace sao_host
