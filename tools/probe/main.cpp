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

#include "command_line.hpp"
#include "commands.hpp"
#include "platform.hpp"
#include "sky_chart.hpp"

namespace {

using namespace stars_probe;

// Converts the whole of `text` or ends in a usage error. from_chars stops at the first character
// it cannot use, so "12x" gives 12 with `end` on the x, and the second test refuses it. An empty
// text, a leading space or plus sign, and a number too large for T are refused as well, and so is
// a minus sign when T is unsigned. The conversion does not depend on the locale.
template <typename T> T parsed(std::string_view text, const char *what) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        usage_error(std::string("not a valid ") + what + ": " + std::string(text));
    }
    return value;
}

// An option: its name, whether the argument after it is its value, and what
// it sets.
struct option {
    // Compared whole, so an option and its value are two arguments: "--max 5" is known, "--max=5"
    // is not.
    std::string_view name;
    // When false, apply is called with an empty string and the next argument is read in its own
    // right.
    bool takes_value;
    // A plain function pointer, which a lambda without captures converts to; that lets the table
    // below be constexpr.
    void (*apply)(command_options &o, const std::string &value);
};

// The options of all commands together; which command takes which is in `commands`. Names must
// differ, since find_option returns the first match. An option given twice keeps its last value,
// except --sao, which adds to a list.
constexpr option known_options[] = {
    {"--module", true, [](command_options &o, const std::string &value) { o.module = value; }},
    {"--format", true,
     [](command_options &o, const std::string &value) {
         // Tested before it is stored, so that o.format receives one of the two exact spellings
         // from here; "CSV" in capitals is refused.
         if (value != "csv" && value != "json") {
             usage_error("--format takes csv or json, not " + value);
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
         // Only the form of the number is tested here: parsed accepts whatever fits the type, and
         // the range that sample's help gives is not looked at.
         o.count = parsed<std::size_t>(value, "count");
     }},
    {"--seed", true,
     [](command_options &o, const std::string &value) {
         o.seed = parsed<std::uint64_t>(value, "seed");
     }},
    {"--force", false, [](command_options &o, const std::string &) { o.force = true; }},
};

// The pointer leads into the static table and stays valid for the whole run. It is constexpr so
// that every_option_known can call it while compiling; null means that no option has this name.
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
    // Without a full stop, because the manual page adds one.
    std::string_view purpose;
    // Printed straight after the command's name in the usage line, and used again for the manual's
    // synopsis and section title.
    std::string_view synopsis;
    // Its layout carries meaning for manual_paragraphs: a blank line ends a paragraph, and two
    // spaces before a hyphen start an option entry. It must end in a line feed, since
    // command_details may append the --module line directly.
    std::string_view details;
    // A shorter list leaves null pointers at the end, and one longer than most_options does not
    // compile.
    std::array<const char *, most_options> options;
    // What it returns becomes the program's exit status.
    int (*run)(const command_options &o);
    bool takes_source = false;

    // Decides both what parse_options accepts and whether command_details adds the --module line.
    // The null test has to come first: comparing a null pointer with a string_view would read
    // through it.
    constexpr bool takes(std::string_view option_name) const {
        return std::any_of(options.begin(), options.end(), [&](const char *taken) {
            return taken != nullptr && taken == option_name;
        });
    }
};

// The order here is the order in the program's help and in the manual page. A new command needs
// only an entry here, as the parser, the help and the manual all work from this table; its name
// should stay shorter than command_column, or it runs into its purpose in the list.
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
)",
     {"--force", "--module"},
     install,
     true},

    {"summary",
     "what the module's call returned, ranges, classes, brightest stars",
     "DIR [--module PATH]",
     R"(Calls the module on DIR and shows the result, the header (count, name,
epoch), the records that the file flags deleted (their stars, of blank
fields, are left out of the rest, so that the counts are check's), bytes
after the last whole record (a star that may be missing), the ranges of
right ascension, declination and magnitude, the stars of each spectral
class and the ten brightest stars.  When the module refuses the file, the
reason is one line, with the command that tells more (stars-probe check).

)",
     {"--module"},
     summary},

    {"dump",
     "the table as CSV or JSON lines, every number exact",
     "DIR [--format csv|json] [--sao N]... [--module PATH]",
     R"(Writes the module's table: CSV with a header row (the default) or one JSON
object a line.  Every number is written so that it reads back to the same
double, bit for bit; a value that is not finite is written as nan, inf or
-inf (in JSON as a string).  A number given with --sao that no star of the
table has is named on standard error, after the stars that are there, and
the exit status is 1.

  --format F      csv or json
  --sao N         only the star with catalogue number N; may be repeated
)",
     {"--module", "--format", "--sao"},
     dump},

    {"check",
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
     check},

    {"chart",
     "an all-sky chart of the table as SVG",
     "DIR -o FILE.svg|- [--limit MAG] [--module PATH]",
     R"(Draws the module's table as an all-sky chart in the Hammer-Aitoff
equal-area projection, right ascension increasing to the left, with a grid
of hours and degrees; each star a disc whose area grows with its brightness,
from the faintest drawn to the brightest, coloured by spectral class.  A
caption names the file, the stars drawn and the magnitude limit.  Without
--limit the chart shows the brightest stars, as many as leave the grid and
its labels readable (at most 10000; every star of a smaller table).

  -o FILE         the SVG file to write, replaced whole; - for standard
                  output
  --limit MAG     only stars brighter than magnitude MAG
)",
     {"--module", "-o", "--limit"},
     chart},

    {"sample",
     "write a SYNTHETIC catalogue (not the real stars) in the file's layout",
     "DIR [--count N] [--seed S] [--force]",
     R"(Writes DIR/SAO: a SYNTHETIC catalogue, not the real stars, in the file's
exact layout (all 204 columns filled plausibly, positions consistent with
each other), the same for the same seed.  As install does, it writes a
temporary file in DIR and renames it over DIR/SAO once it is whole, and
makes DIR if it is missing.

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
            // Null marks an unused place, not an unknown option, and must not reach find_option,
            // which takes a string_view.
            if (name != nullptr && find_option(name) == nullptr) {
                return false;
            }
        }
    }
    return true;
}
// A command that names an option missing from known_options stops the build. Without this,
// parse_options would get null from find_option and call the option unknown although the command
// lists it.
static_assert(every_option_known());
// The help text has the number written out as 10000, so a change of the constant must be made
// there too.
static_assert(readable_stars == 10'000, "chart's help gives the number");

// Exact names only, with no abbreviations. "help" is not in the table, so callers deal with it
// before they come here; on null, the caller words the error.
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

// `text` wrapped at word breaks to lines of at most `width` columns, its
// first line starting at column `indent`, every line after it indented by
// as many spaces.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width) {
    std::string out;
    // Starts at `indent`, not 0, because the caller has already filled the first line up to there.
    std::size_t column = indent;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        // For the last word `end` is npos, and substr cuts that length down to what is left.
        std::string_view word = text.substr(at, end == std::string_view::npos ? end : end - at);
        // The 1 is the space before the word. With width 78, a word of 10 letters still fits at
        // column 67 (67 + 1 + 10 = 78) and moves to the next line at column 68. A column equal to
        // `indent` means an empty line, so a word wider than the whole line is put there as it is
        // instead of leaving a blank line before it.
        if (column != indent && column + 1 + word.size() > width) {
            out += '\n' + std::string(indent, ' ');
            column = indent;
        } else if (column != indent) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        // Steps over the one space found; after the last word it goes to the end of the text,
        // which stops the loop.
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    return out;
}

// The width of the option names' column in a command's help.
constexpr std::size_t option_column = 18;

// A command's help after its usage line: its own text, and the --module
// line that every command loading the module shares.
std::string command_details(const command &c) {
    std::string details(c.details);
    if (c.takes("--module")) {
        // The literal that starts the line is 18 characters long, the same as option_column:
        // wrapped counts from that column and indents the following lines by it, so the two must
        // change together.
        details +=
            "  --module PATH   " +
            wrapped("the stars module to load (default: " + default_module_description() + ")",
                    option_column, 78) +
            "\n";
    }
    return details;
}

// The exit statuses, for the program's help and the manual page.
struct exit_status {
    // The number as the shell sees it, printed as it is in the help and the manual.
    int status;
    // Like a command's purpose, it has no full stop, since the manual adds it.
    std::string_view meaning;
};

constexpr exit_status exit_statuses[] = {
    {exit_clean, "done; for check, a clean file (notes only)"},
    {exit_findings, "check found something to fix, or dump was asked with --sao for a star that "
                    "the table does not hold"},
    {exit_trouble, "a failure: a file or directory that cannot be read or written, a module that "
                   "cannot be loaded or refuses the catalogue, output that cannot be written"},
    {exit_usage, "a usage error: an unknown command or option, a missing or extra argument, an "
                 "option's value that is not valid"},
};

// The width of the command names' column in the program's help.
constexpr int command_column = 10;

// Used in two places that both need its final line feed: the help puts an empty line after it, and
// the manual goes on with a sentence on the next line.
constexpr std::string_view program_description =
    "Installs the SAO catalogue file for a stars module, and shows what the module\n"
    "makes of it.\n";

// "help" has no entry in `commands`, so the program's help and the manual each print its line
// separately, from this text.
constexpr std::string_view help_purpose = "this help, or with a COMMAND, that command's help";

// `to` is standard output when help was asked for and standard error when the program was started
// without arguments.
void print_program_help(std::FILE *to) {
    // A string_view need not end in a NUL, so each is printed with its length as the precision,
    // which printf takes as an int.
    std::fprintf(to, "usage: stars-probe COMMAND [SOURCE] DIR [OPTIONS]\n\n%.*s\ncommands:\n",
                 static_cast<int>(program_description.size()), program_description.data());
    for (const command &c : commands) {
        // The first star is the width that pads the name, the second the precision that limits how
        // much is read: "dump" is printed as 4 letters and 6 spaces.
        std::fprintf(to, "  %-*.*s%.*s\n", command_column, static_cast<int>(c.name.size()),
                     c.name.data(), static_cast<int>(c.purpose.size()), c.purpose.data());
    }
    std::fprintf(to, "  %-*s%.*s\n", command_column, "help", static_cast<int>(help_purpose.size()),
                 help_purpose.data());
    std::fputs("\n'stars-probe help COMMAND' or 'stars-probe COMMAND --help' tells more of\n"
               "each; 'stars-probe --version' gives the version.\n\nexit status:\n",
               to);
    for (const exit_status &e : exit_statuses) {
        // Two spaces and a number padded to four make six columns, which is the indent given to
        // wrapped.
        std::fprintf(to, "  %-4d%s\n", e.status, wrapped(e.meaning, 6, 78).c_str());
    }
}

// Writes to standard output; the callers end through finished_output, whose result is the exit
// status.
void print_command_help(const command &c) {
    std::printf("usage: stars-probe %.*s %.*s\n\n%s", static_cast<int>(c.name.size()),
                c.name.data(), static_cast<int>(c.synopsis.size()), c.synopsis.data(),
                command_details(c).c_str());
}

// Text for roff: backslashes and hyphens escaped, no line taken for a
// request.
std::string roff(std::string_view text) {
    std::string out;
    // True at the beginning, as the text may be placed at the start of a line. Where it is not,
    // the mark added below has no width and does no harm.
    bool line_start = true;
    for (char c : text) {
        // A line that begins with a full stop or an apostrophe is a request to roff and would
        // vanish from the page. The zero-width \& before it makes it text: "a-b", line feed, ".c"
        // comes out as "a\-b", line feed, "\&.c".
        if (line_start && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        // A backslash starts an escape in roff, and \e prints one, so C:\Sky is written as
        // C:\eSky.
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            // A bare hyphen may be set as a typographic one, which would spoil options copied from
            // the page; \- stands for the minus sign that a shell expects.
            out += "\\-";
        } else {
            out += c;
        }
        line_start = c == '\n';
    }
    return out;
}

// The manual page's examples: what each one does, and its lines.
struct example {
    std::string_view what;
    // Each line, the last one too, ends in a line feed: the .fi request is printed right after the
    // text and counts only at the start of a line.
    std::string_view lines;
};

constexpr example examples[] = {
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
    {"A chart of the brightest stars, and one of the stars brighter than magnitude 9, made into "
     "a PNG picture:",
     "stars-probe chart ~/sky -o sky.svg\n"
     "stars-probe chart ~/sky --limit 9 -o - | rsvg-convert -o sky.png\n"},
    {"A SYNTHETIC catalogue of 1000 stars, to try a host on:",
     "stars-probe sample /tmp/try --count 1000\n"},
};

// A help text as manual-page paragraphs that the formatter fills to the
// reader's width: each paragraph of the help (blank lines between them) a
// .PP, each option of a list ("  --name VALUE   what", continued under
// "what") a .TP entry, every line without the help's indentation.
std::string manual_paragraphs(std::string_view help) {
    std::string out;
    std::string_view rest = help;
    // Whether a line of the current paragraph or option entry has been seen since the last blank
    // line; only the first line may open a .PP.
    bool in_paragraph = false;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without a line feed leaves `rest` empty, which ends the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::size_t text = line.find_first_not_of(' ');
        // A blank line writes nothing itself; it only lets the next unindented line start a
        // paragraph.
        if (text == std::string_view::npos) {
            in_paragraph = false;
            continue;
        }
        // Exactly two spaces and a hyphen. The continuation lines of a description are indented
        // further and go to the other branch. line[2] exists, as `text` is the position of a
        // character that was found.
        if (text == 2 && line[2] == '-') {
            // An option: its name up to the gap before its description.
            std::size_t gap = line.find("  ", text);
            // The gap is the first pair of spaces, so the single space in "--max N" stays in the
            // name. "  --max N         list at most" becomes .TP, then .B with \-\-max N, then a
            // line beginning "list at most". A line without a gap is all name and has no
            // description.
            std::size_t description =
                gap == std::string_view::npos ? line.size() : line.find_first_not_of(' ', gap);
            // When there is no gap, the length computed here is very large and substr limits it to
            // the rest of the line.
            out += ".TP\n.B " + roff(line.substr(text, gap - text)) + "\n";
            // The minimum covers a name followed by nothing but spaces, where `description` is
            // npos and substr would throw.
            line = line.substr(std::min(description, line.size()));
        } else {
            // An indented line does not open a .PP, which would break it off from the option entry
            // it continues.
            if (!in_paragraph && text == 0) {
                out += ".PP\n";
            }
            line = line.substr(text);
        }
        in_paragraph = true;
        // An option name that stands alone on its line leaves nothing to print, and an empty line
        // would show as a gap in the page.
        if (!line.empty()) {
            out += roff(line) + "\n";
        }
    }
    return out;
}

// The manual page, stars-probe.1, from the same texts as the help; `date`
// is the release's, as the build gives it.
void print_manual_page(std::string_view date) {
    // The headings are written already escaped, and only the date goes through roff. The .nh
    // request turns hyphenation off, so that names and paths are not split at line ends.
    std::printf(".TH STARS\\-PROBE 1 \"%s\" \"stars-probe %s\" \"User Commands\"\n"
                ".nh\n"
                ".SH NAME\nstars\\-probe \\- install the SAO catalogue for a stars module and "
                "show what the module makes of it\n.SH SYNOPSIS\n",
                roff(date).c_str(), STARS_PROBE_VERSION);
    for (const command &c : commands) {
        // .B makes its own line bold and no more, which is why the synopsis follows on a line by
        // itself; .br then keeps each command on a line of its own.
        std::printf(".B stars\\-probe %s\n%s\n.br\n", roff(c.name).c_str(),
                    roff(c.synopsis).c_str());
    }
    std::printf(".B stars\\-probe help\n[COMMAND]\n.br\n"
                ".B stars\\-probe\n\\-\\-help | \\-\\-version\n.SH DESCRIPTION\n%s"
                "It is a host like any other: it loads the module by its path, calls\n"
                ".B orvane_stars_table_read\non a header of its own and frees the table.\n"
                ".SH COMMANDS\n",
                roff(program_description).c_str());
    for (const command &c : commands) {
        // The title is quoted because it contains spaces and .SS would otherwise see several
        // arguments. The details come through command_details, so the shared --module entry
        // appears here as it does in the help.
        std::printf(".SS \"stars\\-probe %s %s\"\n%s.\n%s", roff(c.name).c_str(),
                    roff(c.synopsis).c_str(), roff(c.purpose).c_str(),
                    manual_paragraphs(command_details(c)).c_str());
    }
    std::printf(".SS \"stars\\-probe help [COMMAND]\"\n%s.\n", roff(help_purpose).c_str());
    std::printf(".SH \"EXIT STATUS\"\n");
    for (const exit_status &e : exit_statuses) {
        std::printf(".TP\n.B %d\n%s.\n", e.status, roff(e.meaning).c_str());
    }
    std::printf(".SH EXAMPLES\n");
    for (const example &e : examples) {
        // .nf and .fi keep the line breaks of the commands, which would otherwise be filled into
        // one paragraph; .RS and .RE indent them.
        std::printf(".PP\n%s\n.PP\n.RS\n.nf\n%s.fi\n.RE\n", roff(e.what).c_str(),
                    roff(e.lines).c_str());
    }
    // Hyphens of options and paths are escaped by hand in this literal, because it does not pass
    // through roff; the description of the default module does.
    std::printf(".SH FILES\n"
                ".TP\n.I DIR/SAO\nThe catalogue file that the module reads, named SAO with no "
                "extension: 204 columns and a line feed a record (205 bytes), or with CR LF (206 "
                "bytes).  install and sample write it, check reads it.\n"
                ".TP\n.I DIR\nWhile install or sample writes, a temporary file in DIR holds the "
                "new catalogue; it is renamed to SAO once it is whole and flushed to the disk, "
                "and removed on any failure.\n"
                ".TP\nThe module\n%s: the default of \\-\\-module.\n"
                ".TP\n.I share/man/man1/stars\\-probe.1\nThis page, under the prefix that "
                "cmake \\-\\-install was given.\n",
                roff(default_module_description()).c_str());
}

// The noreturn attribute matters to `help`, which returns int and ends with this call instead of a
// return statement.
[[noreturn]] void show_help_and_end(const command &c) {
    print_command_help(c);
    std::exit(finished_output());
}

// The options of `c` from the arguments after its name, in their order: an
// option that `c` does not take, a missing value or a bad one ends the
// program; --help shows the command's help and ends it.
command_options parse_options(const command &c, const std::vector<std::string> &arguments) {
    const std::string name(c.name);
    command_options o;
    std::vector<std::string> places; // SOURCE and DIR, or DIR
    // How many arguments that are not options the command needs, which is also how many it may
    // have.
    const std::size_t wanted = c.takes_source ? 2 : 1;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string &argument = arguments[k];
        // Arguments are handled from left to right: a mistake before --help is reported first,
        // while --help before the end spares the user the missing directory error.
        if (is_help(argument)) {
            show_help_and_end(c);
        }
        // A lone "-" is a place, as it stands for standard input as a SOURCE. The empty test comes
        // first so that argument[0] is a real character; an empty argument counts as a place too.
        if (argument.empty() || argument[0] != '-' || argument == "-") {
            // Tested before the push, so `places` does not grow beyond `wanted`.
            if (places.size() == wanted) {
                usage_error(c.takes_source ? "one source and one directory only: " + argument
                                           : "one directory only: " + argument);
            }
            places.push_back(argument);
            continue;
        }
        // An option that exists but belongs to another command, such as --seed with chart, is
        // treated like one that does not exist.
        const option *taken = c.takes(argument) ? find_option(argument) : nullptr;
        // The code below depends on usage_error not returning, since it follows `taken` without
        // another test.
        if (taken == nullptr) {
            usage_error("unknown option " + argument + " for " + name + " (stars-probe " + name +
                        " --help)");
        }
        if (!taken->takes_value) {
            taken->apply(o, std::string());
        } else if (k + 1 < arguments.size()) {
            // The value is taken whatever it looks like, which lets "--limit -1" work; it also
            // means that a --help in this place is a value and not a request. The increment keeps
            // the loop from reading it again.
            taken->apply(o, arguments[++k]);
        } else {
            usage_error(argument + " needs a value");
        }
    }
    if (places.size() < wanted) {
        usage_error(name +
                    (c.takes_source ? " needs a source and a directory" : " needs a directory") +
                    " (stars-probe " + name + " --help)");
    }
    if (c.takes_source) {
        o.source = places[0];
    }
    // DIR is the last place with or without a SOURCE. The count was checked above, so `places` is
    // not empty.
    o.directory = places.back();
    return o;
}

// stars-probe help [COMMAND]
int help(const std::vector<std::string> &arguments) {
    // The first element is the word "help" itself, so one command makes a size of 2.
    if (arguments.size() > 2) {
        usage_error("help takes one command only: " + arguments[2]);
    }
    // The size is tested first, so arguments[1] is read only if it exists. "help help" and "help
    // --help" show the program's help, as find_command knows neither word.
    if (arguments.size() == 1 || arguments[1] == "help" || is_help(arguments[1])) {
        print_program_help(stdout);
        return finished_output();
    }
    const command *named = find_command(arguments[1]);
    if (named == nullptr) {
        usage_error("unknown command " + arguments[1] + " (stars-probe --help lists them)");
    }
    show_help_and_end(*named);
}

} // namespace

int main(int argc, char **argv) {
    // Comes before anything is printed, so that all output is written in the same mode.
    use_binary_standard_streams();
    std::vector<std::string> arguments = command_line_arguments(argc, argv);
    // Has to precede the tests below, which read arguments[0]. Starting without a command counts
    // as a usage error, so the help goes to standard error and leaves standard output empty.
    if (arguments.empty()) {
        print_program_help(stderr);
        return exit_usage;
    }
    if (is_help(arguments[0])) {
        print_program_help(stdout);
        return finished_output();
    }
    if (arguments[0] == "help") {
        return help(arguments);
    }
    if (arguments[0] == "--version") {
        std::printf("stars-probe %s\n", STARS_PROBE_VERSION);
        return finished_output();
    }
    // The optional second argument is the date for the page. With more arguments than that, the
    // test fails and the word is reported below as an unknown command.
    if (arguments[0] == "--manual-page" && arguments.size() <= 2) {
        // Both branches become a string_view; the one made from arguments[1] points into
        // `arguments`, which outlives the call.
        print_manual_page(arguments.size() == 2 ? arguments[1] : std::string_view());
        return finished_output();
    }
    const command *named = find_command(arguments[0]);
    if (named == nullptr) {
        usage_error("unknown command " + arguments[0] + " (stars-probe --help lists them)");
    }
    // The command's name is left out of what is passed on. parse_options finishes before `run`
    // starts, so no command begins its work on a faulty command line.
    return named->run(parse_options(*named, {arguments.begin() + 1, arguments.end()}));
}
