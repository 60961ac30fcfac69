// SPDX-License-Identifier: MIT
// stars-probe check DIR|FILE: the catalogue file itself, record by record,
// with the module's own decoder: the verdict first, then what to fix.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "catalogue/check.hpp"
#include "catalogue/file_check.hpp"
#include "command_line/options.hpp"
#include "commands/shared/catalogue_place.hpp"
#include "commands/shared/findings_listing.hpp"
#include "platform/printable_text.hpp"
#include "platform/system.hpp"

namespace stars_probe {

namespace {

// "1 star", "258997 stars".
std::string counted(std::size_t count, const char *one, const char *many) {
    // Only exactly 1 takes the singular, so a count of 0 reads "0 stars".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The last part of `path`.
std::string base_name(const std::string &path) {
    // A name without a separator is returned whole, and a path that ends in one gives an empty
    // string.
    std::size_t separator = path.find_last_of(path_separator == '/' ? "/" : "/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The first line of check's report: whether the file is sound and what
// the module makes of it.
std::string check_verdict(const check_report &report, const std::string &file) {
    // This clause is built for every report but used only where it holds: when there are no
    // faults, or when report.module_reads says that the module took the file.
    const std::string module_reads =
        "the module reads " + counted(report.module_records, "star", "stars") + " from " + file;
    // Notes are not faults, so a file with notes alone gets this verdict, with a remark that
    // explains the list that follows.
    if (report.faults() == 0) {
        return "clean: no findings, " + module_reads +
               (report.count(severity::note) == 0
                    ? ""
                    : " (the notes below are normal in the catalogue)");
    }
    // A file can have findings and still be read by the module, as with errata: "not sound: 2
    // findings; the module reads 258997 stars from" the file. The two halves are therefore decided
    // separately.
    return "not sound: " + counted(report.faults(), "finding", "findings") + "; " +
           (report.module_reads ? module_reads
                                : "the module refuses " + file + " (SAO format Error)");
}

// What install does with the file, when there is something to say: it
// refuses it (and why, in a word), or it repairs what is marked so, or it
// installs a file under another name than SAO.
void print_install_line(const check_report &report, const std::string &file) {
    const next_step_names &names = report.settings.names;
    if (!report.installable()) {
        // The pointer is used below without a test, which relies on a report that is not
        // installable having at least one fault.
        const finding *first = report.first_fault();
        std::string also;
        // Equal counts mean that incompleteness is the only reason for the refusal, so --partial
        // alone would lift it. With 1 incomplete finding and 2 other refused ones, 3 is not 1 and
        // the hint is left out.
        if (report.count(severity::refused) == report.count(finding_kind::incomplete)) {
            also = " (stars-probe install --partial takes a partial catalogue as meant)";
        }
        std::printf("install: stars-probe install refuses this file: %s%s\n",
                    kind_title(first->kind), also.c_str());
        return;
    }
    // The command is put together from names.file and names.directory, the forms made for a next
    // command, while the look for an existing catalogue uses directory_path, the plain path.
    // --force is added only where a file is already in the way, because install refuses to replace
    // it otherwise.
    const std::string command =
        "stars-probe install " + names.file + " " + names.directory +
        (path_exists(catalogue_in(names.directory_path)) ? " --force" : "") +
        (report.settings.partial_meant ? " --partial" : "");
    std::string name = base_name(file);
#if defined(_WIN32)
    // The module's open finds SAO in any case on Windows.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
#endif
    // Repairs come first, since the command that makes them also installs the file under the right
    // name. A file already named SAO that needs no repair gets no line at all.
    if (report.count(severity::repaired) != 0) {
        std::printf("install: %s repairs what is marked so below and installs the file as %s\n",
                    printable_text(command).c_str(),
                    printable_text(catalogue_in(names.directory_path)).c_str());
    } else if (name != "SAO") {
        std::printf("name: the module reads only a file named SAO; %s installs this one as %s\n",
                    printable_text(command).c_str(),
                    printable_text(catalogue_in(names.directory_path)).c_str());
    }
}

// The file that DIR, DIR/ or the file itself names.
std::string checked_file(const std::string &named) {
    // A directory stands for the SAO inside it, and anything else that exists is taken as the file
    // itself, whatever its name. Both failures end the program here, so the caller gets a path
    // that existed a moment ago.
    if (is_directory(named)) {
        std::string file = catalogue_in(named);
        if (!path_exists(file)) {
            // The message comes from no_catalogue_in, which is given the directory and not the
            // path of the absent file.
            fail(no_catalogue_in(named));
        }
        return file;
    }
    if (!path_exists(named)) {
        fail("no such file or directory: " + named);
    }
    return named;
}

// What installs that were stopped left beside the catalogue.
void print_left_over(const std::string &directory) {
    for (const std::string &left : partial_files_in(directory)) {
        std::printf("left over: %s, a partial file of an install that was stopped (or is still "
                    "running); the next stars-probe install into this directory removes it\n",
                    printable_text(left).c_str());
    }
}

void print_records(const check_report &report) {
    // A stride of 0 means that no line length was found, so there is nothing to count in.
    if (report.stride == 0) {
        return;
    }
    if (report.module_reads) {
        // The last number is what remains after the whole records: with 3 records of 205 bytes in
        // a file of 700 bytes it is 700 - 615 = 85. The cast makes the argument fit %llu whatever
        // the type of file_bytes.
        std::printf("records: %zu of %zu bytes, %llu bytes after the last whole record\n",
                    report.module_records, report.stride,
                    static_cast<unsigned long long>(report.file_bytes -
                                                    report.module_records * report.stride));
    } else {
        // When the module refuses the file it has no count of its own, so the number is that of
        // the check, and the stride is the length of the first line, which later lines need not
        // share.
        std::printf("records: %zu found, lines of %zu bytes as the first of them\n", report.records,
                    report.stride);
    }
}

// The file's own directory ("." for a name alone).
std::string directory_of(const std::string &named, const std::string &file) {
    if (is_directory(named)) {
        return named;
    }
    // Cutting the base name off stars/SAO leaves stars/, and the loop takes the separator away. It
    // stops at one character, so /SAO gives the root, and after a colon, so C:/SAO gives C:/ and
    // not C:, which would mean another directory on Windows. SAO alone leaves nothing, which
    // becomes "." below.
    std::string directory = file.substr(0, file.size() - base_name(file).size());
    // Without the separator before the name, but the root's own.
    while (directory.size() > 1 &&
           (directory.back() == '/' || directory.back() == path_separator) &&
           directory[directory.size() - 2] != ':') {
        directory.pop_back();
    }
    return directory.empty() ? "." : directory;
}

int check(const command_options &o) {
    // o.directory holds the command's one place, which for check may be the file as well as the
    // directory.
    std::string file = checked_file(o.directory);
    check_settings settings;
    settings.kept = o.max_listed;
    settings.partial_meant = o.partial;
    // The settings have to be complete before check_file runs, as it receives them. Of the names,
    // file and directory are in the form for a command to copy, and directory_path stays plain for
    // looking things up on the disk.
    settings.names.file = path_for_next_step(file);
    settings.names.directory_path = directory_of(o.directory, file);
    settings.names.directory = path_for_next_step(settings.names.directory_path);
    check_report report;
    std::string why;
    // False means that the file could not be read, and the exit status is then 2. Findings in a
    // file that was read are in the report and do not come this way.
    if (!check_file(file, settings, report, why)) {
        fail("cannot read " + file + ": " + why);
    }
    // The finished sentence goes through printable_text as a whole because it contains the file's
    // name.
    std::printf("%s\n", printable_text(check_verdict(report, file)).c_str());
    std::printf("file: %s, %llu bytes\n", printable_text(file).c_str(),
                static_cast<unsigned long long>(report.file_bytes));
    print_install_line(report, file);
    print_left_over(settings.names.directory_path);
    print_records(report);
    print_findings(stdout, report, o.max_listed);
    // Notes alone give 0 and any fault gives 1, but finished_output returns exit_trouble over
    // either when the report could not be written.
    return finished_output(report.faults() == 0 ? exit_clean : exit_findings);
}

} // namespace

// The extern declaration gives the constexpr object below external linkage, which the list of
// commands needs in order to take its address.
extern const command check_command;
constexpr command check_command = {
    "check",
    "the catalogue file itself, record by record: what to fix first",
    "DIR|FILE [--max N] [--partial]",
    R"(Reads the file DIR/SAO (or FILE, named as it is) itself, as the module
reads it and as stars-probe install reads it, record by record with the
module's own decoder, block by block whatever its size, and reports what
a user must know before trusting it.  The first line is the verdict:
clean, or not sound, with whether the module reads the file or refuses
it; the next says what stars-probe install does with it, as a command
that works when copied as printed.  A directory without SAO that holds a
download (sao, sao.dat, sao.dat.gz, SAO.txt, in any case) is told the
command that installs it.

Each finding is of one of four sorts.  Refused: install refuses the file,
for the host would get no table or stars that differ from the file's
text: another kind of file (a zip, a tar, a web page, lines of another
length; named with the command that helps), no whole record, an
incomplete catalogue (one that ends before the published catalogue's
258,997 records numbered 1 to 258,997: a download cut short), lines that
are not records and cannot be put back (a byte lost or added, named once
and not for every record after it), a record cut short at the end, line
feeds and NUL bytes inside records.  Repaired: the module refuses the file
as it is, and install repairs it exactly: gzip-compressed data, text saved
as UTF-16, a UTF-8 byte-order mark, lines with the other layout's line end
(a CR LF copy in which some lines lost their CR, or an LF file with some
CR LF lines), lines whose trailing blanks were stripped (padded back where
the fields then stand in their columns), the last line end lost, padding
after the last record (blank lines, NUL bytes, a Ctrl-Z) as long as a
record.  Errata, which install takes: fields without a number and values
out of range, which the module reads into its defined values, and
catalogue numbers missing or out of order.  Notes, which the real
catalogue has too: CR LF line ends, padding shorter than a record, records
flagged deleted, unknown magnitudes (99.9), and the spectral types that the
module gives class other or subclass 0, counted by their text (the
spectral type is text as the catalogue's sources gave it, and no byte of
it is ever a finding).  Each finding names the record (counting from 1)
and the columns.

  --max N         list at most N findings of each kind (default 20)
  --partial       a catalogue that ends early is meant (a sample's, a
                  part of the sky): a note, not a finding

Exit status: 0 for a clean file (notes only), 1 for a file with findings,
2 when the file cannot be read or the report cannot be written.
)",
    {"--max", "--partial"},
    check};
// This is evaluated while compiling, so a mistake it detects in the command's options stops the
// build instead of showing at run time.
static_assert(takes_known_options(check_command));

} // namespace stars_probe
