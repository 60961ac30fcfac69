// SPDX-License-Identifier: MIT
// The module's call for the commands that show its table, and why a table
// did not come.

#include "commands/shared/module_call.hpp"

#include <cstdio>
#include <string>

#include "catalogue/check.hpp"
#include "catalogue/file_check.hpp"
#include "command_line/exit_status.hpp"
#include "commands/shared/catalogue_place.hpp"
#include "platform/system.hpp"

namespace stars_probe {

namespace {

// Why the module gave no table for `directory`, in one line that ends in
// the command that tells more: the first thing that check finds wrong with
// the file.
std::string unreadable_catalogue(const std::string &directory) {
    std::string file = catalogue_in(directory);
    std::string reason;
    check_settings settings;
    settings.kept = 1;
    settings.partial_meant = true; // a partial catalogue does not stop the module
    check_report report;
    if (!path_exists(file)) {
        reason = no_catalogue_in(directory);
    } else if (!check_file(file, settings, report, reason)) {
        reason = "it cannot be read: " + reason;
    } else if (const finding *first = report.first_fault()) {
        reason = (first->record == 0 ? std::string()
                                     : "record " + std::to_string(first->record) + ": ") +
                 first->text;
    } else {
        reason = "its message is above";
    }
    return "the module cannot read " + file + ": " + reason + "; stars-probe check " + directory +
           " tells more";
}

} // namespace

called_module::called_module(const command_options &o) {
    require_directory(o.directory);
    std::string error;
    if (!module.load(o.module, error)) {
        fail(error);
    }
    table.emplace(module.entry_point(), o.directory);
    std::fflush(stdout); // the module's own message, if any, comes first
    if (!table->read()) {
        fail(unreadable_catalogue(o.directory));
    }
}

} // namespace stars_probe
