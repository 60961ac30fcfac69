// SPDX-License-Identifier: MIT
// The module loaded and called on DIR, as summary, dump and chart need it:
// any failure ends the program with its one-line reason.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "catalogue/module_table.hpp"
#include "command_line/command.hpp"

namespace stars_probe {

// Why the module at `path` did not load (`error`, as stars_module::load
// gave it), and where it is the default module and missing, where
// stars-probe looked and how to name another.
std::string module_load_failure(const std::string &path, const std::string &error);

struct called_module {
    stars_module module;
    std::optional<star_table> table;

    // Loads o.module and calls it on o.directory; a directory that is not
    // one, a module that cannot be loaded, an answer that cannot be used
    // (star_table's checks, against the records that DIR/SAO holds), or a
    // table that does not come ends the program, the last with the first
    // thing that check finds wrong with the file and the command that
    // tells more.
    explicit called_module(const command_options &o);

    std::span<const orvane_star> stars() const { return {table->begin(), table->end()}; }
};

} // namespace stars_probe
