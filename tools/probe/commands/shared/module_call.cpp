// SPDX-License-Identifier: MIT
// The module's call for the commands that show its table, and why a table
// did not come.

#include "commands/shared/module_call.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "catalogue/check.hpp"
#include "catalogue/file_check.hpp"
#include "command_line/exit_status.hpp"
#include "commands/shared/catalogue_place.hpp"
#include "platform/module_location.hpp"
#include "platform/system.hpp"
#include "sao_layout.hpp"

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

// The most stars that a module can truthfully give for `file`: its whole
// records, as the file is now.
std::size_t records_held(const std::string &file) {
    std::uint64_t size = 0;
    if (!regular_file_size(file, size)) {
        return 0;
    }
    return static_cast<std::size_t>(std::min<std::uint64_t>(
        size / stars_sao::record_length, std::numeric_limits<std::size_t>::max()));
}

} // namespace

std::string module_load_failure(const std::string &path, const std::string &error) {
    if (path != default_module_path() || path_exists(path)) {
        return error;
    }
    return error + "; it is not there, where stars-probe looks for its module (" +
           default_module_description() + "): --module PATH names the module";
}

called_module::called_module(const command_options &o) {
    require_directory(o.directory);
    std::string error;
    if (!module.load(o.module, error)) {
        fail(module_load_failure(o.module, error));
    }
    const std::string file = catalogue_in(o.directory);
    table.emplace(module.entry_point(), o.directory, records_held(file));
    std::fflush(stdout); // the module's own message, if any, comes first
    if (!table->fault().empty()) {
        fail("the module " + o.module + " gave an answer for " + file +
             " that cannot be used: " + table->fault());
    }
    if (!table->read()) {
        fail(unreadable_catalogue(o.directory));
    }
}

} // namespace stars_probe
