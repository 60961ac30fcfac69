// SPDX-License-Identifier: MIT
// stars-probe install SOURCE DIR: DIR/SAO made from the catalogue as
// downloaded, checked, loaded by the module and put in place whole.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/installable.hpp"
#include "catalogue/installation.hpp"
#include "catalogue/source.hpp"
#include "command_line/options.hpp"
#include "commands/shared/catalogue_place.hpp"
#include "commands/shared/exact_number.hpp"
#include "commands/shared/findings_listing.hpp"
#include "commands/install_progress.hpp"
#include "platform/system.hpp"
#include "sao_layout.hpp"

namespace stars_probe {

namespace {

std::string source_name(const std::string &source) {
    return source == "-" ? std::string("standard input") : source;
}

// Ends the program where DIR cannot take the catalogue: DIR/SAO for DIR
// (the module would look for DIR/SAO/SAO), a DIR that is a file, an SAO
// that is a directory, an SAO there without --force.
void refuse_unusable_target(const command_options &o, const std::string &file) {
    const std::string &directory = o.directory;
    if (std::optional<std::string> meant = directory_meant(directory);
        meant && !is_directory(directory)) {
        fail(directory +
             " names the catalogue file itself; install takes the directory that "
             "holds it: stars-probe install " +
             quoted_for_shell(o.source) + " " + quoted_for_shell(*meant) +
             (o.force ? " --force" : "") + " (for a new directory named SAO, make it first)");
    }
    if (path_exists(directory) && !is_directory(directory)) {
        fail(directory + " is not a directory");
    }
    if (is_directory(file)) {
        fail("cannot install as " + file +
             ": it is a directory, where the catalogue file goes; "
             "move it away or remove it first");
    }
    refuse_to_replace(file, o.force);
}

// SOURCE read, decompressed, mended and checked into `catalogue`; any
// failure ends the program, saying that `untouched` holds.
void read_and_prepare(const command_options &o, const std::string &untouched,
                      progress_line &progress, source_content &content,
                      installable_catalogue &catalogue) {
    std::string why;
    bool read = read_source(o.source, content, why,
                            [&](const source_content &so_far) { progress.reading(so_far); });
    if (read) {
        progress.reading(content, true);
        progress.checking(content.bytes);
    }
    next_step_names names;
    if (o.source != "-") {
        names.file = quoted_for_shell(o.source);
    }
    names.directory = quoted_for_shell(o.directory);
    names.inside_gzip = content.gzip();
    bool prepared = read && prepare_catalogue(std::move(content.bytes), names, catalogue, why);
    progress.finish();
    if (!read) {
        fail("cannot install from " + source_name(o.source) + ": " + why + "; " + untouched);
    }
    if (!prepared) {
        print_findings(stdout, catalogue.report, 5);
        fail(source_name(o.source) + " is not installed: " + why + "; " + untouched);
    }
}

void print_partial_file_cleanup(const std::string &directory) {
    partial_file_cleanup cleanup = remove_partial_files(directory);
    for (const partial_file_cleanup::left_file &left : cleanup.left) {
        std::printf("left %s: %s\n", left.path.c_str(), left.why.c_str());
    }
    if (!cleanup.removed.empty()) {
        std::string names;
        for (const std::string &name : cleanup.removed) {
            names += (names.empty() ? "" : ", ") + name;
        }
        std::printf("removed from %s %zu partial file%s that an install that did not finish "
                    "left: %s\n",
                    directory.c_str(), cleanup.removed.size(),
                    cleanup.removed.size() == 1 ? "" : "s", names.c_str());
    }
}

// What was mended on the way, as install's report names it: " (...)", or
// "" when the source was the catalogue's own layout as it is.
std::string mends_made(const source_content &content, const installable_catalogue &catalogue) {
    std::vector<std::string> mends;
    if (content.gzip_layers == 1) {
        mends.push_back("decompressed from gzip");
    } else if (content.gzip_layers > 1) {
        mends.push_back("decompressed from gzip " + std::to_string(content.gzip_layers) +
                        " times (gzip data inside gzip data)");
    }
    if (catalogue.byte_order_mark_dropped) {
        mends.push_back("the byte-order mark at the start dropped");
    }
    if (catalogue.crlf_rewritten) {
        mends.push_back("CR LF line ends written as line feeds");
    }
    if (catalogue.line_end_added) {
        mends.push_back("the last line end added");
    }
    if (catalogue.ctrl_z_dropped) {
        mends.push_back("the Ctrl-Z at the end dropped");
    }
    if (std::size_t lines = catalogue.blank_lines_dropped) {
        mends.push_back(std::to_string(lines) + " blank line" + (lines == 1 ? "" : "s") +
                        " at the end dropped");
    }
    std::string how;
    for (const std::string &mend : mends) {
        how += (how.empty() ? " (" : ", ") + mend;
    }
    return how.empty() ? how : how + ")";
}

void print_report(const command_options &o, const std::string &file, const source_content &content,
                  const installable_catalogue &catalogue, const module_header &header) {
    std::size_t records = catalogue.bytes.size() / stars_sao::record_length;
    std::printf("installed %s: %zu records, %zu bytes, from %s%s\n", file.c_str(), records,
                catalogue.bytes.size(), source_name(o.source).c_str(),
                mends_made(content, catalogue).c_str());
    std::size_t deleted = catalogue.report.count(finding_kind::deleted);
    std::size_t unknown = catalogue.report.count(finding_kind::unknown_magnitude);
    std::size_t unnamed = catalogue.report.count(finding_kind::unnamed_class);
    std::size_t no_digit = catalogue.report.count(finding_kind::no_subclass_digit);
    if (deleted + unknown + unnamed + no_digit != 0) {
        std::printf("notes: records flagged deleted %zu, unknown magnitudes (99.9) %zu, spectral "
                    "classes other %zu, no subclass digit %zu, as in the real catalogue "
                    "(stars-probe check lists them)\n",
                    deleted, unknown, unnamed, no_digit);
    }
    // What the module made of the file before it was renamed into place.
    std::printf("module: %s\n", o.module.c_str());
    std::printf("count: %d\nname: \"%s\"\nepoch: %s%s\n", header.count, header.name.c_str(),
                exact(header.epoch).c_str(),
                header.epoch == ORVANE_STARS_EPOCH_J2000 ? " (J2000.0)" : "");
    std::printf("table: the same as the %zu records written, star for star\n", records);
}

int install(const command_options &o) {
    const std::string file = catalogue_in(o.directory);
    refuse_unusable_target(o, file);
    const std::string untouched =
        path_exists(file) ? file + " is as it was" : "nothing was written";

    // The module first: for one that cannot be loaded nothing is read or
    // written.
    std::string why;
    stars_module module;
    if (!module.load(o.module, why)) {
        fail(why + "; " + untouched);
    }
    source_content content;
    installable_catalogue catalogue;
    progress_line progress;
    read_and_prepare(o, untouched, progress, content, catalogue);

    std::vector<std::string> created = missing_directories(o.directory);
    if (!make_directories(o.directory, why)) {
        fail("cannot create the directory " + o.directory + ": " + why);
    }
    print_partial_file_cleanup(o.directory);
    module_header header;
    std::string failure =
        write_read_and_rename(file, catalogue.bytes, o.module, module, progress,
                              o.force ? commit_mode::replace : commit_mode::keep_existing, header);
    if (!failure.empty()) {
        for (const std::string &made : created) {
            remove_empty_directory(made);
        }
        fail(failure + "; " + untouched);
    }
    print_report(o, file, content, catalogue, header);
    return finished_output();
}

} // namespace

extern const command install_command;
constexpr command install_command = {
    "install",
    "make DIR/SAO from the catalogue as downloaded, checked and loaded",
    "SOURCE DIR [--force] [--module PATH]",
    R"(Makes DIR/SAO, the file the module reads, from SOURCE: the catalogue as
published, a file or - for standard input.  DIR is the directory, not the
file: a DIR whose last part is SAO and that is not a directory is refused
with the command meant.  SOURCE may be gzip-compressed, more than once
(known by its first bytes, whatever its name), have CR LF line ends
(written with line feeds), start with a UTF-8 byte-order mark (dropped),
lack its last line feed (added), or end in blank lines or a Ctrl-Z
(dropped).  Every record is checked as check checks it; a SOURCE that is
not the catalogue (a tar, zip, bzip2, xz or compress archive, another
record length, a web page, binary data) is refused with what it is and
the next step, and nothing is written.  Deleted records and unknown
magnitudes are notes, as in the real catalogue.  A failure is one line on
standard error; the findings behind it are on standard output.

The module is loaded first.  DIR/SAO is written to a temporary file in
DIR (.SAO.partial.XXXXXX.SAO) and flushed to the disk; the module then
reads that file as a host reads DIR/SAO, and only when its table is the
records written, star for star, is the file renamed over DIR/SAO.  A
failure at any point (a module that cannot be loaded or refuses the file,
a full disk, a corrupt gzip stream, an interrupt) leaves no partial file,
and an SAO that was there stays as it was.  DIR is created if it is
missing.  Partial files that an earlier install that was killed left in
DIR are removed, and named.  The module's count, name and epoch are
shown.  On a terminal, the progress is shown: a percentage of a SOURCE of
known size, then the check, the write and the flush to the disk.

  --force         replace a file SAO that is already in DIR
)",
    {"--force", "--module"},
    install,
    true};
static_assert(takes_known_options(install_command));

} // namespace stars_probe
