// SPDX-License-Identifier: MIT
// stars-probe check DIR|FILE: the catalogue file itself, record by record,
// with the module's own decoder: the verdict first, then what to fix.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "catalogue/check.hpp"
#include "command_line/options.hpp"
#include "commands/shared/catalogue_place.hpp"
#include "commands/shared/findings_listing.hpp"
#include "platform/system.hpp"

namespace stars_probe {

namespace {

// "1 star", "258997 stars".
std::string counted(std::size_t count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The first line of check's report: whether the file is sound and what
// the module makes of it.
std::string check_verdict(const check_report &report, const std::string &file) {
    const std::string module_reads =
        "the module reads " + counted(report.records, "star", "stars") + " from " + file;
    if (report.faults() == 0) {
        return "clean: no findings, " + module_reads +
               (report.findings.empty() ? "" : " (the notes below are normal in the catalogue)");
    }
    return "not sound: " + counted(report.faults(), "finding", "findings") + "; " +
           (report.module_reads ? module_reads
                                : "the module refuses " + file + " (SAO format Error)");
}

// The last part of `path`.
std::string base_name(const std::string &path) {
    std::size_t separator = path.find_last_of(path_separator == '/' ? "/" : "/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The file that DIR, DIR/ or the file itself names.
std::string checked_file(const std::string &named) {
    if (is_directory(named)) {
        std::string file = catalogue_in(named);
        if (!path_exists(file)) {
            fail(no_catalogue_in(named));
        }
        return file;
    }
    if (!path_exists(named)) {
        fail("no such file or directory: " + named);
    }
    return named;
}

// A file under another name than the one the module reads, with the
// command that installs it as SAO.
void print_name_note(const std::string &file) {
    std::string name = base_name(file);
#if defined(_WIN32)
    // The module's open finds SAO in any case on Windows.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
#endif
    if (name != "SAO") {
        std::printf("name: the module reads only a file named SAO; stars-probe install %s DIR "
                    "installs this one as DIR/SAO\n",
                    file.c_str());
    }
}

// What installs that were stopped left beside the catalogue.
void print_left_over(const std::string &named, const std::string &file) {
    const std::string directory =
        is_directory(named) ? named : file.substr(0, file.size() - base_name(file).size());
    for (const std::string &left : partial_files_in(directory.empty() ? "." : directory)) {
        std::printf("left over: %s, a partial file of an install that was stopped (or is still "
                    "running); the next stars-probe install into this directory removes it\n",
                    left.c_str());
    }
}

void print_records(const check_report &report) {
    if (report.stride == 0) {
        return;
    }
    if (report.count(finding_kind::misplaced_line_end) == 0) {
        std::printf("records: %zu of %zu bytes, %zu bytes after the last whole record\n",
                    report.records, report.stride, report.trailing_bytes);
    } else {
        std::printf("records: %zu found, not all of %zu bytes (%zu whole records and %zu "
                    "bytes after them by the length alone)\n",
                    report.records_found, report.stride, report.records, report.trailing_bytes);
    }
}

int check(const command_options &o) {
    std::string file = checked_file(o.directory);
    std::string bytes;
    std::string why;
    if (!read_regular_file(file, bytes, why)) {
        fail("cannot read " + file + ": " + why);
    }
    check_report report = check_catalogue(bytes);
    std::printf("%s\n", check_verdict(report, file).c_str());
    std::printf("file: %s, %zu bytes\n", file.c_str(), bytes.size());
    print_name_note(file);
    print_left_over(o.directory, file);
    print_records(report);
    print_findings(stdout, report, o.max_listed);
    return finished_output(report.faults() == 0 ? exit_clean : exit_findings);
}

} // namespace

extern const command check_command;
constexpr command check_command = {
    "check",
    "the catalogue file itself, record by record: what to fix first",
    "DIR|FILE [--max N]",
    R"(Reads the file DIR/SAO (or FILE, named as it is) itself, record by record,
with the module's own decoder, and reports what a user must know before
trusting it.  The first line is the verdict: clean, or not sound, with
whether the module reads the file or refuses it.  A directory without SAO
that holds sao, SAO.dat or sao.dat is told the name the module looks for.

The file's layout is recognised as the module recognises it (205-byte
records ending in a line feed, or 206-byte ones ending in CR LF); a file
in neither is named for what it is (gzip data, a zip archive, a web page,
lines of another length), with the command that makes a catalogue of it.
Then, as findings: a UTF-8 byte-order mark, a file without a whole record,
the record where a byte lost or added shifts the records after it, bytes
after the last whole record, line feeds and NUL bytes inside records,
fields without a number, values out of range, catalogue numbers missing or
out of order.  And, as notes, which the real catalogue has too: CR LF line
ends, blank lines after the last record, records flagged deleted, unknown
magnitudes (99.9), and the spectral types that the module gives class
other (O, R, N, S, C, WC, WN, blank) or subclass 0 (a letter alone, a
letter in column 86 as in Ap, Ma or Oe).  Each finding names the record
(counting from 1) and the columns.

  --max N         list at most N findings of each kind (default 20)

Exit status: 0 for a clean file (notes only), 1 for a file with findings,
2 when the file cannot be read or the report cannot be written.
)",
    {"--max"},
    check};
static_assert(takes_known_options(check_command));

} // namespace stars_probe
