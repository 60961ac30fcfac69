// SPDX-License-Identifier: MIT
// The manual as Markdown, docs/stars-probe.md: the same text as the manual
// page, for readers of the repository and of the release archives.

#include <cstdio>
#include <string>
#include <string_view>

#include "command_line/exit_status.hpp"
#include "command_line/manual.hpp"

namespace stars_probe {

namespace {

// Text for Markdown: the characters that would start emphasis, a link, a
// table cell, code or an HTML tag escaped.
std::string markdown(std::string_view text) {
    // Works character by character and knows nothing of context: "a_b" becomes "a\_b". It is for
    // running text alone, since between backquotes or in a fenced block Markdown would show the
    // added backslashes.
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '*' || c == '_' || c == '`' || c == '<' || c == '>' || c == '[' ||
            c == ']' || c == '|') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// A command's help as Markdown paragraphs and lists of its options.
std::string markdown_paragraphs(std::string_view details) {
    std::string out;
    bool in_list = false;
    for (const help_block &block : help_blocks(details)) {
        if (block.option) {
            // The first option after a paragraph gets a blank line before it, which sets the list
            // apart; those that follow get none, so that the list stays one tight list. The name
            // goes between backquotes and is therefore not escaped.
            out += in_list ? "- `" : "\n- `";
            out += block.name;
            out += "`:";
            // An option's lines are joined by spaces into one long line, so that no continuation
            // line has to be indented to remain in its list item.
            for (std::string_view line : block.lines) {
                out += ' ';
                out += markdown(line);
            }
            out += "\n";
        } else {
            out += "\n";
            // A paragraph keeps the line breaks of the help text, which Markdown reads as spaces.
            for (std::string_view line : block.lines) {
                out += markdown(line);
                out += '\n';
            }
        }
        // Remembered for the next block: a paragraph between two options makes the second one
        // start a new list.
        in_list = block.option;
    }
    return out;
}

// Each of `parts` on standard output, in turn.
template <typename... Parts> void print(const Parts &...parts) {
    (std::fwrite(std::string_view(parts).data(), 1, std::string_view(parts).size(), stdout), ...);
}

} // namespace

// Writes straight to standard output and checks nothing; the caller has to end with
// finished_output() for a failed write to be noticed.
void print_manual_markdown(command_list commands) {
    // program_description ends in a line feed but no blank line, so the sentence after it
    // continues the same paragraph.
    print("<!-- Made by `make docs` from stars-probe's own texts (the commands' help in\n"
          "     tools/probe/commands/, the rest in tools/probe/command_line/manual.cpp),\n"
          "     as the manual page is; a test fails when the two differ. -->\n"
          "# stars-probe\n\n",
          markdown(program_description),
          "It is a host like any other: it loads the module by its path, calls\n"
          "`orvane_stars_table_read` on a header of its own and frees the table.\n\n"
          "How to download and install the catalogue: [the README](../README.md); the file "
          "that\n`install` writes, and what `summary` and `check` print: "
          "[catalogue.md](catalogue.md).\n\n## Synopsis\n\n```\n");
    for (const command *c : commands) {
        print("stars-probe ", c->name, " ", c->synopsis, "\n");
    }
    print("stars-probe help [COMMAND]\nstars-probe --help | --version [--module PATH]\n```\n\n## "
          "Commands\n");
    for (const command *c : commands) {
        // The purposes are stored without a final full stop, which is added here. The string from
        // command_details lives until this whole statement ends, long enough for the views that
        // markdown_paragraphs takes of it.
        print("\n### `stars-probe ", c->name, " ", c->synopsis, "`\n\n", markdown(c->purpose),
              ".\n", markdown_paragraphs(command_details(*c)));
    }
    print("\n### `stars-probe help [COMMAND]`\n\n", markdown(help_purpose),
          ".\n\n## Exit status\n\n");
    for (const exit_status &e : exit_statuses()) {
        // print makes a string_view of each part, so a number has to be turned into a string
        // first.
        print("- ", std::to_string(e.status), ": ", markdown(e.meaning), ".\n");
    }
    print("\n## Examples\n");
    for (const manual_example &e : manual_examples()) {
        // The example's lines go out unescaped, as the fence shows them literally. Their own last
        // line feed puts the closing fence on a new line.
        print("\n", markdown(e.what), "\n\n```\n", e.lines, "```\n");
    }
    print("\n## Files\n\n");
    for (const manual_file &f : manual_files()) {
        // A path is set as code and left as it is; the name that is a phrase is running text and
        // has to be escaped.
        if (f.is_path) {
            print("- `", f.name, "`: ", markdown(f.what), "\n");
        } else {
            print("- ", markdown(f.name), ": ", markdown(f.what), "\n");
        }
    }
    print("\n## Notes\n");
    for (std::string_view note : manual_notes()) {
        print("\n", markdown(note), "\n");
    }
}

} // namespace stars_probe
