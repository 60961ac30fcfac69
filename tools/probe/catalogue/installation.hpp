// SPDX-License-Identifier: MIT
// A catalogue put in place as DIR/SAO: written beside it, read there by the
// module as a host reads DIR/SAO, and renamed over it only when the
// module's table is the records written, star for star; and the leftovers
// of installs that did not finish.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/module_table.hpp"
#include "platform/system.hpp"

namespace stars_probe {

// What the module's header said of the file it read.
struct module_header {
    std::int32_t count = 0;
    std::string name; // its control characters escaped (printable_text)
    double epoch = 0;
};

// Told how far the writing has come: `total` bytes to write, `done` of them
// written; then the flush to the disk, which can take long on slow media;
// then the end of both.
class write_progress {
public:
    virtual void writing(std::size_t done, std::size_t total) = 0;
    virtual void flushing() = 0;
    virtual void finish() = 0;

protected:
    ~write_progress() = default;
};

// Writes `bytes` to a temporary file beside `file`, has `module` (loaded
// from `module_path`, as messages name it) read that file there as a host
// reads DIR/SAO, and renames it to `file` as `mode` says (over a file
// there, or only where none is) only when the module's answer is sound and
// its table is the records written, star for star.  The module is called
// in a process of its own (run_separately): a module that ends its process
// (exit, _exit, abort, a crash) fails the install like one that refuses
// the file.  Where standard output is already gone (a closed pipe),
// nothing is renamed either.  "" when it is done, with the module's
// header in `header`; else what failed, and then `file` is as it was and
// no temporary file is left.
std::string write_read_and_rename(const std::string &file, const std::string &bytes,
                                  const std::string &module_path, const stars_module &module,
                                  write_progress &progress, commit_mode mode,
                                  module_header &header);

// The directories from `directory` up that do not exist yet, the deepest
// first: what make_directories creates and a failed install removes again.
std::vector<std::string> missing_directories(const std::string &directory);

// The partial files that an earlier install or sample into a directory
// left when it was killed: those removed, and those left with why (one
// that a running stars-probe still writes is left).
struct partial_file_cleanup {
    std::vector<std::string> removed; // names in the directory
    struct left_file {
        std::string path;
        std::string why;
    };
    std::vector<left_file> left;
};
partial_file_cleanup remove_partial_files(const std::string &directory);

} // namespace stars_probe
