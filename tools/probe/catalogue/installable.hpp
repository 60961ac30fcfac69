// SPDX-License-Identifier: MIT
// The catalogue as published made into the file the module reads: read
// from its source (decompressed, decoded), checked as `check` checks it,
// and each record repaired as the check finds it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "catalogue/check.hpp"
#include "catalogue/source.hpp"

namespace stars_probe {

struct installable_catalogue {
    std::string bytes;   // the records, repaired: 204 columns and a line feed each
    check_report report; // of the content, with what it came through
    source_forms forms;
};

// Told how far the reading has come, with the records found so far.
using install_progress = std::function<void(const source_progress &progress, std::size_t records)>;

// Reads `source` ("-" for standard input) into `catalogue`.  False, with
// why, when it cannot be read to its end (see read_source); otherwise the
// report says whether the records can be installed (installable()) and
// what was repaired.
bool prepare_catalogue(const std::string &source, const check_settings &settings,
                       installable_catalogue &catalogue, std::string &why,
                       const install_progress &progress = {});

// The directory that a target meant when its last part is the catalogue's
// own file name, SAO (in any case on Windows, where the names are one):
// DIR for DIR/SAO, "." for SAO alone.  None for any other target.
std::optional<std::string> directory_meant(const std::string &target);

} // namespace stars_probe
