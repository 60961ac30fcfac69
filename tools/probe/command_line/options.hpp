// SPDX-License-Identifier: MIT
// Every option of stars-probe, what it sets, and the reading of a
// command's arguments into its options.
#pragma once

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/command.hpp"
#include "command_line/exit_status.hpp"

namespace stars_probe {

// `text` read whole as a number of type T; anything else is a usage error
// that names `what` was expected.
template <typename T> T parsed(std::string_view text, const char *what) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        usage_error(std::string("not a valid ") + what + ": " + std::string(text));
    }
    return value;
}

// An option: its name, whether the argument after it is its value, and what
// it sets.
struct option {
    std::string_view name;
    bool takes_value;
    void (*apply)(command_options &o, const std::string &value);
};

// The one list of options; a command names those it takes.
inline constexpr option known_options[] = {
    {"--module", true, [](command_options &o, const std::string &value) { o.module = value; }},
    {"--format", true,
     [](command_options &o, const std::string &value) {
         if (value != "csv" && value != "json") {
             usage_error("--format takes csv or json, not " + value);
         }
         o.format = value;
     }},
    {"--sao", true,
     [](command_options &o, const std::string &value) {
         o.sao_numbers.push_back(parsed<long>(value, "catalogue number"));
     }},
    {"--max", true,
     [](command_options &o, const std::string &value) {
         o.max_listed = parsed<std::size_t>(value, "count");
     }},
    {"-o", true, [](command_options &o, const std::string &value) { o.output = value; }},
    {"--limit", true,
     [](command_options &o, const std::string &value) {
         double limit = parsed<double>(value, "magnitude");
         if (std::isnan(limit)) {
             usage_error("--limit takes a magnitude (inf for all, -inf for none), not " + value);
         }
         o.limit = limit;
     }},
    {"--count", true,
     [](command_options &o, const std::string &value) {
         o.count = parsed<std::size_t>(value, "count");
     }},
    {"--seed", true,
     [](command_options &o, const std::string &value) {
         o.seed = parsed<std::uint64_t>(value, "seed");
     }},
    {"--force", false, [](command_options &o, const std::string &) { o.force = true; }},
    {"--partial", false, [](command_options &o, const std::string &) { o.partial = true; }},
};

constexpr const option *find_option(std::string_view name) {
    for (const option &candidate : known_options) {
        if (candidate.name == name) {
            return &candidate;
        }
    }
    return nullptr;
}

// Whether `name` is one of known_options: by its name, not by
// find_option's pointer, which GCC cannot compare with null in a constant
// expression where UBSan checks pointers (the sanitizer builds).
constexpr bool is_known_option(std::string_view name) {
    return std::any_of(std::begin(known_options), std::end(known_options),
                       [&](const option &candidate) { return candidate.name == name; });
}

// Whether every option that `c` names is one of known_options: each
// command's file asserts it of its entry when it is compiled.
constexpr bool takes_known_options(const command &c) {
    return std::all_of(c.options.begin(), c.options.end(),
                       [](const char *name) { return name == nullptr || is_known_option(name); });
}

// --help and its short form.
constexpr bool is_help(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}

// The options of `c` from the arguments after its name, in their order: an
// option that `c` does not take, a missing value or a bad one ends the
// program; --help shows the command's help and ends it.  An argument "--"
// ends the options: every one after it is a place (SOURCE or DIR), even
// one that starts with a dash.
command_options parse_options(const command &c, const std::vector<std::string> &arguments);

} // namespace stars_probe
