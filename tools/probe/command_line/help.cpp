// SPDX-License-Identifier: MIT
// The help texts as a terminal shows them.

#include "command_line/help.hpp"

#include "command_line/exit_status.hpp"

namespace stars_probe {

namespace {

// The width of the option names' column in a command's help.
constexpr std::size_t option_column = 18;

// The width of the command names' column in the program's help.
constexpr int command_column = 10;

} // namespace

// Lays words out greedily and puts no line break after the last. `column` equal to `indent` stands
// for a line with no word on it yet, so neither a space nor a break comes before its first word.
// wrapped("aa bb cc", 2, 7) puts aa up to column 4 and bb up to 7; cc would reach 10, so it goes
// to a new line after two spaces.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width) {
    std::string out;
    std::size_t column = indent;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        std::string_view word = text.substr(at, end == std::string_view::npos ? end : end - at);
        // A word wider than the line is not split: it stands whole on a line of its own and runs
        // past `width`. Sizes are counted in bytes, so a character of several bytes counts as
        // several columns.
        if (column != indent && column + 1 + word.size() > width) {
            out += '\n' + std::string(indent, ' ');
            column = indent;
        } else if (column != indent) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    return out;
}

std::string command_details(const command &c) {
    std::string details(c.details);
    // The text before the description is 18 characters long, the same as option_column, so the
    // wrapped lines fall under the first. A change to one needs the other changed too.
    if (c.takes("--module")) {
        details +=
            "  --module PATH   " +
            wrapped("the stars module to load (default: " + default_module_description() + ")",
                    option_column, 78) +
            "\n";
    }
    return details;
}

void print_program_help(std::FILE *to, command_list commands) {
    std::fprintf(to, "usage: stars-probe COMMAND [SOURCE] DIR [OPTIONS]\n\n%.*s\ncommands:\n",
                 static_cast<int>(program_description.size()), program_description.data());
    for (const command *c : commands) {
        // The precision bounds the read, since a string_view need not end in a null. A name of ten
        // characters or more would be printed whole but touch its purpose.
        std::fprintf(to, "  %-*.*s%.*s\n", command_column, static_cast<int>(c->name.size()),
                     c->name.data(), static_cast<int>(c->purpose.size()), c->purpose.data());
    }
    std::fprintf(to, "  %-*s%.*s\n", command_column, "help", static_cast<int>(help_purpose.size()),
                 help_purpose.data());
    std::fputs("\n'stars-probe help COMMAND' or 'stars-probe COMMAND --help' tells more of\n"
               "each; 'stars-probe --version' gives the version, and with --module PATH\n"
               "that of the module at PATH.  -- ends the options: a SOURCE or DIR after it\n"
               "may start with a dash.\n\nexit status:\n",
               to);
    for (const exit_status &e : exit_statuses()) {
        // Two spaces and a number padded to four make the six columns that wrapped takes as its
        // indent.
        std::fprintf(to, "  %-4d%s\n", e.status, wrapped(e.meaning, 6, 78).c_str());
    }
}

void show_command_help_and_end(const command &c) {
    std::printf("usage: stars-probe %.*s %.*s\n\n%s", static_cast<int>(c.name.size()),
                c.name.data(), static_cast<int>(c.synopsis.size()), c.synopsis.data(),
                command_details(c).c_str());
    end_program(finished_output());
}

} // namespace stars_probe
