// SPDX-License-Identifier: MIT
// The commands of stars-probe.  The ones that read the table load the module
// and call it as any host does; check reads the file itself; sample writes
// one.

#include "commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <span>

#include "catalogue_check.hpp"
#include "catalogue_writer.hpp"
#include "sao_layout.hpp"
#include "sky_chart.hpp"
#include "spectral_classes.hpp"

namespace stars_probe {

void fail(const std::string &message) {
    std::fflush(stdout);
    std::fprintf(stderr, "stars-probe: %s\n", message.c_str());
    std::exit(exit_trouble);
}

namespace {

namespace fs = std::filesystem;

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

    explicit called_module(const command_options &o) {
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

} // namespace

int summary(const command_options &o) {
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
    auto known = [](double m) { return m != stars_sao::unknown_magnitude; };
    range(
        "magnitude", [](const orvane_star &s) { return s.magnitude; }, known);
    std::size_t unknown = static_cast<std::size_t>(
        std::count_if(stars.begin(), stars.end(), [](const orvane_star &s) {
            return s.magnitude == stars_sao::unknown_magnitude;
        }));
    std::printf("unknown magnitude (%s): %zu\n", exact(stars_sao::unknown_magnitude).c_str(),
                unknown);

    std::array<std::size_t, spectral_class_groups> per_group{};
    for (const orvane_star &star : stars) {
        ++per_group[class_group(star.spectral_class)];
    }
    std::printf("spectral classes:");
    for (std::size_t group = 0; group < spectral_class_groups; ++group) {
        std::printf(" %s %zu", class_labels[group], per_group[group]);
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
                    s.catalogue_number, s.magnitude, s.ra, s.dec, class_label(s.spectral_class),
                    s.spectral_subclass);
    }
    return finished_output();
}

int dump(const command_options &o) {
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
                   class_label(s.spectral_class) +
                   "\",\"subclass\":" + std::to_string(s.spectral_subclass) + "}\n";
        } else {
            out += std::to_string(s.catalogue_number) + ',' + exact(s.ra) + ',' + exact(s.dec) +
                   ',' + exact(s.magnitude) + ',' + class_label(s.spectral_class) + ',' +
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

int check(const command_options &o) {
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

int chart(const command_options &o) {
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

int sample(const command_options &o) {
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

} // namespace stars_probe
