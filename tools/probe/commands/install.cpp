// SPDX-License-Identifier: MIT
// stars-probe install SOURCE DIR: DIR/SAO made from the catalogue as
// downloaded, checked, loaded by the module and put in place whole.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/installable.hpp"
#include "catalogue/installation.hpp"
#include "catalogue/record_check.hpp"
#include "catalogue/source.hpp"
#include "command_line/options.hpp"
#include "commands/shared/catalogue_place.hpp"
#include "commands/shared/exact_number.hpp"
#include "commands/shared/findings_listing.hpp"
#include "commands/shared/module_call.hpp"
#include "commands/install_progress.hpp"
#include "platform/printable_text.hpp"
#include "platform/system.hpp"
#include "sao_layout.hpp"

namespace stars_probe {

namespace {

// This is for messages only; the reading code is given the source as typed.
std::string source_name(const std::string &source) {
    return source == "-" ? std::string("standard input") : source;
}

// Ends the program where DIR cannot take the catalogue: DIR/SAO for DIR
// (the module would look for DIR/SAO/SAO), a DIR that is a file, an SAO
// that is a directory, an SAO there without --force.
void refuse_unusable_target(const command_options &o, const std::string &file) {
    const std::string &directory = o.directory;
    // directory_meant returns a value where DIR looks like the catalogue file itself. A directory
    // that really exists under such a name is accepted, which is why the message ends by saying to
    // make it first.
    if (std::optional<std::string> meant = directory_meant(directory);
        meant && !is_directory(directory)) {
        // The suggested command repeats --force and --partial when they were given, so that
        // copying it asks for the same install. For DIR stars/SAO it names stars as the directory.
        fail(directory +
             " names the catalogue file itself; install takes the directory that "
             "holds it: stars-probe install " +
             quoted_for_shell(o.source) + " " + quoted_for_shell(*meant) +
             (o.force ? " --force" : "") + (o.partial ? " --partial" : "") +
             " (for a new directory named SAO, make it first)");
    }
    // Only something that exists and is no directory is refused; a missing DIR passes and is
    // created later by install.
    if (path_exists(directory) && !is_directory(directory)) {
        fail(directory + " is not a directory");
    }
    // This is tested apart from --force, since a file cannot be renamed over a directory whatever
    // the options say.
    if (is_directory(file)) {
        fail("cannot install as " + file +
             ": it is a directory, where the catalogue file goes; "
             "move it away or remove it first");
    }
    refuse_to_replace(file, o.force);
}

// Why install refuses a report's catalogue, in one line: the first
// finding of the first kind that it refuses.
std::string refusal(const check_report &report) {
    // The kinds are tried in the order of their enumerators, so that order decides which refusal
    // is named when there are several. The cast needs the enumerators to run from 0 without a gap
    // up to finding_kinds.
    for (std::size_t k = 0; k < finding_kinds; ++k) {
        auto kind = static_cast<finding_kind>(k);
        const finding_tally &tally = report.of(kind);
        // The test for an empty list also protects the call of front below.
        if (severity_of(kind) != severity::refused || tally.first.empty()) {
            continue;
        }
        const finding &first = tally.first.front();
        // The text of this kind completes the sentence by itself, so neither a title nor a record
        // number is put before it.
        if (kind == finding_kind::not_a_catalogue) {
            return "it is " + first.text;
        }
        // Record 0 marks a finding that belongs to no single record, and its number is left out. A
        // finding in record 12 reads as the title, then "record 12:", then the text.
        std::string why =
            std::string(kind_title(kind)) + ": " +
            (first.record == 0 ? "" : "record " + std::to_string(first.record) + ": ") + first.text;
        if (kind == finding_kind::incomplete) {
            why += ", or give --partial where a partial catalogue is meant";
        }
        return why;
    }
    // This is reached only when no refused finding was kept; the caller asks for a refusal only
    // when the report is not installable.
    return "";
}

// SOURCE read, decompressed, decoded, checked and repaired into
// `catalogue`; any failure ends the program, saying that `untouched`
// holds.
void read_and_prepare(const command_options &o, const std::string &untouched,
                      progress_line &progress, installable_catalogue &catalogue) {
    check_settings settings;
    // Five findings of each kind are kept, the same number that print_findings is asked for below.
    // print_errata lists from these kept findings too, so this also sets how many stars it can
    // name.
    settings.kept = 5;
    settings.partial_meant = o.partial;
    // Standard input has no path that a next command could use, so the name stays at its default.
    if (o.source != "-") {
        settings.names.file = path_for_next_step(o.source);
    }
    settings.names.directory = path_for_next_step(o.directory);
    settings.names.directory_path = o.directory;
    std::string why;
    // The callback passes the progress on while the source is read. Whether the reading worked and
    // whether the catalogue may be installed are two questions: read answers the first, the report
    // the second.
    bool read = prepare_catalogue(o.source, settings, catalogue, why,
                                  [&](const source_progress &so_far, std::size_t records) {
                                      progress.reading(so_far, records);
                                  });
    if (read) {
        progress.checked(catalogue.report.records);
    }
    // The progress line is finished before anything else is printed, and on failure too, because
    // fail ends the program and would leave no later chance.
    progress.finish();
    if (!read) {
        fail("cannot install from " + source_name(o.source) + ": " + why + "; " + untouched);
    }
    if (!catalogue.report.installable()) {
        // What is not the catalogue at all is said in the one line; the
        // findings behind any other refusal are listed.
        const check_report &report = catalogue.report;
        // The listing is skipped when each refused finding is of these two kinds, as the closing
        // line already says it all: 1 refused and 1 not_a_catalogue gives 1 = 1 + 0. With 3
        // refused findings of other kinds, 3 is not 0 and they are printed. The listing has to
        // come before fail, which does not return.
        if (report.count(severity::refused) != report.count(finding_kind::not_a_catalogue) +
                                                   report.count(finding_kind::no_whole_record)) {
            print_findings(stdout, report, 5);
        }
        fail(source_name(o.source) + " is not installed: " + refusal(catalogue.report) + "; " +
             untouched);
    }
}

void print_partial_file_cleanup(const std::string &directory) {
    // The removal itself happens here, not only the report of it. install calls this once DIR
    // exists and before it writes a partial file of its own.
    partial_file_cleanup cleanup = remove_partial_files(directory);
    // A file that could not be removed is named with the reason, and the install goes on.
    for (const partial_file_cleanup::left_file &left : cleanup.left) {
        std::printf("left %s: %s\n", printable_text(left.path).c_str(), left.why.c_str());
    }
    // Nothing is printed when there was nothing to remove. Names are joined with commas, so two
    // files read "2 partial files" followed by both names.
    if (!cleanup.removed.empty()) {
        std::string names;
        for (const std::string &name : cleanup.removed) {
            names += (names.empty() ? "" : ", ") + name;
        }
        std::printf("removed from %s %zu partial file%s that an install that did not finish "
                    "left: %s\n",
                    printable_text(directory).c_str(), cleanup.removed.size(),
                    cleanup.removed.size() == 1 ? "" : "s", printable_text(names).c_str());
    }
}

// What was repaired on the way, as install's report names it: " (...)",
// or "" when the source was the catalogue's own layout as it is.
std::string repairs_made(const installable_catalogue &catalogue) {
    const check_report &report = catalogue.report;
    std::vector<std::string> repairs;
    // Zero layers make the condition false and add nothing. One layer reads "decompressed from
    // gzip", and two add "2 times (gzip data inside gzip data)".
    if (unsigned layers = catalogue.forms.gzip_layers) {
        repairs.push_back(layers == 1 ? std::string("decompressed from gzip")
                                      : "decompressed from gzip " + std::to_string(layers) +
                                            " times (gzip data inside gzip data)");
    }
    using text = source_forms::text;
    // Whatever is neither as_is nor utf8_with_mark is reported as UTF-16, so a further encoding in
    // source_forms::text would need a branch of its own here.
    if (catalogue.forms.encoding == text::utf8_with_mark) {
        repairs.push_back("the byte-order mark at the start dropped");
    } else if (catalogue.forms.encoding != text::as_is) {
        repairs.push_back("decoded from UTF-16");
    }
    // This speaks for a file whose layout is CR LF as a whole; single lines that differ from the
    // rest are counted as mixed_line_ends below.
    if (report.layout == stars_sao::record_layout::crlf) {
        repairs.push_back("CR LF line ends written as line feeds");
    }
    // A count of 0 adds nothing, 1 adds the first phrase as it stands, and a larger one puts the
    // number before the second: 3 stripped lines give "3 lines padded back to 204 columns".
    auto counted = [&](finding_kind kind, const char *one, const char *many) {
        if (std::size_t n = report.count(kind)) {
            repairs.push_back(n == 1 ? std::string(one) : std::to_string(n) + " " + many);
        }
    };
    counted(finding_kind::mixed_line_ends,
            "a line with the other line end written with a line feed",
            "lines with the other line end written with line feeds");
    counted(finding_kind::stripped_blanks, "a line padded back to 204 columns",
            "lines padded back to 204 columns");
    counted(finding_kind::last_line_end_lost, "the last line end added", "last line ends added");
    // The padding is taken from fields of the report and not from counts of findings, so it does
    // not go through the helper above.
    if (std::size_t lines = report.padding_lines) {
        repairs.push_back(std::to_string(lines) + " blank line" + (lines == 1 ? "" : "s") +
                          " at the end dropped");
    }
    if (std::size_t nuls = report.padding_nul_bytes) {
        repairs.push_back(std::to_string(nuls) + " NUL byte" + (nuls == 1 ? "" : "s") +
                          " at the end dropped");
    }
    if (report.padding_ctrl_z != 0) {
        repairs.push_back("the Ctrl-Z at the end dropped");
    }
    std::string how;
    // The first repair opens the bracket and the others follow a comma, as in " (decompressed from
    // gzip, the Ctrl-Z at the end dropped)". Without repairs how stays empty and no bracket is
    // closed.
    for (const std::string &repair : repairs) {
        how += (how.empty() ? " (" : ", ") + repair;
    }
    return how.empty() ? how : how + ")";
}

// The errata that install took, with the stars they are: a line a kind.
void print_errata(const installable_catalogue &catalogue) {
    const check_report &report = catalogue.report;
    for (std::size_t k = 0; k < finding_kinds; ++k) {
        auto kind = static_cast<finding_kind>(k);
        const finding_tally &tally = report.of(kind);
        // The refused kinds cannot occur here, because read_and_prepare has ended the program for
        // them; repairs and notes are printed elsewhere.
        if (severity_of(kind) != severity::erratum || tally.count == 0) {
            continue;
        }
        std::string stars;
        for (const finding &f : tally.first) {
            // Records count from 1, so record 3 starts after two record lengths. This holds
            // because catalogue.bytes is the repaired text, in which the records all have the same
            // length. For record 0 the value has no meaning, and the test below discards it before
            // it is used.
            std::size_t at = (f.record - 1) * stars_sao::record_length;
            // The number is read from the bytes to be installed, not from the source. It stays
            // empty for a place outside them or where the field gives none, and the SAO part is
            // then left out of the line.
            std::optional<long> number =
                f.record == 0 || at >= catalogue.bytes.size()
                    ? std::nullopt
                    : catalogue_number_of(catalogue.bytes.data() + at, stars_sao::record_length);
            stars +=
                (stars.empty() ? "" : "; ") + std::string("record ") + std::to_string(f.record) +
                (number ? " (SAO " + std::to_string(*number) + ")" : std::string()) + ": " + f.text;
        }
        // tally.count is the full number, while tally.first holds only the findings that were
        // kept. With 8 errata of a kind and 5 kept, the line says 8, describes five and ends in ";
        // ...".
        std::printf("erratum, installed as the module reads it: %s: %zu: %s%s\n", kind_title(kind),
                    tally.count, stars.c_str(), tally.count > tally.first.size() ? "; ..." : "");
    }
}

void print_report(const command_options &o, const std::string &file,
                  const installable_catalogue &catalogue, const module_header &header) {
    // The division comes out even only because the prepared bytes consist of whole records and
    // nothing else.
    std::size_t records = catalogue.bytes.size() / stars_sao::record_length;
    std::printf("installed %s: %zu records, %zu bytes, from %s%s\n", printable_text(file).c_str(),
                records, catalogue.bytes.size(), printable_text(source_name(o.source)).c_str(),
                repairs_made(catalogue).c_str());
    print_errata(catalogue);
    const check_report &report = catalogue.report;
    // This kind is counted when --partial was given and the catalogue does end early, so the
    // option alone does not bring the line out.
    if (report.count(finding_kind::partial_catalogue) != 0) {
        std::printf(
            "a part of the catalogue, as meant: %s\n",
            counted_records(report.records, report.first_number, report.last_number).c_str());
    }
    std::size_t deleted = report.count(finding_kind::deleted);
    std::size_t unknown = report.count(finding_kind::unknown_magnitude);
    std::size_t unnamed = report.count(finding_kind::unnamed_class);
    std::size_t no_digit = report.count(finding_kind::no_subclass_digit);
    // One note of any of the four kinds prints the whole line, with zeros for the others.
    if (deleted + unknown + unnamed + no_digit != 0) {
        std::printf("notes: records flagged deleted %zu, unknown magnitudes (99.9) %zu, spectral "
                    "classes other %zu, no subclass digit %zu, as in the real catalogue "
                    "(stars-probe check lists them)\n",
                    deleted, unknown, unnamed, no_digit);
    }
    // What the module made of the file before it was renamed into place.
    std::printf("module: %s\n", printable_text(o.module).c_str());
    // The epoch is compared for exact equality with the module's constant, so a value that is
    // merely near J2000 is printed without the remark.
    std::printf("count: %d\nname: \"%s\"\nepoch: %s%s\n", header.count, header.name.c_str(),
                exact(header.epoch).c_str(),
                header.epoch == ORVANE_STARS_EPOCH_J2000 ? " (J2000.0)" : "");
    // The comparison itself is not made here: the sentence is true because install prints the
    // report only after write_read_and_rename has succeeded. A call from anywhere else would have
    // to keep to that.
    std::printf("table: the same as the %zu records written, star for star\n", records);
}

int install(const command_options &o) {
    const std::string file = catalogue_in(o.directory);
    // The target is examined before the module is loaded or the source read, so a wrong DIR is
    // reported without the wait for a large download to be decoded.
    refuse_unusable_target(o, file);
    // The sentence is fixed now, while the state of DIR/SAO is still the one found at the start,
    // and is then added to the failures that follow.
    const std::string untouched =
        path_exists(file) ? file + " is as it was" : "nothing was written";

    // The module first: for one that cannot be loaded nothing is read or
    // written.
    std::string why;
    stars_module module;
    if (!module.load(o.module, why)) {
        fail(module_load_failure(o.module, why) + "; " + untouched);
    }
    installable_catalogue catalogue;
    progress_line progress;
    // When this returns, catalogue holds bytes that may be installed; every other outcome has
    // ended the program with nothing written to DIR.
    read_and_prepare(o, untouched, progress, catalogue);

    // The missing directories have to be listed before they are made, since afterwards none is
    // missing. The list is what lets a failed install take back exactly the directories it
    // created.
    std::vector<std::string> created = missing_directories(o.directory);
    if (!make_directories(o.directory, why)) {
        fail("cannot create the directory " + o.directory + ": " + why);
    }
    // This needs the directory to exist, so it stands after make_directories.
    print_partial_file_cleanup(o.directory);
    module_header header;
    // An empty string means success, and only then does header describe the file in place. Without
    // --force the mode is keep_existing, although a file SAO was refused earlier, because one may
    // have appeared while the source was read.
    std::string failure =
        write_read_and_rename(file, catalogue.bytes, o.module, module, progress,
                              o.force ? commit_mode::replace : commit_mode::keep_existing, header);
    if (!failure.empty()) {
        // Only directories that this run created are tried, and only empty ones go. Nested ones
        // need the inner directory first, so the order of the list matters.
        for (const std::string &made : created) {
            remove_empty_directory(made);
        }
        fail(failure + "; " + untouched);
    }
    print_report(o, file, catalogue, header);
    // The catalogue is already in place here, so a status of exit_trouble from this call means
    // that the report was not written, not that the install was undone.
    return finished_output();
}

} // namespace

// The list of commands refers to this object from another source file; without the extern
// declaration constexpr would give it internal linkage and the link would fail.
extern const command install_command;
constexpr command install_command = {
    "install",
    "make DIR/SAO from the catalogue as downloaded, checked and loaded",
    "SOURCE DIR [--force] [--module PATH]",
    R"(Makes DIR/SAO, the file the module reads, from SOURCE: the catalogue as
published, a file or - for standard input.  DIR is the directory, not the
file: a DIR whose last part is SAO and that is not a directory is refused
with the command meant.  SOURCE is read as check reads it, and install
refuses only what would give the host no table or stars that differ from
the file's text (check's refused findings: another kind of file, lines
that are not records and cannot be put back, line feeds or NUL bytes
inside records, a record cut short, an incomplete catalogue); the
findings behind a refusal are on standard output, the refusal is one line
on standard error, and nothing is written.  What a download or an editor
plainly did is repaired exactly, and named in the report: gzip
compression (more than once too, known by its first bytes, whatever its
name), text saved as UTF-16, a UTF-8 byte-order mark, CR LF line ends and
lines with the other line end (all written with line feeds), lines whose
trailing blanks were stripped (padded back to 204 columns where the
fields then stand in their columns), the last line end lost, and blank
lines, NUL bytes or a Ctrl-Z after the last record (dropped).  Errata
(fields without a number, values out of range, catalogue numbers missing
or out of order) are installed as the module reads them, and the report
names the stars.  Deleted records and unknown magnitudes are notes, as in
the real catalogue.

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
  --partial       install a catalogue that ends before the published
                  catalogue's last record (258,997 records numbered 1 to
                  258,997), as a part meant; without it such a file, a
                  download cut short, is refused
)",
    {"--force", "--module", "--partial"},
    install,
    true};
// A false result is a compile error, so the options listed above are tested before the program can
// run.
static_assert(takes_known_options(install_command));

} // namespace stars_probe
