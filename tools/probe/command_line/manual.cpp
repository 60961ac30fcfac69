// SPDX-License-Identifier: MIT
// What the manual says beyond the help texts, and the help texts read as
// blocks for the manual's renderings.

#include "command_line/manual.hpp"

#include <algorithm>

namespace stars_probe {

// The blocks hold views into `details`, not copies, so the text behind it must outlive them. The
// text is read one line at a time, and `in_block` tells whether the line before belonged to a
// block or was blank.
std::vector<help_block> help_blocks(std::string_view details) {
    std::vector<help_block> blocks;
    std::string_view rest = details;
    bool in_block = false;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        // Without a final line feed `end` is npos: substr then takes all that is left, and the
        // next statement empties `rest`, which ends the loop.
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::size_t text = line.find_first_not_of(' ');
        // A blank line, or one of spaces alone, adds no block itself. It closes the current one,
        // so that an unindented line after it opens a new paragraph.
        if (text == std::string_view::npos) {
            in_block = false;
            continue;
        }
        // Exactly two spaces and then a dash mark an option. A dash deeper in the line is
        // description text and stays with the block before it.
        if (text == 2 && line[2] == '-') {
            // An option: its name up to the gap before its description.
            std::size_t gap = line.find("  ", text);
            // In "  --module PATH   the stars" the name starts at 2, the gap at 15 and the
            // description at 18, which gives the name "--module PATH". A single space does not end
            // the name, so a value's placeholder stays part of it.
            std::size_t description =
                gap == std::string_view::npos ? line.size() : line.find_first_not_of(' ', gap);
            // With no gap, `gap` is npos and the length computed from it is still far longer than
            // the line; substr cuts it to the line's end, so the whole rest is the name.
            blocks.push_back({true, line.substr(text, gap - text), {}});
            // find_first_not_of gives npos when only spaces follow the name. The min turns that
            // into the line's size, since substr throws for a start beyond the end.
            line = line.substr(std::min(description, line.size()));
        } else {
            // A paragraph opens at an unindented line after a blank one or at the start of the
            // text. An indented line continues the last block even across a blank line, and so
            // does unindented text right under an option. The test for no blocks keeps back()
            // below from being called on an empty vector when the text begins with an indented
            // line.
            if ((!in_block && text == 0) || blocks.empty()) {
                blocks.push_back({});
            }
            line = line.substr(text);
        }
        in_block = true;
        // An option whose description starts on the next line has nothing left here. Storing the
        // empty view would put a blank line into the renderings.
        if (!line.empty()) {
            blocks.back().lines.push_back(line);
        }
    }
    return blocks;
}

namespace {

// The `lines` of an example must end in a line feed: both renderings write the mark that closes
// the block straight after them, and it has to start a line of its own. `what` has none, as the
// renderings add it.
constexpr manual_example examples[] = {
    {"Install the catalogue as downloaded (URL the address of sao.dat.gz, the SAO catalogue with "
     "J2000 positions, at an astronomical data centre) and see what the module makes of it:",
     "curl -L -o sao.dat.gz URL\n"
     "stars-probe install sao.dat.gz ~/sky\n"
     "stars-probe summary ~/sky\n"},
    {"The same on Windows, in a command prompt in the folder of stars-probe.exe; a folder name "
     "may hold any character, and a quoted one may end in a backslash:",
     "curl.exe -L -o sao.dat.gz URL\n"
     "stars-probe.exe install sao.dat.gz \"C:\\Sky Two\\\"\n"
     "stars-probe.exe summary C:\\Sky\n"},
    {"Find out why a host refuses a copy, listing at most five findings of each kind:",
     "stars-probe check ~/sky --max 5\n"},
    {"Sirius and Vega, as JSON lines:", "stars-probe dump ~/sky --format json --sao 151881 --sao "
                                        "67174\n"},
    {"A chart of the brightest stars, and one of the stars that the eye sees on a dark night "
     "(brighter than magnitude 6), made into a PNG picture:",
     "stars-probe chart ~/sky -o sky.svg\n"
     "stars-probe chart ~/sky --limit 6 -o - | rsvg-convert -o stars.png\n"},
    {"A SYNTHETIC catalogue of 1000 stars, to try a host on:",
     "stars-probe sample /tmp/try --count 1000\n"},
};

// The notes are plain text with no Markdown or roff in them. Each rendering escapes them for
// itself, so the backslashes here are doubled for C++ alone.
constexpr std::string_view notes[] = {
    "Every command ends with its output flushed and checked: output that cannot be written (a "
    "full disk, a closed pipe) gives one line on standard error and exit status 2.",
    "-- ends the options: a SOURCE or DIR after it may start with a dash.",
    "A path, or a name that the module gives, is shown with its control characters escaped (\\t, "
    "\\n, \\r, \\xHH, and \\u00HH for those of UTF-8), so that no file name can move the "
    "cursor, change the colours or retitle the terminal; every message is one line.",
    "On Linux, stars-probe needs no glibc symbol newer than GLIBC_2.17, as the module does, and "
    "only glibc's own libraries (libc, libm, libdl, libpthread): the C++ runtime and zlib are "
    "linked in, bound to symbol versions that glibc 2.17 has.",
    "On Windows, stars-probe.exe needs no DLL but the module (zlib and the C++ runtime are linked "
    "in). It carries an application manifest that makes UTF-8 its code page (Windows 10 version "
    "1903 and later), so that a folder named in any script reaches it and the DLL "
    "whole; a quoted folder ending in a backslash, \"C:\\Sky Two\\\", which cmd passes with the "
    "backslash taken for an escape of the quote, is read as the folder meant.",
};

} // namespace

// The span points at an array with static storage, so it stays valid for the whole run.
std::span<const manual_example> manual_examples() {
    return examples;
}

// Built anew at each call and returned by value, because the module's entry contains text that
// default_module_description() gives at run time. That entry is a phrase and not a path, hence its
// false.
std::vector<manual_file> manual_files() {
    return {
        {"DIR/SAO", true,
         "The catalogue file that the module reads, named SAO with no extension: 204 columns and "
         "a line feed a record (205 bytes), or with CR LF (206 bytes).  install and sample write "
         "it, check reads it."},
        {"DIR", true,
         "While install or sample writes, a temporary file in DIR holds the new catalogue; it is "
         "renamed to SAO once it is whole and flushed to the disk, and removed on any failure "
         "and at any end of the program that can be caught (an exit, and on Linux every signal "
         "whose default action ends it). Without --force the rename itself refuses to replace an "
         "SAO that appeared meanwhile, so that of two runs into one directory at once one "
         "succeeds and the other says why. An install removes the partial files that an earlier "
         "one left when it was killed, but only the user's own and none that a running one "
         "writes."},
        {"The module", false, default_module_description() + ": the default of --module."},
        {"share/man/man1/stars-probe.1", true,
         "This page, under the prefix that cmake --install was given."},
    };
}

// As with the examples, the caller gets a view of static data and owns nothing.
std::span<const std::string_view> manual_notes() {
    return notes;
}

} // namespace stars_probe
