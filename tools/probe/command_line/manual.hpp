// SPDX-License-Identifier: MIT
// The manual: the help texts of every command, with the examples, the
// files and the notes that only the manual has, as one text that two
// renderings share: the manual page (roff, made at build time) and
// docs/stars-probe.md (Markdown, made by `make docs`).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/help.hpp"

namespace stars_probe {

// A command's help after its usage line, in blocks: paragraphs, and the
// entries of an option list ("  --name VALUE   what", continued under
// "what"), every line without the help's indentation.
struct help_block {
    bool option = false;
    std::string_view name;               // an option's name and value
    std::vector<std::string_view> lines; // its text, line by line
};
std::vector<help_block> help_blocks(std::string_view details);

// An example: what it does, and its lines.
struct manual_example {
    std::string_view what;
    std::string_view lines;
};
std::span<const manual_example> manual_examples();

// A file that the program reads or writes: its name (a path shown as one
// where `is_path`) and what it is.
struct manual_file {
    std::string name;
    bool is_path = true;
    std::string what;
};
std::vector<manual_file> manual_files();

// What the program is on each system, a paragraph each.
std::span<const std::string_view> manual_notes();

// The manual page, stars-probe.1; `date` is the release's, as the build
// gives it.
void print_manual_page(std::string_view date, command_list commands);

// The same manual as Markdown: docs/stars-probe.md.
void print_manual_markdown(command_list commands);

} // namespace stars_probe
