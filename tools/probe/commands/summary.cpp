// SPDX-License-Identifier: MIT
// stars-probe summary DIR: what the module's call returned, the header,
// the ranges of the table, its classes and its brightest stars.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/check.hpp"
#include "catalogue/record_flags.hpp"
#include "catalogue/spectral_classes.hpp"
#include "command_line/options.hpp"
#include "commands/shared/catalogue_place.hpp"
#include "commands/shared/exact_number.hpp"
#include "commands/shared/module_call.hpp"
#include "platform/printable_text.hpp"
#include "platform/system.hpp"
#include "sao_layout.hpp"

namespace stars_probe {

namespace {

using star_list = std::vector<const orvane_star *>;

bool known_magnitude(double m) {
    return m != stars_sao::unknown_magnitude && !std::isnan(m);
}

void print_header(const star_table &table) {
    const orvane_stars_table &header = table.header();
    std::printf("result: %d\ncount: %d\nname: \"%s\"\nepoch: %s%s\n", table.result(), header.count,
                table.name().c_str(), exact(header.epoch).c_str(),
                header.epoch == ORVANE_STARS_EPOCH_J2000 ? " (J2000.0)" : "");
}

// The file itself, for what the table cannot tell: the records flagged
// deleted, whose stars are of blank fields (counted as check counts them),
// and bytes that the module did not read.
record_flags read_file_facts(const std::string &directory, std::size_t stars) {
    record_flags flags;
    std::string why;
    if (!read_record_flags(catalogue_in(directory), stars, flags, why)) {
        flags = {};
        flags.deleted.assign(stars, false);
    }
    return flags;
}

// Whether the table is the whole published catalogue, by its catalogue
// numbers: said first, for a download cut short is worth knowing before
// anything else.
void print_completeness(std::span<const orvane_star> stars) {
    long first = 0;
    long last = 0;
    for (const orvane_star &star : stars) {
        if (star.catalogue_number > 0) {
            first = first == 0 ? star.catalogue_number : first;
            last = star.catalogue_number;
        }
    }
    std::string counted = counted_records(stars.size(), first, last);
    if (last >= published_records) {
        std::printf("catalogue: whole, %s\n", counted.c_str());
    } else {
        std::printf("catalogue: incomplete, %s: the download may be cut short; download it "
                    "again\n",
                    counted.c_str());
    }
}

void print_file_facts(const record_flags &facts, const std::string &directory) {
    std::printf(
        "records flagged deleted: %zu (left out below)\n",
        static_cast<std::size_t>(std::count(facts.deleted.begin(), facts.deleted.end(), true)));
    if (facts.trailing_bytes != 0) {
        std::printf("bytes after the last whole record: %llu, not read: %s\n",
                    static_cast<unsigned long long>(facts.trailing_bytes),
                    facts.trailing_blank ? "blank lines or an end-of-file mark, no star"
                                         : ("a star may be missing (stars-probe check " +
                                            printable_text(directory) + " tells more)")
                                               .c_str());
    }
}

// The stars of the table that the file does not flag deleted: the rest of
// the summary is of these, so that its counts are check's.
star_list stars_not_deleted(std::span<const orvane_star> stars, const record_flags &facts) {
    star_list listed;
    for (std::size_t k = 0; k < stars.size(); ++k) {
        if (!facts.deleted[k]) {
            listed.push_back(&stars[k]);
        }
    }
    return listed;
}

// "WHAT: LOW to HIGH" over the values that `keep` takes, NaN left out,
// each as `shown` writes it.
template <typename Value, typename Keep, typename Shown>
void print_range(const star_list &listed, const char *what, Value value_of, Keep keep,
                 Shown shown) {
    double low = INFINITY, high = -INFINITY;
    for (const orvane_star *star : listed) {
        double v = value_of(*star);
        if (keep(v) && !std::isnan(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    if (low > high) {
        std::printf("%s: none\n", what);
    } else {
        std::printf("%s: %s to %s\n", what, shown(low).c_str(), shown(high).c_str());
    }
}

// A position in degrees to a millionth of a degree, finer than the
// catalogue's thousandth of a second of time (dump gives every bit).
std::string degrees_shown(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

void print_ranges(const star_list &listed) {
    auto all = [](double) { return true; };
    print_range(
        listed, "right ascension (degrees)", [](const orvane_star &s) { return s.ra; }, all,
        degrees_shown);
    print_range(
        listed, "declination (degrees)", [](const orvane_star &s) { return s.dec; }, all,
        degrees_shown);
    auto known = [](double m) { return m != stars_sao::unknown_magnitude; };
    print_range(
        listed, "magnitude", [](const orvane_star &s) { return s.magnitude; }, known, exact);
    std::size_t unknown = static_cast<std::size_t>(
        std::count_if(listed.begin(), listed.end(), [](const orvane_star *s) {
            return s->magnitude == stars_sao::unknown_magnitude;
        }));
    std::printf("unknown magnitude (%s): %zu\n", exact(stars_sao::unknown_magnitude).c_str(),
                unknown);
}

void print_classes(const star_list &listed) {
    std::array<std::size_t, spectral_class_groups> per_group{};
    for (const orvane_star *star : listed) {
        ++per_group[class_group(star->spectral_class)];
    }
    std::printf("spectral classes:");
    for (std::size_t group = 0; group < spectral_class_groups; ++group) {
        std::printf(" %s %zu", class_labels[group], per_group[group]);
    }
    std::printf("\n");
}

void print_brightest(const star_list &listed) {
    star_list brightest;
    for (const orvane_star *star : listed) {
        if (known_magnitude(star->magnitude)) {
            brightest.push_back(star);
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
}

int summary(const command_options &o) {
    called_module called(o);
    std::printf("module: %s\n", printable_text(o.module).c_str());
    print_completeness(called.stars());
    print_header(*called.table);
    record_flags facts = read_file_facts(o.directory, called.stars().size());
    print_file_facts(facts, o.directory);
    star_list listed = stars_not_deleted(called.stars(), facts);
    print_ranges(listed);
    print_classes(listed);
    print_brightest(listed);
    return finished_output();
}

} // namespace

extern const command summary_command;
constexpr command summary_command = {
    "summary",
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
    summary};
static_assert(takes_known_options(summary_command));

} // namespace stars_probe
