// SPDX-License-Identifier: MIT
// The manual as a manual page (roff, man's -man macros): paragraphs that
// the formatter fills to the reader's width, option lists as tagged
// paragraphs.

#include <cstdio>

#include "command_line/exit_status.hpp"
#include "command_line/manual.hpp"

namespace stars_probe {

namespace {

// Text for roff: backslashes and hyphens escaped, no line taken for a
// request.
std::string roff(std::string_view text) {
    // The text's beginning counts as a line start, so the result is meant to be placed where a
    // line begins; elsewhere the extra mark is harmless.
    std::string out;
    bool line_start = true;
    for (char c : text) {
        // A dot or an apostrophe that begins a line would make roff read it as a request and drop
        // the text. The zero-width \& before it prevents that: ".x" becomes "\&.x" and prints as
        // ".x".
        if (line_start && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        if (c == '\\') {
            // \e prints the escape character itself; a bare backslash would start an escape
            // sequence and swallow what follows.
            out += "\\e";
        } else if (c == '-') {
            // A plain hyphen may be set as a typographic one, while \- gives the minus sign that
            // options are typed with, so that they can be searched for and copied.
            out += "\\-";
        } else {
            out += c;
        }
        line_start = c == '\n';
    }
    return out;
}

// A command's help as manual-page paragraphs: each paragraph a .PP, each
// option of a list a .TP entry.
std::string manual_paragraphs(std::string_view details) {
    std::string out;
    for (const help_block &block : help_blocks(details)) {
        // .TP takes the line after it as the tag, here the option's name in bold, and the lines
        // that follow as the indented description.
        out += block.option ? ".TP\n.B " + roff(block.name) + "\n" : std::string(".PP\n");
        for (std::string_view line : block.lines) {
            out += roff(line) + "\n";
        }
    }
    return out;
}

} // namespace

// Requests count only at the start of a line, so every piece printed here has to leave the output
// at a line's start. The strings from roff() are temporaries that last until their printf returns,
// which is all that c_str() needs.
void print_manual_page(std::string_view date, command_list commands) {
    // .nh turns hyphenation off, so that the formatter does not break a path or a name with a
    // hyphen that is not part of it.
    std::printf(".TH STARS\\-PROBE 1 \"%s\" \"stars-probe %s\" \"User Commands\"\n"
                ".nh\n"
                ".SH NAME\nstars\\-probe \\- install the SAO catalogue for a stars module and "
                "show what the module makes of it\n.SH SYNOPSIS\n",
                roff(date).c_str(), STARS_PROBE_VERSION);
    for (const command *c : commands) {
        // The .br keeps the synopsis at one command a line; without it the formatter would fill
        // them into one paragraph.
        std::printf(".B stars\\-probe %s\n%s\n.br\n", roff(c->name).c_str(),
                    roff(c->synopsis).c_str());
    }
    std::printf(
        ".B stars\\-probe help\n[COMMAND]\n.br\n"
        ".B stars\\-probe\n\\-\\-help | \\-\\-version [\\-\\-module PATH]\n.SH DESCRIPTION\n%s"
        "It is a host like any other: it loads the module by its path, calls\n"
        ".B orvane_stars_table_read\non a header of its own and frees the table.\n"
        ".SH COMMANDS\n",
        roff(program_description).c_str());
    for (const command *c : commands) {
        // The quotes make the whole heading a single argument of .SS. The details begin with .PP
        // or .TP, so they start apart from the purpose.
        std::printf(".SS \"stars\\-probe %s %s\"\n%s.\n%s", roff(c->name).c_str(),
                    roff(c->synopsis).c_str(), roff(c->purpose).c_str(),
                    manual_paragraphs(command_details(*c)).c_str());
    }
    std::printf(".SS \"stars\\-probe help [COMMAND]\"\n%s.\n", roff(help_purpose).c_str());
    std::printf(".SH \"EXIT STATUS\"\n");
    for (const exit_status &e : exit_statuses()) {
        std::printf(".TP\n.B %d\n%s.\n", e.status, roff(e.meaning).c_str());
    }
    std::printf(".SH EXAMPLES\n");
    for (const manual_example &e : manual_examples()) {
        // .nf stops the filling so that the commands keep their lines, and .RS indents them; .fi
        // and .RE undo the two in reverse order. The .fi is read as a request because the
        // example's lines end in a line feed.
        std::printf(".PP\n%s\n.PP\n.RS\n.nf\n%s.fi\n.RE\n", roff(e.what).c_str(),
                    roff(e.lines).c_str());
    }
    std::printf(".SH FILES\n");
    for (const manual_file &f : manual_files()) {
        // The name is the tag of its .TP entry: a path in italics, the module's phrase in the
        // plain font.
        std::printf(".TP\n%s%s\n%s\n", f.is_path ? ".I " : "", roff(f.name).c_str(),
                    roff(f.what).c_str());
    }
    std::printf(".SH NOTES\n");
    for (std::string_view note : manual_notes()) {
        std::printf(".PP\n%s\n", roff(note).c_str());
    }
}

} // namespace stars_probe
