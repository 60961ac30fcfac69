// SPDX-License-Identifier: MIT
// Writes the same catalogue on every build (well-formed records, and the
// realistic malformed fields: blank, letters, a number followed by other
// characters, a lone sign or point; then records whose every field is in a
// form the catalogue never uses: exponents, hexadecimal numbers, infinities
// and NaNs), reads it through the module loaded as a host loads it, and
// prints every star's fields as bits; then what the module answers for
// copies of it whose records are out of place.  The outputs of the builds
// must be identical.
//
//   table_dump MODULE

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue_writer.hpp"
#include "foreign_files.hpp"
#include "orvane_stars_table.h"
#include "sao_record.hpp"
#include "scratch_directory.hpp"
#include "stars_module.hpp"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: table_dump MODULE\n");
        return 2;
    }
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY); // the same bytes as on Linux, no CR LF
#endif
    sao_host::stars_module module;
    std::string error;
    if (!module.load(argv[1], error)) {
        std::fprintf(stderr, "table_dump: %s\n", error.c_str());
        return 1;
    }
    using sao_writer::field;
    static const char *const malformed[] = {"",   " ",  "ab",  "12x", "-",    ".",  "+",  "3.",
                                            ".5", "-0", "1-2", "9 9", "0.5q", "x1", "--1"};
    std::vector<sao_writer::catalogue_record> records = sao_writer::synthetic_records(3000, 77);
    // Every malformed text in every numeric field, each in a record of its own.
    std::size_t next = 0;
    for (int f = 0; f <= static_cast<int>(field::dec_seconds); ++f) {
        auto which = static_cast<field>(f);
        if (which == field::spectral_class || which == field::dec_sign) {
            continue;
        }
        std::size_t width = sao_writer::columns_of(which).width();
        for (const char *text : malformed) {
            std::string padded = std::string(text).substr(0, width);
            padded.resize(width, ' ');
            records[next++].set(which, padded);
        }
    }
    // Then as many records again with every field in an odd form.
    std::vector<sao_writer::catalogue_record> odd = sao_writer::odd_form_records(3000, 78);
    records.insert(records.end(), odd.begin(), odd.end());

    sao_scratch::scratch_directory directory;
    sao_writer::write_catalogue(directory.catalogue(), records);
    orvane_stars_table table{};
    std::int32_t count = module.entry_point()(&table, directory.prefix().c_str());
    std::fflush(stdout);
    std::printf("count %" PRId32 "\n", count);
    for (std::int32_t i = 0; i < count; ++i) {
        const orvane_star &s = table.stars[i];
        std::printf("%" PRId32 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %" PRId32 " %d\n",
                    s.catalogue_number, std::bit_cast<std::uint64_t>(s.ra),
                    std::bit_cast<std::uint64_t>(s.dec), std::bit_cast<std::uint64_t>(s.magnitude),
                    s.spectral_class, s.spectral_subclass);
    }
    // Every decoding path of this build over the same bytes, forced as the
    // module never forces one: each must give the module's table exactly, so
    // that equal dumps of the builds mean equal bits from every path.
    const std::string bytes = sao_writer::catalogue_bytes(records);
    bool paths_agree = true;
    for (const stars_sao::decoder_path &p : stars_sao::decoder_paths()) {
        if (!p.usable()) {
            std::fprintf(stderr, "table_dump: the %s path does not run on this processor\n",
                         p.name);
            continue;
        }
        std::vector<orvane_star> decoded(records.size());
        bool in_place = p.decode(bytes.data(), bytes.size(), records.size(),
                                 sao_writer::record_length, decoded.data());
        bool same =
            in_place && count == static_cast<std::int32_t>(records.size()) &&
            std::memcmp(decoded.data(), table.stars, decoded.size() * sizeof(orvane_star)) == 0;
        std::fprintf(stderr, "table_dump: the %s path gives %s\n", p.name,
                     same ? "the module's table" : "ANOTHER TABLE than the module");
        paths_agree = paths_agree && same;
    }
    std::free(table.stars);

    // Then the files whose records are out of place, each with what the
    // module answered and printed.
    for (const sao_test::named_file &file : sao_test::out_of_place_files(bytes)) {
        sao_writer::write_file(directory.catalogue(), file.bytes);
        orvane_stars_table untouched{};
        sao_host::call_outcome outcome = sao_host::call_capturing_output(
            [&] { return module.entry_point()(&untouched, directory.prefix().c_str()); });
        std::string output;
        for (char c : outcome.output) {
            output += c == '\n' ? std::string("\\n") : std::string(1, c);
        }
        std::printf("%s: %" PRId32 " \"%s\"\n", file.what.c_str(), outcome.result, output.c_str());
    }
    return paths_agree && count == static_cast<std::int32_t>(records.size()) ? 0 : 1;
}
