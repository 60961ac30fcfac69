// stars-probe: shows, checks and charts what a stars module makes of a
// catalogue.  It is a host like any other: it loads the module by its path,
// calls orvane_stars_table_read on a header of its own and frees the table.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_check.hpp"
#include "catalogue_writer.hpp"
#include "module_table.hpp"
#include "sky_chart.hpp"

namespace {

namespace fs = std::filesystem;
using namespace stars_probe;

constexpr int exit_clean = 0;
constexpr int exit_findings = 1;
constexpr int exit_trouble = 2;

constexpr const char *program_help = R"(usage: stars-probe COMMAND DIR [OPTIONS]

Shows what a stars module makes of the catalogue file SAO in DIR.

commands:
  summary   what the module's call returned, ranges, classes, brightest stars
  dump      the table as CSV or JSON lines, every number exact
  check     the catalogue file itself, record by record: what to fix first
  chart     an all-sky chart of the table as SVG
  sample    write a SYNTHETIC catalogue (not the real stars) in the file's layout

'stars-probe COMMAND --help' tells more of each.
)";

constexpr const char *summary_help = R"(usage: stars-probe summary DIR [--module PATH]

Calls the module on DIR and shows the result, the header (count, name,
epoch), the ranges of right ascension, declination and magnitude, the stars
of each spectral class and the ten brightest stars.

  --module PATH   the stars module to load (default: stars_SAO.so beside
                  this program)
)";

constexpr const char *dump_help =
    R"(usage: stars-probe dump DIR [--format csv|json] [--sao N]... [--module PATH]

Writes the module's table: CSV with a header row (the default) or one JSON
object a line.  Every number is written so that it reads back to the same
double, bit for bit; a value that is not finite is written as nan, inf or
-inf (in JSON as a string).

  --format F      csv or json
  --sao N         only the star with catalogue number N; may be repeated
  --module PATH   the stars module to load
)";

constexpr const char *check_help = R"(usage: stars-probe check DIR [--max N]

Reads the file DIR/SAO itself, record by record, with the module's own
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
)";

constexpr const char *chart_help =
    R"(usage: stars-probe chart DIR -o FILE.svg [--limit MAG] [--module PATH]

Draws the module's table as an all-sky chart in the Hammer-Aitoff
equal-area projection, right ascension increasing to the left, with a grid
of hours and degrees; each star a disc whose area grows with its brightness,
coloured by spectral class.

  -o FILE         the SVG file to write
  --limit MAG     only stars brighter than magnitude MAG
  --module PATH   the stars module to load
)";

constexpr const char *sample_help =
    R"(usage: stars-probe sample DIR [--count N] [--seed S] [--force]

Writes DIR/SAO: a SYNTHETIC catalogue, not the real stars, in the file's
exact layout (all 204 columns filled plausibly, positions consistent with
each other), the same for the same seed.

  --count N       records (default 258997, as many as the real catalogue)
  --seed S        the generator's seed (default 1)
  --force         replace a file SAO that is already there
)";

struct options {
    std::string command;
    std::string directory;
    std::string module = default_module_path();
    std::string format = "csv";
    std::vector<long> sao_numbers;
    std::size_t max_listed = 20;
    std::string output;
    double limit = INFINITY;
    std::size_t count = 258'997;
    std::uint64_t seed = 1;
    bool force = false;
};

[[noreturn]] void fail(const std::string &message) {
    std::fflush(stdout);
    std::fprintf(stderr, "stars-probe: %s\n", message.c_str());
    std::exit(exit_trouble);
}

template <typename T> T parsed(std::string_view text, const char *what) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        fail(std::string("not a valid ") + what + ": " + std::string(text));
    }
    return value;
}

// The options each command takes.
bool takes_option(const std::string &command, const std::string &option) {
    if (option == "--help" || option == "-h")
        return true;
    if (command == "summary")
        return option == "--module";
    if (command == "dump")
        return option == "--module" || option == "--format" || option == "--sao";
    if (command == "check")
        return option == "--max";
    if (command == "chart")
        return option == "--module" || option == "-o" || option == "--limit";
    return option == "--count" || option == "--seed" || option == "--force"; // sample
}

const char *help_of(const std::string &command) {
    if (command == "summary")
        return summary_help;
    if (command == "dump")
        return dump_help;
    if (command == "check")
        return check_help;
    if (command == "chart")
        return chart_help;
    if (command == "sample")
        return sample_help;
    return nullptr;
}

options parse(int argc, char **argv) {
    options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(program_help, stderr);
        std::exit(exit_trouble);
    }
    if (args[0] == "--help" || args[0] == "-h") {
        std::fputs(program_help, stdout);
        std::exit(exit_clean);
    }
    o.command = args[0];
    const char *help = help_of(o.command);
    if (help == nullptr) {
        fail("unknown command " + o.command + " (stars-probe --help lists them)");
    }
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string &arg = args[k];
        auto value = [&]() -> const std::string & {
            if (k + 1 >= args.size()) {
                fail(arg + " needs a value");
            }
            return args[++k];
        };
        if (!arg.empty() && arg[0] == '-' && !takes_option(o.command, arg)) {
            fail("unknown option " + arg + " for " + o.command + " (stars-probe " + o.command +
                 " --help)");
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(help, stdout);
            std::exit(exit_clean);
        } else if (arg == "--module") {
            o.module = value();
        } else if (arg == "--format") {
            o.format = value();
            if (o.format != "csv" && o.format != "json") {
                fail("--format takes csv or json, not " + o.format);
            }
        } else if (arg == "--sao") {
            o.sao_numbers.push_back(parsed<long>(value(), "catalogue number"));
        } else if (arg == "--max") {
            o.max_listed = parsed<std::size_t>(value(), "count");
        } else if (arg == "-o") {
            o.output = value();
        } else if (arg == "--limit") {
            o.limit = parsed<double>(value(), "magnitude");
        } else if (arg == "--count") {
            o.count = parsed<std::size_t>(value(), "count");
        } else if (arg == "--seed") {
            o.seed = parsed<std::uint64_t>(value(), "seed");
        } else if (arg == "--force") {
            o.force = true;
        } else if (o.directory.empty()) {
            o.directory = arg;
        } else {
            fail("one directory only: " + arg);
        }
    }
    if (o.directory.empty()) {
        fail(o.command + " needs a directory (stars-probe " + o.command + " --help)");
    }
    return o;
}

void require_directory(const std::string &directory) {
    std::error_code error;
    if (!fs::is_directory(directory, error)) {
        fail("no such directory: " + directory);
    }
}

// Loads the module and calls it; any failure ends the program with its
// one-line reason.
struct called_module {
    stars_module module;
    std::optional<star_table> table;

    explicit called_module(const options &o) {
        require_directory(o.directory);
        std::string error;
        if (!module.load(o.module, error)) {
            fail(error);
        }
        table.emplace(module.entry_point(), o.directory);
        std::fflush(stdout); // the module's own message, if any, comes first
        if (!table->read()) {
            fail("the catalogue could not be read (" + (fs::path(o.directory) / "SAO").string() +
                 ")");
        }
    }

    std::span<const orvane_star> stars() const { return {table->begin(), table->end()}; }
};

// The whole of a regular file.  Anything else (a directory, a FIFO that
// would wait for a writer, a device that never ends) is refused.
bool read_regular_file(const fs::path &file, std::string &bytes, std::string &why) {
    int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0) {
        why = std::strerror(errno);
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        why = "not a regular file";
        return false;
    }
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(descriptor, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            why = std::strerror(errno);
            ::close(descriptor);
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(descriptor);
    return true;
}

// Output that could not be written (a full disk, a closed pipe) is a failure.
int finished_output() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "stars-probe: cannot write the output\n");
        return exit_trouble;
    }
    return exit_clean;
}

// The shortest text that reads back to the same double.
std::string exact(double value) {
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

int summary(const options &o) {
    called_module called(o);
    const orvane_stars_table &header = called.table->header();
    std::span<const orvane_star> stars = called.stars();
    std::printf("module: %s\n", o.module.c_str());
    std::printf("result: %d\ncount: %d\nname: \"%.*s\"\nepoch: %s%s\n", called.table->result(),
                header.count, static_cast<int>(strnlen(header.name, sizeof header.name)),
                header.name, exact(header.epoch).c_str(),
                header.epoch == ORVANE_STARS_EPOCH_J2000 ? " (J2000.0)" : "");

    auto range = [&](const char *what, auto value_of, auto keep) {
        double low = INFINITY, high = -INFINITY;
        for (const orvane_star &star : stars) {
            double v = value_of(star);
            if (keep(v) && !std::isnan(v)) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        if (low > high) {
            std::printf("%s: none\n", what);
        } else {
            std::printf("%s: %s to %s\n", what, exact(low).c_str(), exact(high).c_str());
        }
    };
    auto all = [](double) { return true; };
    range(
        "right ascension (degrees)", [](const orvane_star &s) { return s.ra; }, all);
    range(
        "declination (degrees)", [](const orvane_star &s) { return s.dec; }, all);
    auto known = [](double m) { return m != 99.9; };
    range(
        "magnitude", [](const orvane_star &s) { return s.magnitude; }, known);
    std::size_t unknown = static_cast<std::size_t>(std::count_if(
        stars.begin(), stars.end(), [](const orvane_star &s) { return s.magnitude == 99.9; }));
    std::printf("unknown magnitude (99.9): %zu\n", unknown);

    std::size_t per_class[7] = {};
    for (const orvane_star &star : stars) {
        ++per_class[star.spectral_class >= 0 && star.spectral_class < 6 ? star.spectral_class : 6];
    }
    std::printf("spectral classes:");
    for (int c = 0; c < 7; ++c) {
        std::printf(" %s %zu", class_name(c), per_class[c]);
    }
    std::printf("\n");

    std::vector<const orvane_star *> brightest;
    for (const orvane_star &star : stars) {
        if (known(star.magnitude) && !std::isnan(star.magnitude)) {
            brightest.push_back(&star);
        }
    }
    std::size_t shown = std::min<std::size_t>(10, brightest.size());
    std::partial_sort(
        brightest.begin(), brightest.begin() + static_cast<std::ptrdiff_t>(shown), brightest.end(),
        [](const orvane_star *a, const orvane_star *b) { return a->magnitude < b->magnitude; });
    std::printf("brightest:\n");
    for (std::size_t k = 0; k < shown; ++k) {
        const orvane_star &s = *brightest[k];
        std::printf("  SAO %6d  magnitude %5.2f  ra %10.5f  dec %+9.5f  class %-5s subclass %d\n",
                    s.catalogue_number, s.magnitude, s.ra, s.dec, class_name(s.spectral_class),
                    s.spectral_subclass);
    }
    return finished_output();
}

int dump(const options &o) {
    called_module called(o);
    std::set<long> wanted(o.sao_numbers.begin(), o.sao_numbers.end());
    bool json = o.format == "json";
    std::string out;
    if (!json) {
        out += "sao,ra,dec,magnitude,class,subclass\n";
    }
    auto json_number = [](double v) {
        std::string text = exact(v);
        if (!std::isfinite(v)) {
            text.insert(text.begin(), '"');
            text.push_back('"');
        }
        return text;
    };
    for (const orvane_star &s : called.stars()) {
        if (!wanted.empty() && wanted.count(s.catalogue_number) == 0) {
            continue;
        }
        if (json) {
            out += "{\"sao\":" + std::to_string(s.catalogue_number) +
                   ",\"ra\":" + json_number(s.ra) + ",\"dec\":" + json_number(s.dec) +
                   ",\"magnitude\":" + json_number(s.magnitude) + ",\"class\":\"" +
                   class_name(s.spectral_class) +
                   "\",\"subclass\":" + std::to_string(s.spectral_subclass) + "}\n";
        } else {
            out += std::to_string(s.catalogue_number) + ',' + exact(s.ra) + ',' + exact(s.dec) +
                   ',' + exact(s.magnitude) + ',' + class_name(s.spectral_class) + ',' +
                   std::to_string(s.spectral_subclass) + '\n';
        }
        if (out.size() > (1u << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return finished_output();
}

int check(const options &o) {
    require_directory(o.directory);
    fs::path file = fs::path(o.directory) / "SAO";
    std::string bytes;
    std::string why;
    if (!read_regular_file(file, bytes, why)) {
        fail("cannot read " + file.string() + ": " + why);
    }
    check_report report = check_catalogue(bytes);
    std::printf("file: %s, %zu bytes\n", file.c_str(), bytes.size());
    std::printf("records: %zu of 205 bytes", report.records);
    std::printf(", %zu bytes after the last whole record\n", report.trailing_bytes);
    for (std::size_t k = 0; k < finding_kinds; ++k) {
        auto kind = static_cast<finding_kind>(k);
        std::vector<const finding *> of_kind;
        for (const finding &f : report.findings) {
            if (f.kind == kind) {
                of_kind.push_back(&f);
            }
        }
        if (of_kind.empty()) {
            continue;
        }
        std::printf("%s: %zu%s\n", kind_title(kind), of_kind.size(),
                    is_note(kind) ? " (note)" : "");
        for (std::size_t n = 0; n < of_kind.size() && n < o.max_listed; ++n) {
            if (of_kind[n]->record == 0) {
                std::printf("  %s\n", of_kind[n]->text.c_str());
            } else {
                std::printf("  record %zu: %s\n", of_kind[n]->record, of_kind[n]->text.c_str());
            }
        }
        if (of_kind.size() > o.max_listed) {
            std::printf("  ... and %zu more\n", of_kind.size() - o.max_listed);
        }
    }
    std::size_t faults =
        static_cast<std::size_t>(std::count_if(report.findings.begin(), report.findings.end(),
                                               [](const finding &f) { return !is_note(f.kind); }));
    if (faults == 0) {
        std::printf("no findings: the file is clean%s\n",
                    report.findings.empty() ? ""
                                            : " (the notes above are normal in the catalogue)");
        return exit_clean;
    }
    return exit_findings;
}

int chart(const options &o) {
    if (o.output.empty()) {
        fail("chart needs -o FILE.svg");
    }
    called_module called(o);
    std::ofstream out(o.output, std::ios::binary | std::ios::trunc);
    if (!out) {
        fail("cannot write " + o.output);
    }
    write_sky_chart(out, called.stars(), o.limit);
    out.close();
    if (!out) {
        fail("cannot write " + o.output);
    }
    std::printf("%s\n", o.output.c_str());
    return exit_clean;
}

int sample(const options &o) {
    require_directory(o.directory);
    fs::path file = fs::path(o.directory) / "SAO";
    std::error_code error;
    if (fs::exists(file, error) && !o.force) {
        fail(file.string() + " exists (it may be the real catalogue); --force replaces it");
    }
    try {
        sao_catalogue::write_synthetic_catalogue(file, o.count, o.seed);
    } catch (const std::exception &e) {
        fail(e.what());
    }
    std::printf("wrote %s: %zu synthetic records, seed %llu\n", file.c_str(), o.count,
                static_cast<unsigned long long>(o.seed));
    return exit_clean;
}

} // namespace

int main(int argc, char **argv) {
    options o = parse(argc, argv);
    if (o.command == "summary")
        return summary(o);
    if (o.command == "dump")
        return dump(o);
    if (o.command == "check")
        return check(o);
    if (o.command == "chart")
        return chart(o);
    return sample(o);
}
