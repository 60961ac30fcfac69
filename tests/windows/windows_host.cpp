// The host-level cases on stars_SAO.dll as a Windows host loads it:
// LoadLibrary, GetProcAddress, tables freed with the C runtime's free, the
// version record read back with GetFileVersionInfo.  The fixtures come from
// the project's record writer and the expected stars from the plain
// reference reading, as in the Linux host tests.
//
//   windows_host PATH\TO\stars_SAO.dll        (run under Wine by the tests)

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "c_locale_scan.hpp"
#include "catalogue_writer.hpp"
#include "field_scan.hpp"
#include "field_texts.hpp"
#include "foreign_files.hpp"
#include "orvane_stars_table.h"
#include "reference_reader.hpp"

namespace {

namespace fs = std::filesystem;
using sao_catalogue::catalogue_record;
using sao_catalogue::field;

// Loads the module once, then runs a sequence of cases that write a catalogue file, read it
// through the module's exported function and compare the table and the printed text with what is
// expected. Failed checks are counted here and the run goes on, so the exit code reflects the
// whole sequence. The cases share one scratch directory, one file named SAO in it and the
// process's standard output, so they have to run one after another. main sets read_fn and scratch
// before the first case. Two cases work differently: one reads the version resource from the file,
// the other calls the field conversions directly.
int failures = 0;

void check(bool passed, const std::string &what) {
    if (!passed) {
        ++failures;
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    }
}

// Both are set in main, and call() depends on both: the function to run and the place for its
// captured output.
orvane_stars_table_read_fn read_fn = nullptr;
fs::path scratch;

struct outcome {
    std::int32_t result;
    std::string output;
};

// The call, with what the module writes to the runtime's standard output.
outcome call(orvane_stars_table *table, const char *directory) {
    fs::path capture = scratch / "stdout.txt";
    // Text still buffered from before the call has to reach the real output first, or it would end
    // up in the capture.
    std::fflush(stdout);
    // Descriptor 1 is about to be replaced; this duplicate is what brings the original back after
    // the call.
    int saved = _dup(1);
    // Binary mode keeps a line feed as one byte, so the cases can compare the output with texts
    // that end in a bare "\n".
    int file = _open(capture.string().c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, 0600);
    _dup2(file, 1);
    std::int32_t result = read_fn(table, directory);
    // This flush has to come before descriptor 1 is restored: buffered module output would
    // otherwise go to the real output and be absent from the capture.
    std::fflush(stdout);
    _dup2(saved, 1);
    _close(saved);
    _close(file);
    std::string output;
    if (std::FILE *in = std::fopen(capture.string().c_str(), "rb")) {
        for (int c; (c = std::fgetc(in)) != EOF;) {
            output.push_back(static_cast<char>(c));
        }
        std::fclose(in);
    }
    return {result, output};
}

// The trailing backslash is part of the directory argument that the module is given.
std::string prefix() {
    return scratch.string() + "\\";
}
fs::path catalogue() {
    return scratch / "SAO";
}

// Comparing bits is stricter than ==: 0.0 and -0.0 differ, and a NaN equals another with the same
// bits.
std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// The array carries no length, so `stars` must hold at least expected.size() entries. The
// comparison stops at the first star that differs.
bool same_stars(const orvane_star *stars, const std::vector<orvane_star> &expected) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!sao_test::same_fields(stars[i], expected[i])) {
            std::fprintf(stderr, "star %zu differs\n", i);
            return false;
        }
    }
    return true;
}

// Carriage returns and a Ctrl-Z inside records: a text-mode read would drop
// the one and stop at the other, moving every record after them.
void returns_every_record_as_the_plain_reading_does() {
    std::vector<catalogue_record> records = sao_catalogue::synthetic_records(3000, 42);
    records[10].put(100, "\n");
    records[11].set(field::magnitude, "    ").set(field::ra_seconds, "1.5e01");
    records[12].put(90, "\r\r\r");
    records[13].put(120, "\x1a");
    records[14].put(160, std::string(1, '\0'));
    records[15].put(204, "\r");
    // The 100 extra bytes are less than one 205-byte record, so the count must stay at 3000.
    sao_catalogue::write_file(catalogue(),
                              sao_catalogue::catalogue_bytes(records) + std::string(100, '9'));
    orvane_stars_table table{};
    outcome o = call(&table, prefix().c_str());
    check(o.result == 3000 && table.count == 3000, "3000 records counted");
    check(o.output.empty(), "nothing printed on success");
    // Four bytes are compared so that the terminating null after "SAO" is checked too.
    check(std::memcmp(table.name, "SAO", 4) == 0 && table.epoch == 2451545.0, "name and epoch");
    auto expected = sao_test::reference_read(catalogue());
    // The order matters: the reference must exist with 3000 stars and the table must not be null
    // before same_stars reads either.
    check(expected && expected->size() == 3000 && table.stars != nullptr &&
              same_stars(table.stars, *expected),
          "every star as the plain reading gives it");
    std::free(table.stars);
}

void counts_the_whole_records_in_the_file() {
    std::string bytes = sao_catalogue::catalogue_bytes(sao_catalogue::synthetic_records(3, 1));
    // The lengths lie on and around record boundaries: 204 bytes give 0 records, 205, 300 and 409
    // give 1, 410 gives 2 and 615 gives 3.
    const std::size_t lengths[] = {0, 1, 204, 205, 300, 409, 410, 615};
    for (std::size_t length : lengths) {
        sao_catalogue::write_file(catalogue(), bytes.substr(0, length));
        orvane_stars_table table{};
        outcome o = call(&table, prefix().c_str());
        auto want = static_cast<std::int32_t>(length / 205);
        // A file with no whole record, even an empty one, still has to give a table pointer that
        // is not null, with a count of 0.
        check(o.result == want && table.count == want && table.stars != nullptr,
              std::to_string(length) + " bytes give " + std::to_string(want) + " records");
        std::free(table.stars);
    }
}

void hands_over_a_table_with_cleared_reserved_bytes() {
    sao_catalogue::write_catalogue(catalogue(), sao_catalogue::synthetic_records(60, 3));
    // Blocks of the table's exact size are filled with 0xC3 and released, so that the allocator
    // may hand one of them to the module. Reserved bytes the module did not clear could then show
    // up as 0xC3 instead of happening to be zero.
    for (int i = 0; i < 8; ++i) {
        void *dirty = std::malloc(60 * sizeof(orvane_star));
        std::memset(dirty, 0xC3, 60 * sizeof(orvane_star));
        std::free(dirty);
    }
    orvane_stars_table table{};
    check(call(&table, prefix().c_str()).result == 60, "60 records");
    bool cleared = true;
    for (int i = 0; i < 60 && table.stars != nullptr; ++i) {
        for (unsigned char b : table.stars[i].reserved_24)
            cleared &= b == 0;
        for (unsigned char b : table.stars[i].reserved_50)
            cleared &= b == 0;
    }
    check(cleared, "reserved bytes cleared");
    std::free(table.stars);
}

void a_failed_open_reports_once_and_leaves_the_header_alone() {
    // Here the path ending in SAO exists but is a directory, so the failure differs from that of a
    // missing file.
    fs::create_directories(scratch / "as_directory" / "SAO");
    std::string missing = prefix() + "missing\\";
    std::string directory = prefix() + "as_directory\\";
    struct case_ {
        const char *what;
        // When set, the call gets a null table with a valid directory. The catalogue written by
        // the case before is still there, so the open error is expected even though the file
        // exists.
        bool null_table;
        const char *directory;
    } cases[] = {
        {"no such file", false, missing.c_str()},
        {"a directory named SAO", false, directory.c_str()},
        {"no directory", false, nullptr},
        {"no table", true, prefix().c_str()},
    };
    for (const case_ &c : cases) {
        orvane_stars_table table;
        // A non-zero pattern exposes any write to the header, including a zero stored in the count
        // or the pointer, which a cleared header would hide.
        std::memset(&table, 0xA5, sizeof table);
        orvane_stars_table before = table;
        outcome o = call(c.null_table ? nullptr : &table, c.directory);
        check(o.result == 0, std::string(c.what) + ": result 0");
        check(o.output == "SAO open Error\n",
              std::string(c.what) + ": one message line, got \"" + o.output + "\"");
        check(std::memcmp(&table, &before, sizeof table) == 0,
              std::string(c.what) + ": header untouched");
    }
}

// The CR LF copy gives the stars of the catalogue it was copied from; what
// is in neither layout is refused with the header untouched.
void recognises_the_layout_from_the_first_record() {
    std::vector<catalogue_record> records = sao_catalogue::synthetic_records(2000, 8);
    records[7].put(100, "\n");
    records[8].set(field::magnitude, "    ");
    // The 150 trailing bytes are short of a whole record, so 2000 remains the expected count.
    std::string lf_bytes = sao_catalogue::catalogue_bytes(records) + std::string(150, '7');
    sao_catalogue::write_file(catalogue(), lf_bytes);
    // This table stays allocated through the second call, because the two are compared afterwards;
    // the module must therefore give each call a table of its own.
    orvane_stars_table lf{};
    check(call(&lf, prefix().c_str()).result == 2000, "the LF catalogue: 2000 records");
    sao_catalogue::write_file(catalogue(), sao_test::crlf_copy(lf_bytes));
    orvane_stars_table crlf{};
    outcome o = call(&crlf, prefix().c_str());
    check(o.result == 2000 && o.output.empty(), "the CR LF copy: 2000 records, nothing printed");
    // memcmp covers the reserved bytes as well as the fields, so the match also relies on the
    // module clearing them.
    check(lf.stars != nullptr && crlf.stars != nullptr &&
              std::memcmp(lf.stars, crlf.stars, 2000 * sizeof(orvane_star)) == 0,
          "the CR LF copy gives the LF catalogue's stars, bit for bit");
    std::free(lf.stars);
    std::free(crlf.stars);

    const std::string small =
        sao_catalogue::catalogue_bytes(sao_catalogue::synthetic_records(40, 6));
    const std::pair<const char *, std::string> foreign[] = {
        {"gzip", sao_test::gzip_file(small)},
        {"zip", sao_test::zip_file(small)},
        {"an HTML page", sao_test::html_error_page()},
        {"records of 203 columns", sao_test::other_record_length(small, 203)},
    };
    for (const auto &[what, bytes] : foreign) {
        sao_catalogue::write_file(catalogue(), bytes);
        orvane_stars_table table;
        std::memset(&table, 0xA5, sizeof table);
        orvane_stars_table before = table;
        outcome refused = call(&table, prefix().c_str());
        // These files can be opened, so the message must be the format one and not the open error
        // of the previous case.
        check(refused.result == 0 && refused.output == "SAO format Error\n",
              std::string(what) + ": the format message, got \"" + refused.output + "\"");
        check(std::memcmp(&table, &before, sizeof table) == 0,
              std::string(what) + ": header untouched");
    }
}

// The module's field conversions against this C runtime's own, in the "C"
// locale, for every short plain decimal text, where the C runtimes agree.
// The other forms (exponents, hexadecimal, inf, nan) follow glibc's rules
// on every build: the Linux tests hold them to glibc, and the cross-check
// holds the DLLs' tables to the Linux modules' bits.
void converts_plain_decimals_as_the_c_runtime_does() {
    std::size_t differences = 0;
    sao_test::for_each_short_decimal_text([&](const std::string &text) {
        stars_sao::field_text field{text.data(), text.size()};
        // The starting values here and for the integer below are placeholders; they are compared
        // only after a conversion reports success.
        double value = -12345.0;
        bool scanned = stars_sao::scan_double(field, value);
        std::optional<double> expected = sao_test::c_scan_double(text);
        // Both sides must agree on whether the text is a number at all, and the values are
        // compared only when it is. The comparison is by bits, so -0.0 would not pass for 0.0.
        bool same = scanned == expected.has_value() && (!scanned || bits(value) == bits(*expected));
        long number = -7;
        bool integer = stars_sao::scan_long(field, number);
        std::optional<long> expected_number = sao_test::c_scan_long(text);
        same &= integer == expected_number.has_value() && (!integer || number == *expected_number);
        // The increment runs only for a text that differs, so all differences are counted while no
        // more than the first ten are printed.
        if (!same && ++differences <= 10) {
            std::fprintf(stderr, "field \"%s\" converts differently\n", text.c_str());
        }
    });
    check(differences == 0, std::to_string(differences) + " field texts convert differently");
}

// The value found points into `info`; returning a std::string copies it, so the result does not
// depend on the buffer's lifetime. A missing or empty string becomes "(none)", which the caller
// then reports as the text it got.
std::string version_string(const std::vector<char> &info, const char *name) {
    std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), path.c_str(), &value, &length) || length == 0) {
        return "(none)";
    }
    return static_cast<const char *>(value);
}

void carries_its_version_record(const char *dll) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(dll, &ignored);
    check(size != 0, "a version record");
    // check() does not stop the case, so without a record it has to return here, before a buffer
    // of size 0 is queried.
    if (size == 0) {
        return;
    }
    std::vector<char> info(size);
    check(GetFileVersionInfoA(dll, 0, size, info.data()) != 0, "version record read");
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    check(VerQueryValueA(info.data(), "\\", reinterpret_cast<void **>(&fixed), &length) && fixed,
          "fixed version fields");
    if (fixed != nullptr) {
        // Each word holds two 16-bit parts, the first in the high half: 0.1 is 0x00000001 and 1.99
        // is 65536 + 99 = 65635. The numbers and the strings below are literals, so a change of
        // version has to be made here as well.
        check(fixed->dwFileVersionMS == ((0u << 16) | 1u) &&
                  fixed->dwFileVersionLS == ((1u << 16) | 99u),
              "FileVersion 0.1.1.99");
        check(fixed->dwProductVersionMS == ((0u << 16) | 1u) &&
                  fixed->dwProductVersionLS == ((1u << 16) | 99u),
              "ProductVersion 0.1.1.99");
    }
    const char *expected[][2] = {{"FileDescription", "Orvane PlugIn Stars - SAO stars table"},
                                 {"FileVersion", "0.1.1.99"},
                                 {"ProductVersion", "0.1.1.99"},
                                 {"InternalName", "stars_SAO.dll"},
                                 {"OriginalFilename", "stars_SAO.dll"}};
    for (auto &pair : expected) {
        std::string got = version_string(info, pair[0]);
        check(got == pair[1], std::string(pair[0]) + " is \"" + got + "\"");
    }
}

} // namespace

// Exit code 2 means wrong usage, 1 a module that could not be used or at least one failed check,
// and 0 that every check passed.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: windows_host PATH\\TO\\stars_SAO.dll\n");
        return 2;
    }
    HMODULE module = LoadLibraryA(argv[1]);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    // The step through void * lets the generic function pointer become the typed one without a
    // compiler warning about incompatible function types.
    read_fn = reinterpret_cast<orvane_stars_table_read_fn>(
        reinterpret_cast<void *>(GetProcAddress(module, "orvane_stars_table_read")));
    if (read_fn == nullptr) {
        std::fprintf(stderr, "no orvane_stars_table_read in %s\n", argv[1]);
        return 1;
    }
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id in the name keeps runs that overlap in time from overwriting each other's
    // catalogue.
    scratch = fs::path(temp) / ("stars_SAO." + std::to_string(GetCurrentProcessId()));
    fs::create_directories(scratch);

    returns_every_record_as_the_plain_reading_does();
    counts_the_whole_records_in_the_file();
    hands_over_a_table_with_cleared_reserved_bytes();
    a_failed_open_reports_once_and_leaves_the_header_alone();
    recognises_the_layout_from_the_first_record();
    carries_its_version_record(argv[1]);
    // This case makes no use of the loaded module: it calls the stars_sao conversion functions
    // built into this program.
    converts_plain_decimals_as_the_c_runtime_does();

    // With an error code, a cleanup that fails throws nothing and leaves the result of the checks
    // as it is.
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    // The module is released after the last case, since read_fn points into it.
    FreeLibrary(module);
    std::printf("%s: %d failures\n", failures == 0 ? "passed" : "FAILED", failures);
    return failures == 0 ? 0 : 1;
}
