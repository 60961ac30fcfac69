// SPDX-License-Identifier: MIT
// The shape of a stars-probe command: what the command line gives it, and
// the entry that each command's own file fills in beside its code (its
// name, its help, the options it takes, the function that runs it).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/module_location.hpp"

namespace stars_probe {

// What the command line gave; each command reads the fields of its options.
struct command_options {
    std::string source; // install's SOURCE: a file, or "-" for standard input
    std::string directory;
    std::string module = default_module_path();
    std::string format = "csv";
    std::vector<long> sao_numbers;
    std::size_t max_listed = 20;
    std::string output;
    std::optional<double> limit; // chart's --limit; none: the chart's own
    std::size_t count = 258'997;
    std::uint64_t seed = 1;
    bool force = false;
    bool partial = false; // a catalogue that ends early is meant
};

// The most options any one command takes, besides --help and -h.
inline constexpr std::size_t most_options = 4;

// A command: its name, its purpose (its line in the program's help), its
// own help (the usage line after "stars-probe NAME", then the rest, whose
// option lines are "  --name VALUE    what it does"), the options it takes
// besides --help and -h (the unused places null), the function that runs
// it and returns the exit status, and whether it takes a SOURCE before
// its DIR.  A command that takes --module gets that option's line in its
// help from the help's renderer, in the same words for every command.
struct command {
    std::string_view name;
    std::string_view purpose;
    std::string_view synopsis;
    std::string_view details;
    std::array<const char *, most_options> options;
    int (*run)(const command_options &o);
    bool takes_source = false;

    constexpr bool takes(std::string_view option_name) const {
        return std::any_of(options.begin(), options.end(), [&](const char *taken) {
            return taken != nullptr && taken == option_name;
        });
    }
};

} // namespace stars_probe
