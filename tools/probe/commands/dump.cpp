// SPDX-License-Identifier: MIT
// stars-probe dump DIR: the module's table as CSV or JSON lines, every
// number exact.

#include <cmath>
#include <cstdio>
#include <set>
#include <span>
#include <string>

#include "catalogue/record_flags.hpp"
#include "catalogue/spectral_classes.hpp"
#include "command_line/options.hpp"
#include "commands/shared/catalogue_place.hpp"
#include "commands/shared/exact_number.hpp"
#include "commands/shared/module_call.hpp"

#include "platform/printable_text.hpp"

namespace stars_probe {

namespace {

// A number in JSON: exact, and a value that is not finite as a string.
std::string json_number(double v) {
    std::string text = exact(v);
    // JSON has no literal for nan or an infinity, and a bare one would make the whole line
    // unreadable to a parser.
    if (!std::isfinite(v)) {
        text.insert(text.begin(), '"');
        text.push_back('"');
    }
    return text;
}

// A record flagged deleted gives a star of blank fields (right ascension
// and declination 0, the unknown magnitude): each line says whether the
// file flags its record so.
std::string json_line(const orvane_star &s, bool deleted) {
    // The object is put together by hand and class_label goes in unescaped, so the labels must not
    // contain a quotation mark or a backslash.
    return "{\"sao\":" + std::to_string(s.catalogue_number) + ",\"ra\":" + json_number(s.ra) +
           ",\"dec\":" + json_number(s.dec) + ",\"magnitude\":" + json_number(s.magnitude) +
           ",\"class\":\"" + class_label(s.spectral_class) +
           "\",\"subclass\":" + std::to_string(s.spectral_subclass) +
           ",\"deleted\":" + (deleted ? "true" : "false") + "}\n";
}

// The order of the fields has to match the header row that dump writes. The label is not quoted,
// so it must not contain a comma.
std::string csv_line(const orvane_star &s, bool deleted) {
    return std::to_string(s.catalogue_number) + ',' + exact(s.ra) + ',' + exact(s.dec) + ',' +
           exact(s.magnitude) + ',' + class_label(s.spectral_class) + ',' +
           std::to_string(s.spectral_subclass) + ',' + (deleted ? '1' : '0') + '\n';
}

int dump(const command_options &o) {
    called_module called(o);
    // As a set, a number given twice counts once, and the numbers come out in ascending order
    // below.
    std::set<long> wanted(o.sao_numbers.begin(), o.sao_numbers.end());
    std::set<long> found;
    // Any format but json is written as CSV from here on.
    bool json = o.format == "json";
    std::string out;
    if (!json) {
        out += "sao,ra,dec,magnitude,class,subclass,deleted\n";
    }
    std::span<const orvane_star> stars = called.stars();
    // The deleted flags come from the catalogue file and not from the module. They are read for as
    // many records as the table has stars, so that deleted[k] belongs to stars[k]; the two must
    // stay in the same order.
    record_flags flags;
    std::string why;
    if (!read_record_flags(catalogue_in(o.directory), stars.size(), flags, why)) {
        fail("cannot read " + catalogue_in(o.directory) + ": " + why);
    }
    for (std::size_t k = 0; k < stars.size(); ++k) {
        const orvane_star &s = stars[k];
        // An empty set means that no --sao was given, and then every star is written.
        if (!wanted.empty() && wanted.count(s.catalogue_number) == 0) {
            continue;
        }
        found.insert(s.catalogue_number);
        out += json ? json_line(s, flags.deleted[k]) : csv_line(s, flags.deleted[k]);
        // Lines are gathered and written once they pass 1 MiB (1,048,576 bytes), which bounds the
        // memory and spares a write for each star.
        if (out.size() > (1u << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    // This writes the rest, which for a small or empty table is everything, the CSV header
    // included.
    std::fwrite(out.data(), 1, out.size(), stdout);
    // The stars asked for that the table does not hold, after the ones it does.
    std::string missing;
    // With --sao 7 --sao 3 and neither in the table, missing becomes "3, 7".
    for (long number : wanted) {
        if (found.count(number) == 0) {
            missing += (missing.empty() ? "" : ", ") + std::to_string(number);
        }
    }
    // Standard output is flushed before the message goes to standard error, so the stars come
    // first where both reach one terminal. A failed write keeps its status of 2 and the missing
    // stars are then not reported.
    int status = finished_output();
    if (!missing.empty() && status == exit_clean) {
        std::fprintf(stderr, "stars-probe: no star with catalogue number %s in %s\n",
                     missing.c_str(), printable_text(catalogue_in(o.directory)).c_str());
        return exit_findings;
    }
    return status;
}

} // namespace

// Declared extern first, because constexpr alone would keep the object private to this source file
// and the command list could not refer to it.
extern const command dump_command;
constexpr command dump_command = {
    "dump",
    "the table as CSV or JSON lines, every number exact",
    "DIR [--format csv|json] [--sao N]... [--module PATH]",
    R"(Writes the module's table: CSV with a header row (the default) or one JSON
object a line.  The last field says whether the file flags the star's
record deleted (such a star is of blank fields: right ascension and
declination 0, the unknown magnitude 99.9): 1 or 0 in CSV, true or false
in JSON.  Every number is written so that it reads back to the same
double, bit for bit; a value that is not finite is written as nan, inf or
-inf (in JSON as a string).  A number given with --sao that no star of the
table has is named on standard error, after the stars that are there, and
the exit status is 1.

  --format F      csv or json
  --sao N         only the star with catalogue number N; may be repeated
)",
    {"--module", "--format", "--sao"},
    dump};
// The build stops here if the options listed above fail the test.
static_assert(takes_known_options(dump_command));

} // namespace stars_probe
