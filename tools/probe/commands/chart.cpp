// SPDX-License-Identifier: MIT
// stars-probe chart DIR -o FILE: the module's table as an all-sky chart in
// SVG, written where a user's tools would put it, and never over the
// catalogue.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include "catalogue/foreign_file.hpp"
#include "chart/sky_chart.hpp"
#include "command_line/options.hpp"
#include "commands/shared/catalogue_place.hpp"
#include "commands/shared/module_call.hpp"
#include "platform/printable_text.hpp"
#include "platform/system.hpp"
#include "sao_layout.hpp"

namespace stars_probe {

namespace {

// The forms that a name's extension asks for and chart does not write,
// with the ones that rsvg-convert makes from its SVG.
constexpr std::array<std::string_view, 18> other_forms = {
    "png",  "jpg", "jpeg", "gif", "bmp", "tif",  "tiff", "webp", "avif",
    "heic", "ico", "pdf",  "ps",  "eps", "svgz", "emf",  "wmf",  "xcf"};
// The lookup here comes only after a form was found in other_forms, so an entry has to stand in
// both lists; one added here alone has no effect.
constexpr std::array<std::string_view, 4> converted_forms = {"png", "pdf", "ps", "eps"};

// The comparison is exact, so the caller passes the word in lower case, as the lists hold it.
bool among(std::string_view word, auto list) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// A usage error for -o NAME whose extension asks for another form than
// SVG, with the command that makes that form (or a PNG) from the chart.
void refuse_other_forms(const command_options &o) {
    const std::string &name = o.output;
    std::string::size_type dot = name.find_last_of('.');
    // A dot left of the last separator belongs to a directory and not to an extension: in
    // charts.png/sky the dot is at 6 and the separator at 10, so the name passes. Where the
    // platform's separator is not a slash, a backslash or a drive's colon ends the directory part
    // too.
    std::string::size_type separator = name.find_last_of(path_separator == '/' ? "/" : "/\\:");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) {
        return;
    }
    std::string form = name.substr(dot + 1);
    // In lower case sky.PNG is met as png. The lambda takes unsigned char because tolower is
    // undefined for a negative char value.
    std::transform(form.begin(), form.end(), form.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The test is for forms known to be wrong, not for svg: a name such as sky.svg, sky.txt or one
    // that ends in a dot goes on.
    if (!among(form, other_forms)) {
        return;
    }
    std::string upper = form;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::string drawn = "stars-probe chart " + quoted_for_shell(o.directory) + " -o - | ";
    // For sky.pdf the advice is one pipeline that ends in rsvg-convert -f pdf -o sky.pdf; for png
    // the -f is left out, as PNG is what rsvg-convert makes by default. For sky.jpg, which is not
    // among the converted forms, it offers sky.svg from chart itself and sky.png through the
    // pipeline.
    std::string how = among(form, converted_forms)
                          ? drawn + "rsvg-convert" + (form == "png" ? "" : " -f " + form) + " -o " +
                                quoted_for_shell(name) + " makes it"
                          : "-o " + quoted_for_shell(name.substr(0, dot) + ".svg") +
                                " writes the chart, and " + drawn + "rsvg-convert -o " +
                                quoted_for_shell(name.substr(0, dot) + ".png") +
                                " makes a PNG of it";
    usage_error("chart writes SVG, not " + upper + " (" + name + "): " + how);
}

// Whether the regular file `path` holds a catalogue: its first record
// reads as one by the module's own recognition of a layout (after a UTF-8
// byte-order mark, as an editor saves one).
bool holds_a_catalogue(const std::string &path) {
    std::string start;
    std::string why;
    // The 3 bytes more than a CR LF record leave a whole record of either layout after a
    // byte-order mark is taken off.
    if (!read_start_of_regular_file(path, 3 + stars_sao::crlf_record_length, start, why)) {
        return false;
    }
    // rfind from position 0 can match only at the start, so this is a test for a prefix and does
    // not search the rest.
    if (start.rfind("\xEF\xBB\xBF", 0) == 0) {
        start.erase(0, 3);
    }
    // The size is tested first because the subtraction below is unsigned: a start shorter than
    // line_end_column would wrap to a huge length. The layout is recognised from the bytes at the
    // line end column on.
    return start.size() > stars_sao::line_end_column &&
           stars_sao::recognise_layout(start.data() + stars_sao::line_end_column,
                                       start.size() - stars_sao::line_end_column) !=
               stars_sao::record_layout::not_a_catalogue;
}

// Where the chart goes, decided before it is drawn.
struct chart_target {
    enum class way { standard_output, written_through, replaced } how;
    std::string path; // the file written: a symbolic link's, where -o names one
    // Only write_whole_file reads this; the other two ways leave it at its default.
    commit_mode mode = commit_mode::keep_existing;
};

chart_target target_for(const command_options &o) {
    // This comes before any look at the file system, so a file that is really named - has to be
    // given as ./- instead.
    if (o.output == "-") {
        return {chart_target::way::standard_output, "-"};
    }
    std::string path;
    std::string why;
    // From here on path is what gets examined and written, while messages keep o.output, the name
    // the user typed.
    if (!followed_path(o.output, path, why)) {
        fail("cannot write " + o.output + ": " + why);
    }
    const file_status there = status_of(path);
    switch (there.kind) {
    case file_kind::missing:
        // A file that appears meanwhile is another program's: kept.
        return {chart_target::way::replaced, path,
                o.force ? commit_mode::replace : commit_mode::keep_existing};
    // fail does not return, so this case cannot run on into the next one.
    case file_kind::directory: fail("cannot write " + o.output + ": it is a directory");
    // A device or FIFO is opened and written in place; renaming a finished file over it would put
    // a regular file where the device was.
    case file_kind::other: return {chart_target::way::written_through, path};
    case file_kind::regular: break;
    }
    const std::string catalogue = catalogue_in(o.directory);
    // The identities are compared, not the names, so a hard link or another spelling of the path
    // is caught as well. The test stands before the one for --force, which therefore cannot lift
    // it. Without a regular file at the catalogue's place there is nothing to compare.
    if (const file_status drawn_from = status_of(catalogue);
        drawn_from.kind == file_kind::regular && drawn_from.identity == there.identity) {
        fail(o.output + " is " + (o.output == catalogue ? "" : catalogue + ", ") +
             "the catalogue that the chart is drawn from: name another file for the chart");
    }
    // With --force the file is not even opened for this test.
    if (!o.force && holds_a_catalogue(path)) {
        fail(o.output + " holds a catalogue (its first record reads as one); --force replaces "
                        "it with the chart");
    }
    // A regular file that is no catalogue is replaced without --force too; the option matters only
    // for a catalogue and for a file that appears after a missing one was looked up.
    return {chart_target::way::replaced, path, commit_mode::replace};
}

// `bytes` written to `target` whole or not at all (see replacement_file).
bool write_whole_file(const chart_target &target, std::string_view bytes, std::string &why) {
    replacement_file file;
    if (!file.create(target.path, why)) {
        return false;
    }
    constexpr std::size_t piece = std::size_t{1} << 20;
    // The pieces are of 1 MiB, the last one cut by std::min: 2.5 MiB go out as 1, 1 and 0.5. A
    // failed piece returns before commit, the step that puts the file in place.
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        if (!file.write(bytes.data() + at, std::min(piece, bytes.size() - at), why)) {
            return false;
        }
    }
    return file.commit(target.mode, why);
}

// `bytes` written through to the device, FIFO or terminal `path`.
bool write_through(const std::string &path, std::string_view bytes, std::string &why) {
    stream_file file;
    // The first step that fails ends the chain and leaves its reason in why. The result of close
    // counts too, since buffered bytes may fail only then.
    return file.open(path, why) && file.write(bytes.data(), bytes.size(), why) && file.close(why);
}

int chart(const command_options &o) {
    if (o.output.empty()) {
        usage_error("chart needs -o FILE.svg, or -o - for standard output (stars-probe chart "
                    "--help)");
    }
    refuse_other_forms(o);
    // The target is settled before the module is called, so a refused name costs no drawing. The
    // SVG is then built in memory, and the target is first written when the chart is complete.
    const chart_target target = target_for(o);
    called_module called(o);
    std::ostringstream svg;
    write_sky_chart(svg, called.stars(), {o.limit, catalogue_in(o.directory)});
    std::string why;
    switch (target.how) {
    case chart_target::way::standard_output:
        // The count that fwrite returns is not needed: finished_output flushes and checks the
        // stream, and turns a failed write into exit_trouble.
        std::fwrite(svg.view().data(), 1, svg.view().size(), stdout);
        return finished_output();
    case chart_target::way::written_through:
        if (!write_through(target.path, svg.view(), why)) {
            fail("cannot write " + o.output + ": " + why);
        }
        return finished_output();
    case chart_target::way::replaced:
        if (!write_whole_file(target, svg.view(), why)) {
            fail("cannot write " + o.output + ": " + why);
        }
        // The path is printed only after the commit, and as the user typed it, not as the link's
        // target.
        std::printf("%s\n", printable_text(o.output).c_str());
        return finished_output();
    }
    // Each of the three ways returns or fails above; this gives the function a result on every
    // path the language allows.
    return finished_output();
}

} // namespace

// A constexpr object at namespace scope has internal linkage unless it was declared extern before.
// Without this line command_list.cpp could not link to the command.
extern const command chart_command;
constexpr command chart_command = {
    "chart",
    "an all-sky chart of the table as SVG",
    "DIR -o FILE.svg|- [--limit MAG] [--force] [--module PATH]",
    R"(Draws the module's table as an all-sky chart in the Hammer-Aitoff
equal-area projection, right ascension increasing to the left, with a grid
of hours and degrees; each star a disc whose area grows with its brightness,
from the faintest drawn to the brightest, coloured by spectral class.  A
caption names the file, the stars drawn and the magnitude limit.  Without
--limit the chart shows the brightest stars, as many as leave the grid and
its labels readable (at most 10000; every star of a smaller table).

The chart is SVG: a FILE whose extension asks for another form (.png,
.pdf, .jpg, ...) is refused with the command that makes it (rsvg-convert).
A FILE that is a device, a FIFO or a terminal is written to as it is.  A
regular file is replaced whole (written beside it and renamed over it),
and the path is printed; but never the catalogue that the chart is drawn
from, under any name (a hard or a symbolic link to it too), nor, without
--force, another file that holds a catalogue, and without --force a file
that appears while the chart is written is kept.  A symbolic link is
followed: the file it names is written or replaced and the link stays a
link (except a link that another user made in a directory that every user
may write to, which is refused, as the system refuses to follow it).

  -o FILE         the SVG file to write; - for standard output
  --limit MAG     only stars brighter than magnitude MAG (inf draws every
                  star of known magnitude, -inf none: the grid alone)
  --force         replace a FILE that holds a catalogue (not the one drawn)
)",
    {"--module", "-o", "--limit", "--force"},
    chart};
static_assert(takes_known_options(chart_command));
// The help is a literal that cannot follow the constant, so a change of readable_stars stops the
// build until the text is changed with it.
static_assert(readable_stars == 10'000, "chart's help gives the number");

} // namespace stars_probe
