// SPDX-License-Identifier: MIT
// The catalogue as published made into the file the module reads: the
// mends that a download or a text-mode copy needs, then every record
// checked as `check` checks it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "catalogue/check.hpp"
#include "catalogue/foreign_file.hpp"

namespace stars_probe {

struct installable_catalogue {
    std::string bytes;   // the catalogue's own layout: 205-byte records
    check_report report; // of the content after the mends, in its own layout
    bool byte_order_mark_dropped = false;
    bool ctrl_z_dropped = false;
    std::size_t blank_lines_dropped = 0;
    bool line_end_added = false;
    bool crlf_rewritten = false;
};

// Mends `content` (the source, decompressed) and checks it: a UTF-8
// byte-order mark at the start and a trailing Ctrl-Z are dropped, and so
// are blank lines after the last record; a missing last line end is added,
// CR LF lines rewritten with line feeds.  False when the content is not a
// catalogue that the module reads, with what it looks like instead in `why`
// (its next step naming the file and directory of `names`), or when the
// check finds anything but notes (the report in `catalogue.report`).
bool prepare_catalogue(std::string content, const next_step_names &names,
                       installable_catalogue &catalogue, std::string &why);

// The directory that a target meant when its last part is the catalogue's
// own file name, SAO (in any case on Windows, where the names are one):
// DIR for DIR/SAO, "." for SAO alone.  None for any other target.
std::optional<std::string> directory_meant(const std::string &target);

} // namespace stars_probe
