// SPDX-License-Identifier: MIT
// stars-probe: installs, shows, checks and charts what a stars module makes
// of a catalogue.  It is a host like any other: it loads the module by its path,
// calls orvane_stars_table_read on a header of its own and frees the table.
//
// This file reads the command line: the table of commands, the options they
// take, the help and the manual page made from them, and the call of the
// command named.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"
#include "platform.hpp"

namespace {

using namespace stars_probe;

template <typename T> T parsed(std::string_view text, const char *what) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        fail(std::string("not a valid ") + what + ": " + std::string(text));
    }
    return value;
}

// An option: its name, whether the argument after it is its value, and what
// it sets.
struct option {
    std::string_view name;
    bool takes_value;
    void (*apply)(command_options &o, const std::string &value);
};

constexpr option known_options[] = {
    {"--module", true, [](command_options &o, const std::string &value) { o.module = value; }},
    {"--format", true,
     [](command_options &o, const std::string &value) {
         if (value != "csv" && value != "json") {
             fail("--format takes csv or json, not " + value);
         }
         o.format = value;
     }},
    {"--sao", true,
     [](command_options &o, const std::string &value) {
         o.sao_numbers.push_back(parsed<long>(value, "catalogue number"));
     }},
    {"--max", true,
     [](command_options &o, const std::string &value) {
         o.max_listed = parsed<std::size_t>(value, "count");
     }},
    {"-o", true, [](command_options &o, const std::string &value) { o.output = value; }},
    {"--limit", true,
     [](command_options &o, const std::string &value) {
         o.limit = parsed<double>(value, "magnitude");
     }},
    {"--count", true,
     [](command_options &o, const std::string &value) {
         o.count = parsed<std::size_t>(value, "count");
     }},
    {"--seed", true,
     [](command_options &o, const std::string &value) {
         o.seed = parsed<std::uint64_t>(value, "seed");
     }},
    {"--force", false, [](command_options &o, const std::string &) { o.force = true; }},
};

constexpr const option *find_option(std::string_view name) {
    for (const option &candidate : known_options) {
        if (candidate.name == name) {
            return &candidate;
        }
    }
    return nullptr;
}

// The most options any one command takes, besides --help and -h.
constexpr std::size_t most_options = 3;

// A command: its name, its purpose (its line in the program's help), its
// own help (the usage line after "stars-probe NAME", then the rest), the
// options it takes besides --help and -h (the unused places null), the
// function that runs it, and whether it takes a SOURCE before its DIR.
struct command {
    std::string_view name;
    std::string_view purpose;
    std::string_view synopsis;
    std::string_view details;
    std::array<const char *, most_options> options;
    int (*run)(const command_options &o);
    bool takes_source = false;

    constexpr bool takes(std::string_view option_name) const {
        return std::any_of(options.begin(), options.end(), [&](const char *taken) {
            return taken != nullptr && taken == option_name;
        });
    }
};

constexpr command commands[] = {
    {"install",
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
  --module PATH   the stars module to load (default: the one beside this
                  program)
)",
     {"--force", "--module"},
     install,
     true},

    {"summary",
     "what the module's call returned, ranges, classes, brightest stars",
     "DIR [--module PATH]",
     R"(Calls the module on DIR and shows the result, the header (count, name,
epoch), the ranges of right ascension, declination and magnitude, the stars
of each spectral class and the ten brightest stars.

  --module PATH   the stars module to load (default: stars_SAO.so beside
                  this program)
)",
     {"--module"},
     summary},

    {"dump",
     "the table as CSV or JSON lines, every number exact",
     "DIR [--format csv|json] [--sao N]... [--module PATH]",
     R"(Writes the module's table: CSV with a header row (the default) or one JSON
object a line.  Every number is written so that it reads back to the same
double, bit for bit; a value that is not finite is written as nan, inf or
-inf (in JSON as a string).

  --format F      csv or json
  --sao N         only the star with catalogue number N; may be repeated
  --module PATH   the stars module to load
)",
     {"--module", "--format", "--sao"},
     dump},

    {"check",
     "the catalogue file itself, record by record: what to fix first",
     "DIR [--max N]",
     R"(Reads the file DIR/SAO itself, record by record, with the module's own
decoder, and reports what a user must know before trusting it.  The file's
layout is recognised as the module recognises it (205-byte records ending
in a line feed, or 206-byte ones ending in CR LF); a file in neither is
named for what it looks like (gzip data, a zip archive, a web page, lines
of another length), with the command that makes a catalogue of it.  Then:
a file without a whole record, bytes after the last whole record, records
whose line does not end in column 205, line feeds and NUL bytes inside
records, fields without a number, values out of range and catalogue
numbers out of order; and, as notes, CR LF line ends, records flagged
deleted and unknown magnitudes (99.9), which the real catalogue has too.
Each finding names the record (counting from 1) and the columns.

  --max N         list at most N findings of each kind (default 20)

Exit status: 0 for a clean file (notes only), 1 for a file with findings,
2 when the file cannot be read or the report cannot be written.
)",
     {"--max"},
     check},

    {"chart",
     "an all-sky chart of the table as SVG",
     "DIR -o FILE.svg [--limit MAG] [--module PATH]",
     R"(Draws the module's table as an all-sky chart in the Hammer-Aitoff
equal-area projection, right ascension increasing to the left, with a grid
of hours and degrees; each star a disc whose area grows with its brightness,
coloured by spectral class.

  -o FILE         the SVG file to write
  --limit MAG     only stars brighter than magnitude MAG
  --module PATH   the stars module to load
)",
     {"--module", "-o", "--limit"},
     chart},

    {"sample",
     "write a SYNTHETIC catalogue (not the real stars) in the file's layout",
     "DIR [--count N] [--seed S] [--force]",
     R"(Writes DIR/SAO: a SYNTHETIC catalogue, not the real stars, in the file's
exact layout (all 204 columns filled plausibly, positions consistent with
each other), the same for the same seed.  As install does, it writes a
temporary file in DIR and renames it over DIR/SAO once it is whole.

  --count N       records, 1 to 999999 (default 258997, as many as the
                  real catalogue)
  --seed S        the generator's seed (default 1)
  --force         replace a file SAO that is already there
)",
     {"--count", "--seed", "--force"},
     sample},
};

// Every option a command names is one that the parser knows.
constexpr bool every_option_known() {
    for (const command &c : commands) {
        for (const char *name : c.options) {
            if (name != nullptr && find_option(name) == nullptr) {
                return false;
            }
        }
    }
    return true;
}
static_assert(every_option_known());

const command *find_command(std::string_view name) {
    for (const command &candidate : commands) {
        if (candidate.name == name) {
            return &candidate;
        }
    }
    return nullptr;
}

bool is_help(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}

// The width of the command names' column in the program's help.
constexpr int command_column = 10;

constexpr std::string_view program_description =
    "Installs the SAO catalogue file for a stars module, and shows what the module\n"
    "makes of it.\n";

void print_program_help(std::FILE *to) {
    std::fprintf(to, "usage: stars-probe COMMAND [SOURCE] DIR [OPTIONS]\n\n%.*s\ncommands:\n",
                 static_cast<int>(program_description.size()), program_description.data());
    for (const command &c : commands) {
        std::fprintf(to, "  %-*.*s%.*s\n", command_column, static_cast<int>(c.name.size()),
                     c.name.data(), static_cast<int>(c.purpose.size()), c.purpose.data());
    }
    std::fputs("\n'stars-probe COMMAND --help' tells more of each; 'stars-probe --version'\n"
               "gives the version.\n",
               to);
}

void print_command_help(const command &c) {
    std::printf("usage: stars-probe %.*s %.*s\n\n%.*s", static_cast<int>(c.name.size()),
                c.name.data(), static_cast<int>(c.synopsis.size()), c.synopsis.data(),
                static_cast<int>(c.details.size()), c.details.data());
}

// Text for roff: backslashes and hyphens escaped, no line taken for a
// request.
std::string roff(std::string_view text) {
    std::string out;
    bool line_start = true;
    for (char c : text) {
        if (line_start && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
        line_start = c == '\n';
    }
    return out;
}

// The manual page, stars-probe.1, from the same texts as the help.
void print_manual_page() {
    std::printf(".TH STARS\\-PROBE 1 \"\" \"stars-probe %s\" \"User Commands\"\n"
                ".SH NAME\nstars\\-probe \\- install the SAO catalogue for a stars module and "
                "show what the module makes of it\n.SH SYNOPSIS\n",
                STARS_PROBE_VERSION);
    for (const command &c : commands) {
        std::printf(".B stars\\-probe %s\n%s\n.br\n", roff(c.name).c_str(),
                    roff(c.synopsis).c_str());
    }
    std::printf(".B stars\\-probe\n\\-\\-help | \\-\\-version\n.SH DESCRIPTION\n%s"
                "It is a host like any other: it loads the module by its path, calls\n"
                ".B orvane_stars_table_read\non a header of its own and frees the table.\n"
                ".SH COMMANDS\n",
                roff(program_description).c_str());
    for (const command &c : commands) {
        std::printf(".SS \"stars\\-probe %s %s\"\n%s.\n.PP\n.nf\n%s.fi\n", roff(c.name).c_str(),
                    roff(c.synopsis).c_str(), roff(c.purpose).c_str(), roff(c.details).c_str());
    }
    std::printf(".SH \"EXIT STATUS\"\n0 done (for check, a clean file); 1 check found something "
                "to fix; 2 a usage error or a failure, said in one line on standard error.\n");
}

// The options of `c` from the arguments after its name, in their order: an
// option that `c` does not take, a missing value or a bad one ends the
// program; --help shows the command's help and ends it.
command_options parse_options(const command &c, const std::vector<std::string> &arguments) {
    const std::string name(c.name);
    command_options o;
    std::vector<std::string> places; // SOURCE and DIR, or DIR
    const std::size_t wanted = c.takes_source ? 2 : 1;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string &argument = arguments[k];
        if (is_help(argument)) {
            print_command_help(c);
            std::exit(finished_output());
        }
        if (argument.empty() || argument[0] != '-' || argument == "-") {
            if (places.size() == wanted) {
                fail(c.takes_source ? "one source and one directory only: " + argument
                                    : "one directory only: " + argument);
            }
            places.push_back(argument);
            continue;
        }
        const option *taken = c.takes(argument) ? find_option(argument) : nullptr;
        if (taken == nullptr) {
            fail("unknown option " + argument + " for " + name + " (stars-probe " + name +
                 " --help)");
        }
        if (!taken->takes_value) {
            taken->apply(o, std::string());
        } else if (k + 1 < arguments.size()) {
            taken->apply(o, arguments[++k]);
        } else {
            fail(argument + " needs a value");
        }
    }
    if (places.size() < wanted) {
        fail(name + (c.takes_source ? " needs a source and a directory" : " needs a directory") +
             " (stars-probe " + name + " --help)");
    }
    if (c.takes_source) {
        o.source = places[0];
    }
    o.directory = places.back();
    return o;
}

} // namespace

int main(int argc, char **argv) {
    use_binary_standard_streams();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        print_program_help(stderr);
        return exit_trouble;
    }
    if (is_help(arguments[0])) {
        print_program_help(stdout);
        return finished_output();
    }
    if (arguments[0] == "--version") {
        std::printf("stars-probe %s\n", STARS_PROBE_VERSION);
        return finished_output();
    }
    if (arguments[0] == "--manual-page") {
        print_manual_page();
        return finished_output();
    }
    const command *named = find_command(arguments[0]);
    if (named == nullptr) {
        fail("unknown command " + arguments[0] + " (stars-probe --help lists them)");
    }
    return named->run(parse_options(*named, {arguments.begin() + 1, arguments.end()}));
}
