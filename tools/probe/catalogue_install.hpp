// SPDX-License-Identifier: MIT
// The catalogue as published made into the file the module reads: the
// mends that a download or a text-mode copy needs, then every record
// checked as `check` checks it.
#pragma once

#include <string>

#include "catalogue_check.hpp"

namespace stars_probe {

struct installable_catalogue {
    std::string bytes;   // the catalogue's own layout: 205-byte records
    check_report report; // of the content after the mends, in its own layout
    bool ctrl_z_dropped = false;
    bool line_end_added = false;
    bool crlf_rewritten = false;
};

// Mends `content` (the source, decompressed) and checks it: a trailing
// Ctrl-Z is dropped, a missing last line end added, CR LF lines rewritten
// with line feeds.  False when the content is not a catalogue that the
// module reads, with what it looks like instead in `why`, or when the
// check finds anything but notes (the report in `catalogue.report`).
bool prepare_catalogue(std::string content, installable_catalogue &catalogue, std::string &why);

} // namespace stars_probe
