// SPDX-License-Identifier: MIT
// stars-probe: shows, checks and charts what a stars module makes of a
// catalogue.  It is a host like any other: it loads the module by its path,
// calls orvane_stars_table_read on a header of its own and frees the table.
//
// This file reads the command line: the table of commands, the options they
// take, the help made from them, and the call of the command named.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands.hpp"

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
// options it takes besides --help and -h (the unused places null),
// and the function that runs it.
struct command {
    std::string_view name;
    std::string_view purpose;
    std::string_view synopsis;
    std::string_view details;
    std::array<const char *, most_options> options;
    int (*run)(const command_options &o);

    constexpr bool takes(std::string_view option_name) const {
        return std::any_of(options.begin(), options.end(), [&](const char *taken) {
            return taken != nullptr && taken == option_name;
        });
    }
};

constexpr command commands[] = {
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
decoder, and reports what a user must know before trusting it: the number
of records and any bytes after the last whole one, lines that end in
carriage return and line feed, line feeds and NUL bytes inside records,
fields without a number, values out of range and catalogue numbers out of
order; and, as notes, records flagged deleted and unknown magnitudes (99.9),
which the real catalogue has too.  Each finding names the record (counting
from 1) and the columns.

  --max N         list at most N findings of each kind (default 20)

Exit status: 0 for a clean file (notes only), 1 for a file with findings,
2 when the file cannot be read.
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
each other), the same for the same seed.

  --count N       records (default 258997, as many as the real catalogue)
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

void print_program_help(std::FILE *to) {
    std::fputs("usage: stars-probe COMMAND DIR [OPTIONS]\n\n"
               "Shows what a stars module makes of the catalogue file SAO in DIR.\n\n"
               "commands:\n",
               to);
    for (const command &c : commands) {
        std::fprintf(to, "  %-*.*s%.*s\n", command_column, static_cast<int>(c.name.size()),
                     c.name.data(), static_cast<int>(c.purpose.size()), c.purpose.data());
    }
    std::fputs("\n'stars-probe COMMAND --help' tells more of each.\n", to);
}

void print_command_help(const command &c) {
    std::printf("usage: stars-probe %.*s %.*s\n\n%.*s", static_cast<int>(c.name.size()),
                c.name.data(), static_cast<int>(c.synopsis.size()), c.synopsis.data(),
                static_cast<int>(c.details.size()), c.details.data());
}

// The options of `c` from the arguments after its name, in their order: an
// option that `c` does not take, a missing value or a bad one ends the
// program; --help shows the command's help and ends it.
command_options parse_options(const command &c, const std::vector<std::string> &arguments) {
    const std::string name(c.name);
    command_options o;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string &argument = arguments[k];
        if (is_help(argument)) {
            print_command_help(c);
            std::exit(exit_clean);
        }
        if (argument.empty() || argument[0] != '-') {
            if (!o.directory.empty()) {
                fail("one directory only: " + argument);
            }
            o.directory = argument;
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
    if (o.directory.empty()) {
        fail(name + " needs a directory (stars-probe " + name + " --help)");
    }
    return o;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        print_program_help(stderr);
        return exit_trouble;
    }
    if (is_help(arguments[0])) {
        print_program_help(stdout);
        return exit_clean;
    }
    const command *named = find_command(arguments[0]);
    if (named == nullptr) {
        fail("unknown command " + arguments[0] + " (stars-probe --help lists them)");
    }
    return named->run(parse_options(*named, {arguments.begin() + 1, arguments.end()}));
}
