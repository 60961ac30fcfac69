// SPDX-License-Identifier: MIT
// A command's arguments read into its options and its places (SOURCE and
// DIR, or DIR).

#include "command_line/options.hpp"

#include "command_line/help.hpp"

namespace stars_probe {

// Reads from left to right and stops at the first problem, so of several mistakes the earliest is
// reported; places too few in number can be known only after the loop.
command_options parse_options(const command &c, const std::vector<std::string> &arguments) {
    const std::string name(c.name);
    command_options o;
    std::vector<std::string> places; // SOURCE and DIR, or DIR
    const std::size_t wanted = c.takes_source ? 2 : 1;
    bool options_ended = false; // by --: every argument after it is a place
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string &argument = arguments[k];
        // Only the first "--" is dropped: a second one finds options_ended set and is kept as a
        // place.
        if (!options_ended && argument == "--") {
            options_ended = true;
            continue;
        }
        if (!options_ended && is_help(argument)) {
            show_command_help_and_end(c);
        }
        // A lone "-" and an empty argument count as places here, not as options.
        if (options_ended || argument.empty() || argument[0] != '-' || argument == "-") {
            if (places.size() == wanted) {
                usage_error(c.takes_source ? "one source and one directory only: " + argument
                                           : "one directory only: " + argument);
            }
            places.push_back(argument);
            continue;
        }
        // An option that exists but that this command does not take is refused just like one that
        // does not exist.
        const option *taken = c.takes(argument) ? find_option(argument) : nullptr;
        if (taken == nullptr) {
            usage_error("unknown option " + argument + " for " + name + " (stars-probe " + name +
                        " --help)");
        }
        if (!taken->takes_value) {
            taken->apply(o, std::string());
        } else if (k + 1 < arguments.size()) {
            // The next argument is the value whatever it looks like, so "--limit -1" works, and a
            // "--" or "--help" in that position is not acted on. Advancing k keeps it from being
            // read again.
            taken->apply(o, arguments[++k]);
        } else {
            usage_error(argument + " needs a value");
        }
    }
    if (places.size() < wanted) {
        usage_error(name +
                    (c.takes_source ? " needs a source and a directory" : " needs a directory") +
                    " (stars-probe " + name + " --help)");
    }
    if (c.takes_source) {
        o.source = places[0];
    }
    // The directory is the last place either way: places[1] after a source, places[0] without one.
    o.directory = places.back();
    return o;
}

} // namespace stars_probe
