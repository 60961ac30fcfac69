// SPDX-License-Identifier: MIT
// The commands of stars-probe.  The ones that read the table load the module
// and call it as any host does; check reads the file itself; install and
// sample write one, whole or not at all.

#include "commands.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <sstream>

#include "catalogue_check.hpp"
#include "catalogue_install.hpp"
#include "catalogue_source.hpp"
#include "catalogue_writer.hpp"
#include "platform.hpp"
#include "sao_layout.hpp"
#include "sao_record.hpp"
#include "sky_chart.hpp"
#include "spectral_classes.hpp"

namespace stars_probe {

int finished_output(int status) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::string reason = errno != 0 ? std::string(": ") + std::strerror(errno) : "";
        std::fprintf(stderr, "stars-probe: cannot write the output%s\n", reason.c_str());
        return exit_trouble;
    }
    return status;
}

void fail(const std::string &message) {
    std::fflush(stdout);
    std::fprintf(stderr, "stars-probe: %s\n", message.c_str());
    std::exit(exit_trouble);
}

void usage_error(const std::string &message) {
    std::fflush(stdout);
    std::fprintf(stderr, "stars-probe: %s\n", message.c_str());
    std::exit(exit_usage);
}

namespace {

void require_directory(const std::string &directory) {
    if (!is_directory(directory)) {
        fail("no such directory: " + directory);
    }
}

std::string catalogue_in(const std::string &directory) {
    return joined_path(directory, "SAO");
}

// The names that a downloaded catalogue often has instead of SAO.
constexpr const char *other_catalogue_names[] = {"sao", "SAO.dat", "sao.dat", "SAO.DAT"};

// Whether `listed`, a name in a directory, is `name`: in any case on
// Windows, whose file names are so.
bool same_name(const std::string &listed, std::string_view name) {
#if defined(_WIN32)
    return std::equal(listed.begin(), listed.end(), name.begin(), name.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
#else
    return listed == name;
#endif
}

// A file in `directory` under one of those names, if there is one, with
// its name as the directory lists it (Windows finds SAO.dat for sao.dat).
std::optional<std::string> misnamed_catalogue(const std::string &directory) {
    std::vector<std::string> names;
    try {
        std::error_code error;
        for (std::filesystem::directory_iterator entry(directory, error), end;
             !error && entry != end; entry.increment(error)) {
            names.push_back(entry->path().filename().string());
        }
    } catch (const std::exception &) { // a name that the code page cannot spell
    }
    for (const char *name : other_catalogue_names) {
        for (const std::string &listed : names) {
            std::string path = joined_path(directory, listed);
            if (same_name(listed, name) && !is_directory(path)) {
                return path;
            }
        }
    }
    return std::nullopt;
}

// What to do about a directory that holds no file SAO.
std::string no_catalogue_in(const std::string &directory) {
    if (std::optional<std::string> other = misnamed_catalogue(directory)) {
        return "there is no file SAO in " + directory + ", the name the module looks for; " +
               *other + " is there: stars-probe install " + *other + " " + directory +
               " installs it as SAO";
    }
    return "there is no file SAO in " + directory + " (stars-probe install FILE " + directory +
           " makes it)";
}

// Why the module gave no table for `directory`, in one line that ends in
// the command that tells more: the first thing that check finds wrong with
// the file.
std::string unreadable_catalogue(const std::string &directory) {
    std::string file = catalogue_in(directory);
    std::string reason;
    std::string bytes;
    check_report report;
    if (!path_exists(file)) {
        reason = no_catalogue_in(directory);
    } else if (!read_regular_file(file, bytes, reason)) {
        reason = "it cannot be read: " + reason;
    } else if (report = check_catalogue(bytes); const finding *first = report.first_fault()) {
        reason = (first->record == 0 ? std::string()
                                     : "record " + std::to_string(first->record) + ": ") +
                 first->text;
    } else {
        reason = "its message is above";
    }
    return "the module cannot read " + file + ": " + reason + "; stars-probe check " + directory +
           " tells more";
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
            fail(unreadable_catalogue(o.directory));
        }
    }

    std::span<const orvane_star> stars() const { return {table->begin(), table->end()}; }
};

// `bytes` written to `target` whole or not at all (see replacement_file).
bool write_whole_file(const std::string &target, std::string_view bytes, std::string &why) {
    replacement_file file;
    if (!file.create(target, why)) {
        return false;
    }
    constexpr std::size_t piece = std::size_t{1} << 20;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        if (!file.write(bytes.data() + at, std::min(piece, bytes.size() - at), why)) {
            return false;
        }
    }
    return file.commit(why);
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

    // The file itself, for what the table cannot tell: the records flagged
    // deleted, whose stars are of blank fields (counted as check counts
    // them, and left out of the rest), and bytes that the module did not read.
    std::string bytes;
    std::string why;
    check_report report;
    if (read_regular_file(catalogue_in(o.directory), bytes, why)) {
        report = check_catalogue(bytes);
    }
    std::vector<bool> deleted(stars.size());
    for (const finding &f : report.findings) {
        if (f.kind == finding_kind::deleted && f.record >= 1 && f.record <= stars.size()) {
            deleted[f.record - 1] = true;
        }
    }
    std::printf("records flagged deleted: %zu (left out below)\n",
                static_cast<std::size_t>(std::count(deleted.begin(), deleted.end(), true)));
    if (report.trailing_bytes != 0 && report.trailing_bytes <= bytes.size()) {
        std::string_view tail =
            std::string_view(bytes).substr(bytes.size() - report.trailing_bytes);
        bool blank = tail.find_first_not_of(" \t\r\n\x1a") == std::string_view::npos;
        std::printf(
            "bytes after the last whole record: %zu, not read: %s\n", report.trailing_bytes,
            blank ? "blank lines or an end-of-file mark, no star"
                  : ("a star may be missing (stars-probe check " + o.directory + " tells more)")
                        .c_str());
    }
    std::vector<const orvane_star *> listed;
    for (std::size_t k = 0; k < stars.size(); ++k) {
        if (!deleted[k]) {
            listed.push_back(&stars[k]);
        }
    }

    auto range = [&](const char *what, auto value_of, auto keep) {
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
        std::count_if(listed.begin(), listed.end(), [](const orvane_star *s) {
            return s->magnitude == stars_sao::unknown_magnitude;
        }));
    std::printf("unknown magnitude (%s): %zu\n", exact(stars_sao::unknown_magnitude).c_str(),
                unknown);

    std::array<std::size_t, spectral_class_groups> per_group{};
    for (const orvane_star *star : listed) {
        ++per_group[class_group(star->spectral_class)];
    }
    std::printf("spectral classes:");
    for (std::size_t group = 0; group < spectral_class_groups; ++group) {
        std::printf(" %s %zu", class_labels[group], per_group[group]);
    }
    std::printf("\n");

    std::vector<const orvane_star *> brightest;
    for (const orvane_star *star : listed) {
        if (known(star->magnitude) && !std::isnan(star->magnitude)) {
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
    return finished_output();
}

int dump(const command_options &o) {
    called_module called(o);
    std::set<long> wanted(o.sao_numbers.begin(), o.sao_numbers.end());
    std::set<long> found;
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
        found.insert(s.catalogue_number);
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
    // The stars asked for that the table does not hold, after the ones it does.
    std::string missing;
    for (long number : wanted) {
        if (found.count(number) == 0) {
            missing += (missing.empty() ? "" : ", ") + std::to_string(number);
        }
    }
    int status = finished_output();
    if (!missing.empty() && status == exit_clean) {
        std::fprintf(stderr, "stars-probe: no star with catalogue number %s in %s\n",
                     missing.c_str(), catalogue_in(o.directory).c_str());
        return exit_findings;
    }
    return status;
}

namespace {

// The findings of `report`, kind by kind, at most `max_listed` of each:
// those that are not notes first, then the notes.
void print_findings(std::FILE *to, const check_report &report, std::size_t max_listed) {
    for (bool notes : {false, true}) {
        for (std::size_t k = 0; k < finding_kinds; ++k) {
            auto kind = static_cast<finding_kind>(k);
            if (is_note(kind) != notes) {
                continue;
            }
            std::vector<const finding *> of_kind;
            for (const finding &f : report.findings) {
                if (f.kind == kind) {
                    of_kind.push_back(&f);
                }
            }
            if (of_kind.empty()) {
                continue;
            }
            std::fprintf(to, "%s: %zu%s\n", kind_title(kind), of_kind.size(),
                         notes ? " (note)" : "");
            for (std::size_t n = 0; n < of_kind.size() && n < max_listed; ++n) {
                if (of_kind[n]->record == 0) {
                    std::fprintf(to, "  %s\n", of_kind[n]->text.c_str());
                } else {
                    std::fprintf(to, "  record %zu: %s\n", of_kind[n]->record,
                                 of_kind[n]->text.c_str());
                }
            }
            if (of_kind.size() > max_listed) {
                std::fprintf(to, "  ... and %zu more\n", of_kind.size() - max_listed);
            }
        }
    }
}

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

} // namespace

int check(const command_options &o) {
    // DIR, DIR/ or the file itself.
    std::string file = o.directory;
    if (is_directory(o.directory)) {
        file = catalogue_in(o.directory);
        if (!path_exists(file)) {
            fail(no_catalogue_in(o.directory));
        }
    } else if (!path_exists(o.directory)) {
        fail("no such file or directory: " + o.directory);
    }
    std::string bytes;
    std::string why;
    if (!read_regular_file(file, bytes, why)) {
        fail("cannot read " + file + ": " + why);
    }
    check_report report = check_catalogue(bytes);
    std::printf("%s\n", check_verdict(report, file).c_str());
    std::printf("file: %s, %zu bytes\n", file.c_str(), bytes.size());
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
    // What installs that were stopped left beside the catalogue.
    const std::string directory = is_directory(o.directory)
                                      ? o.directory
                                      : file.substr(0, file.size() - base_name(file).size());
    for (const std::string &left : partial_files_in(directory.empty() ? "." : directory)) {
        std::printf("left over: %s, a partial file of an install that was stopped (or is still "
                    "running); the next stars-probe install into this directory removes it\n",
                    left.c_str());
    }
    if (report.stride != 0) {
        if (report.count(finding_kind::misplaced_line_end) == 0) {
            std::printf("records: %zu of %zu bytes, %zu bytes after the last whole record\n",
                        report.records, report.stride, report.trailing_bytes);
        } else {
            std::printf("records: %zu found, not all of %zu bytes (%zu whole records and %zu "
                        "bytes after them by the length alone)\n",
                        report.records_found, report.stride, report.records, report.trailing_bytes);
        }
    }
    print_findings(stdout, report, o.max_listed);
    return finished_output(report.faults() == 0 ? exit_clean : exit_findings);
}

int chart(const command_options &o) {
    if (o.output.empty()) {
        usage_error("chart needs -o FILE.svg, or -o - for standard output (stars-probe chart "
                    "--help)");
    }
    called_module called(o);
    std::ostringstream svg;
    write_sky_chart(svg, called.stars(), {o.limit, catalogue_in(o.directory)});
    if (o.output == "-") {
        std::fwrite(svg.view().data(), 1, svg.view().size(), stdout);
        return finished_output();
    }
    std::string why;
    if (!write_whole_file(o.output, svg.str(), why)) {
        fail("cannot write " + o.output + ": " + why);
    }
    std::printf("%s\n", o.output.c_str());
    return finished_output();
}

namespace {

// An existing catalogue is replaced only when the user says so.
void refuse_to_replace(const std::string &file, const command_options &o) {
    if (path_exists(file) && !o.force) {
        fail(file + " exists (it may be the real catalogue); --force replaces it");
    }
}

} // namespace

int sample(const command_options &o) {
    if (o.count < 1 || o.count > largest_sample) {
        usage_error("--count takes 1 to " + std::to_string(largest_sample) +
                    " (the catalogue number has six columns), not " + std::to_string(o.count));
    }
    // DIR is made if it is missing, as install makes it.
    if (path_exists(o.directory) && !is_directory(o.directory)) {
        fail(o.directory + " is not a directory");
    }
    std::string file = catalogue_in(o.directory);
    refuse_to_replace(file, o);
    std::string why;
    if (!make_directories(o.directory, why)) {
        fail("cannot create the directory " + o.directory + ": " + why);
    }
    replacement_file out;
    if (!out.create(file, why)) {
        fail("cannot write " + file + ": " + why);
    }
    std::string block;
    constexpr std::size_t records_per_block = 4096;
    for (std::size_t i = 0; i < o.count; ++i) {
        block += sao_writer::format_record(sao_writer::synthetic_star(i, o.seed)).bytes();
        if ((i + 1) % records_per_block == 0 || i + 1 == o.count) {
            if (!out.write(block.data(), block.size(), why)) {
                fail("cannot write " + file + ": " + why + "; nothing was written");
            }
            block.clear();
        }
    }
    if (!out.commit(why)) {
        fail("cannot write " + file + ": " + why + "; nothing was written");
    }
    std::printf("wrote %s: %zu synthetic records, seed %llu\n", file.c_str(), o.count,
                static_cast<unsigned long long>(o.seed));
    return finished_output();
}

namespace {

// install's progress on one line of a terminal, rewritten in place: the
// source read (a percentage where its size is known, else the bytes and
// records so far), the records checked, the file written (a percentage)
// and its flush to the disk, which can take long on slow media.  Each step
// is shown as it starts and as it ends, and now and then between; nothing
// when standard error is not a terminal.
class progress_line {
public:
    progress_line() : shown_on_terminal_(standard_error_is_terminal()) {}

    void reading(const source_content &content, bool at_end = false) {
        if (content.source_size != 0) {
            std::uint64_t percent =
                std::min<std::uint64_t>(100, content.source_bytes * 100 / content.source_size);
            show(step::reading,
                 "reading: " + std::to_string(percent) + "% of " +
                     std::to_string(content.source_size) + " bytes",
                 at_end);
            return;
        }
        show(step::reading,
             "reading: " + std::to_string(content.source_bytes) + " bytes, " +
                 std::to_string(records_in(content.bytes)) + " records so far",
             at_end);
    }

    void checking(const std::string &content) {
        show(step::checking, "checking: " + std::to_string(records_in(content)) + " records", true);
    }

    void writing(std::size_t done, std::size_t total) {
        std::uint64_t percent = total == 0 ? 100 : std::uint64_t{done} * 100 / total;
        show(step::writing,
             "writing: " + std::to_string(percent) + "% of " + std::to_string(total) + " bytes",
             done == total);
    }

    void flushing() { show(step::flushing, "writing: flushing to the disk", true); }

    void finish() {
        if (widest_ != 0) {
            int width = static_cast<int>(std::max<std::size_t>(60, widest_));
            std::fprintf(stderr, "\r%*s\r", width, "");
            std::fflush(stderr);
            widest_ = 0;
        }
        step_ = step::none;
    }

private:
    enum class step { none, reading, checking, writing, flushing };

    // Whole records in either layout, as the first line end tells it.
    static std::size_t records_in(const std::string &bytes) {
        std::size_t stride =
            bytes.size() > stars_sao::line_end_column && bytes[stars_sao::line_end_column] == '\r'
                ? stars_sao::crlf_record_length
                : stars_sao::record_length;
        return bytes.size() / stride;
    }

    // Shows `text` at the start of `now_at`, when `always`, and otherwise
    // at most ten times a second.
    void show(step now_at, const std::string &text, bool always) {
        if (!shown_on_terminal_) {
            return;
        }
        auto now = std::chrono::steady_clock::now();
        if (now_at == step_ && !always && now - last_ < std::chrono::milliseconds(100)) {
            return;
        }
        step_ = now_at;
        last_ = now;
        // Spaces over what is left of a longer line before it.
        int pad = static_cast<int>(widest_ > text.size() ? widest_ - text.size() : 0);
        std::fprintf(stderr, "\r%s%*s", text.c_str(), pad, "");
        std::fflush(stderr);
        widest_ = std::max(widest_, text.size());
    }

    bool shown_on_terminal_;
    step step_ = step::none;
    std::size_t widest_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

std::string source_name(const std::string &source) {
    return source == "-" ? std::string("standard input") : source;
}

// The first record whose star in the module's table is not the decoder's
// star for the bytes written, counting from 1; 0 when every one is.
std::size_t first_difference(std::span<const orvane_star> table, const std::string &bytes) {
    constexpr std::size_t records_per_block = 4096;
    std::vector<orvane_star> expected(records_per_block);
    std::size_t records = bytes.size() / stars_sao::record_length;
    for (std::size_t first = 0; first < records; first += records_per_block) {
        std::size_t count = std::min(records_per_block, records - first);
        const char *at = bytes.data() + first * stars_sao::record_length;
        // Where a line end is out of place the module gave no table at all.
        static_cast<void>(stars_sao::table_decoder_for_this_processor()(
            at, count * stars_sao::record_length, count, stars_sao::record_length,
            expected.data()));
        for (std::size_t k = 0; k < count; ++k) {
            if (std::memcmp(&expected[k], &table[first + k], sizeof(orvane_star)) != 0) {
                return first + k + 1;
            }
        }
    }
    return 0;
}

// What the module's header said of the file it read.
struct module_header {
    std::int32_t count = 0;
    std::string name;
    double epoch = 0;
};

// Writes `bytes` to a temporary file beside `file`, has the module read that
// file there as a host reads DIR/SAO, and renames it over `file` only when
// the module's table is the records written, star for star.  "" when it is
// done, else what failed; then `file` is as it was and no temporary file
// is left.
std::string write_read_and_rename(const std::string &file, const std::string &bytes,
                                  const command_options &o, const stars_module &module,
                                  progress_line &progress, module_header &header) {
    std::string why;
    replacement_file out;
    if (!out.create(file, why)) {
        return "cannot write " + file + ": " + why;
    }
    constexpr std::size_t piece = std::size_t{1} << 20;
    progress.writing(0, bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        std::size_t size = std::min(piece, bytes.size() - at);
        if (!out.write(bytes.data() + at, size, why)) {
            return "cannot write " + file + ": " + why;
        }
        progress.writing(at + size, bytes.size());
    }
    progress.flushing();
    bool flushed = out.flush(why);
    progress.finish();
    if (!flushed) {
        return "cannot write " + file + ": " + why;
    }

    // The temporary file's path ends in "SAO": the module is given the
    // rest, as it is given a directory.
    const std::string &temporary = out.temporary_path();
    star_table table(module.entry_point(),
                     star_table::file_prefix{temporary.substr(0, temporary.size() - 3)});
    std::fflush(stdout); // the module's own message, if any, comes first
    std::size_t records = bytes.size() / stars_sao::record_length;
    if (!table.read()) {
        return "the module " + o.module + " cannot read the new file (its message is above)";
    }
    const orvane_stars_table &read = table.header();
    if (static_cast<std::size_t>(read.count) != records ||
        static_cast<std::size_t>(table.result()) != records) {
        return "the module " + o.module + " read " + std::to_string(read.count) +
               " stars from the new file, not the " + std::to_string(records) + " records written";
    }
    if (std::size_t differs = first_difference({table.begin(), table.end()}, bytes)) {
        return "the module " + o.module + " read star " + std::to_string(differs) +
               " of the new file otherwise than the decoder reads record " +
               std::to_string(differs);
    }
    header.count = read.count;
    header.name.assign(read.name, strnlen(read.name, sizeof read.name));
    header.epoch = read.epoch;
    if (!out.commit(why)) {
        return "cannot write " + file + ": " + why;
    }
    return "";
}

// The directories from `directory` up that do not exist yet, the deepest
// first: what make_directories creates and a failed install removes again.
std::vector<std::string> missing_directories(const std::string &directory) {
    std::vector<std::string> missing;
    std::string path = directory;
    while (!path.empty() && !path_exists(path)) {
        missing.push_back(path);
        std::size_t end = path.size();
        while (end > 1 && (path[end - 1] == '/' || path[end - 1] == path_separator)) {
            --end;
        }
        std::size_t cut = path.find_last_of(std::string("/") + path_separator, end - 1);
        if (cut == std::string::npos || cut == 0) {
            break;
        }
        path.resize(cut);
    }
    return missing;
}

// Removes the partial files that an earlier install or sample into
// `directory` left when it was killed, and says which; one that a running
// stars-probe still writes is left.
void remove_partial_files(const std::string &directory) {
    std::vector<std::string> removed;
    for (const std::string &name : partial_files_in(directory)) {
        std::string why;
        if (remove_abandoned_partial_file(joined_path(directory, name), why)) {
            removed.push_back(name);
        } else {
            std::printf("left %s: %s\n", joined_path(directory, name).c_str(), why.c_str());
        }
    }
    if (!removed.empty()) {
        std::string names;
        for (const std::string &name : removed) {
            names += (names.empty() ? "" : ", ") + name;
        }
        std::printf("removed from %s %zu partial file%s that an install that did not finish "
                    "left: %s\n",
                    directory.c_str(), removed.size(), removed.size() == 1 ? "" : "s",
                    names.c_str());
    }
}

} // namespace

int install(const command_options &o) {
    const std::string &directory = o.directory;
    std::string file = catalogue_in(directory);
    const std::string source = source_name(o.source);
    // DIR/SAO for DIR: the module would look for DIR/SAO/SAO.
    if (std::optional<std::string> meant = directory_meant(directory);
        meant && !is_directory(directory)) {
        fail(directory +
             " names the catalogue file itself; install takes the directory that "
             "holds it: stars-probe install " +
             quoted_for_shell(o.source) + " " + quoted_for_shell(*meant) +
             (o.force ? " --force" : "") + " (for a new directory named SAO, make it first)");
    }
    if (path_exists(directory) && !is_directory(directory)) {
        fail(directory + " is not a directory");
    }
    if (is_directory(file)) {
        fail("cannot install as " + file +
             ": it is a directory, where the catalogue file goes; "
             "move it away or remove it first");
    }
    refuse_to_replace(file, o);
    const std::string untouched =
        path_exists(file) ? file + " is as it was" : "nothing was written";

    // The module first: for one that cannot be loaded nothing is read or
    // written.
    std::string why;
    stars_module module;
    if (!module.load(o.module, why)) {
        fail(why + "; " + untouched);
    }

    source_content content;
    progress_line progress;
    bool read = read_source(o.source, content, why,
                            [&](const source_content &so_far) { progress.reading(so_far); });
    if (read) {
        progress.reading(content, true);
        progress.checking(content.bytes);
    }
    next_step_names names;
    if (o.source != "-") {
        names.file = quoted_for_shell(o.source);
    }
    names.directory = quoted_for_shell(directory);
    names.inside_gzip = content.gzip();
    installable_catalogue catalogue;
    bool prepared = read && prepare_catalogue(std::move(content.bytes), names, catalogue, why);
    progress.finish();
    if (!read) {
        fail("cannot install from " + source + ": " + why + "; " + untouched);
    }
    if (!prepared) {
        print_findings(stdout, catalogue.report, 5);
        fail(source + " is not installed: " + why + "; " + untouched);
    }

    std::vector<std::string> created = missing_directories(directory);
    if (!make_directories(directory, why)) {
        fail("cannot create the directory " + directory + ": " + why);
    }
    remove_partial_files(directory);
    module_header header;
    std::string failure = write_read_and_rename(file, catalogue.bytes, o, module, progress, header);
    if (!failure.empty()) {
        for (const std::string &made : created) {
            remove_empty_directory(made);
        }
        fail(failure + "; " + untouched);
    }

    std::vector<std::string> mends;
    if (content.gzip_layers == 1) {
        mends.push_back("decompressed from gzip");
    } else if (content.gzip_layers > 1) {
        mends.push_back("decompressed from gzip " + std::to_string(content.gzip_layers) +
                        " times (gzip data inside gzip data)");
    }
    if (catalogue.byte_order_mark_dropped) {
        mends.push_back("the byte-order mark at the start dropped");
    }
    if (catalogue.crlf_rewritten) {
        mends.push_back("CR LF line ends written as line feeds");
    }
    if (catalogue.line_end_added) {
        mends.push_back("the last line end added");
    }
    if (catalogue.ctrl_z_dropped) {
        mends.push_back("the Ctrl-Z at the end dropped");
    }
    if (std::size_t lines = catalogue.blank_lines_dropped) {
        mends.push_back(std::to_string(lines) + " blank line" + (lines == 1 ? "" : "s") +
                        " at the end dropped");
    }
    std::string how;
    for (const std::string &mend : mends) {
        how += (how.empty() ? " (" : ", ") + mend;
    }
    if (!how.empty()) {
        how += ")";
    }
    std::size_t records = catalogue.bytes.size() / stars_sao::record_length;
    std::printf("installed %s: %zu records, %zu bytes, from %s%s\n", file.c_str(), records,
                catalogue.bytes.size(), source.c_str(), how.c_str());
    std::size_t deleted = catalogue.report.count(finding_kind::deleted);
    std::size_t unknown = catalogue.report.count(finding_kind::unknown_magnitude);
    std::size_t unnamed = catalogue.report.count(finding_kind::unnamed_class);
    std::size_t no_digit = catalogue.report.count(finding_kind::no_subclass_digit);
    if (deleted + unknown + unnamed + no_digit != 0) {
        std::printf("notes: records flagged deleted %zu, unknown magnitudes (99.9) %zu, spectral "
                    "classes other %zu, no subclass digit %zu, as in the real catalogue "
                    "(stars-probe check lists them)\n",
                    deleted, unknown, unnamed, no_digit);
    }
    // What the module made of the file before it was renamed into place.
    std::printf("module: %s\n", o.module.c_str());
    std::printf("count: %d\nname: \"%s\"\nepoch: %s%s\n", header.count, header.name.c_str(),
                exact(header.epoch).c_str(),
                header.epoch == ORVANE_STARS_EPOCH_J2000 ? " (J2000.0)" : "");
    std::printf("table: the same as the %zu records written, star for star\n", records);
    return finished_output();
}

} // namespace stars_probe
