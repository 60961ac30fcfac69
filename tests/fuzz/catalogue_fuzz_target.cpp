// SPDX-License-Identifier: MIT
// Fuzz target: whole catalogue files through the reader's entry point.
//
// Each input is written as the file SAO of a scratch directory and read with
// orvane_stars_table_read, under a German locale.  The checks are properties,
// not just survival: a file of a record or more whose column 205 holds
// neither a line feed nor the CR of a CR LF line end, one with a whole
// record that does not end in the line end of that layout, and one shorter
// than a record that holds a line feed are refused with the header
// untouched; otherwise the count is the length divided by the stride
// (205, or 206 for CR LF), and every record decodes as the plain reference
// reading decodes that record's bytes on their own, bit for bit, through the
// C library's conversions in the "C" locale (so no field depends on any other
// record); the reserved bytes are zero; the header holds the name and the
// epoch.  The same records then go through each usable path of the
// decoder's list on its own (the portable path; on x86 also SSE2 and,
// where this processor runs them, AVX2 and AVX-512), into tables that take
// streaming stores and tables that take ordinary ones, with the same
// properties.  A failed property aborts.
//
// Built with libFuzzer (clang, -fsanitize=fuzzer) and, for replaying the
// committed corpus in every build, with replay_main.cpp.

#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue_writer.hpp"
#include "orvane_stars_table.h"
#include "reference_reader.hpp"
#include "sao_record.hpp"
#include "scratch_directory.hpp"

namespace {

sao_scratch::scratch_directory *scratch = nullptr;
std::string scratch_prefix;

[[noreturn]] void property_failed(const char *what, std::size_t record) {
    std::fprintf(stderr, "catalogue fuzz target: %s (record %zu)\n", what, record);
    std::abort();
}

std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

void check_star(const orvane_star &star, const orvane_star &expected, std::size_t record) {
    if (bits(star.ra) != bits(expected.ra))
        property_failed("ra differs", record);
    if (bits(star.dec) != bits(expected.dec))
        property_failed("dec differs", record);
    if (bits(star.magnitude) != bits(expected.magnitude))
        property_failed("magnitude differs", record);
    if (star.catalogue_number != expected.catalogue_number)
        property_failed("number differs", record);
    if (star.spectral_class != expected.spectral_class)
        property_failed("class differs", record);
    if (star.spectral_subclass != expected.spectral_subclass)
        property_failed("subclass differs", record);
    for (unsigned char byte : star.reserved_24) {
        if (byte != 0)
            property_failed("reserved byte written", record);
    }
    for (unsigned char byte : star.reserved_50) {
        if (byte != 0)
            property_failed("reserved byte written", record);
    }
}

// Each path of the decoder forced, into a table at a 16-byte boundary
// (streaming stores) and into one 8 bytes past it (ordinary stores), every
// byte poisoned first.
void check_decoder_paths(const std::string &bytes, std::size_t stride, std::size_t count,
                         const orvane_star *expected) {
    std::size_t size = count * sizeof(orvane_star);
    auto *block = static_cast<unsigned char *>(std::malloc(size + 24));
    if (block == nullptr)
        property_failed("no memory for a table", 0);
    unsigned char *aligned = block + (16 - reinterpret_cast<std::uintptr_t>(block) % 16) % 16;
    for (const stars_sao::decoder_path &p : stars_sao::decoder_paths()) {
        for (unsigned char *at : {aligned, aligned + 8}) {
            if (!p.usable())
                continue;
            std::memset(block, 0x5A, size + 24);
            auto *stars = reinterpret_cast<orvane_star *>(at);
            if (!p.decode(bytes.data(), count * stride, count, stride, stars))
                property_failed("a path found a line end out of place", 0);
            for (std::size_t i = 0; i < count; ++i) {
                check_star(stars[i], expected[i], i);
            }
        }
    }
    std::free(block);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        std::fprintf(stderr, "catalogue fuzz target: the de_DE.UTF-8 locale is missing\n");
        std::abort();
    }
    scratch = new sao_scratch::scratch_directory; // lives as long as the process
    scratch_prefix = scratch->prefix();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    sao_writer::write_file(scratch->catalogue(), bytes);

    orvane_stars_table table;
    std::memset(&table, 0xA5, sizeof table);
    orvane_stars_table before = table;
    std::int32_t result = orvane_stars_table_read(&table, scratch_prefix.c_str());

    // Refused: a file shorter than a record that holds a line feed; a file
    // whose first record ends in neither layout's line end; one with a
    // whole record whose line end is not where its layout puts it.
    std::size_t stride = 205;
    bool refused = size < 205 && bytes.find('\n') != std::string::npos;
    if (size >= 205 && bytes[204] != '\n') {
        if (size >= 206 && bytes[204] == '\r' && bytes[205] == '\n') {
            stride = 206;
        } else {
            refused = true;
        }
    }
    const std::size_t count = size / stride;
    refused = refused || !sao_reference::line_ends_in_place(bytes, stride, count);
    if (refused) {
        if (result != 0 || std::memcmp(&table, &before, sizeof table) != 0)
            property_failed("a file not in the catalogue's format was not refused", 0);
        return 0;
    }
    if (result != static_cast<std::int32_t>(count))
        property_failed("result is not length / stride", 0);
    if (table.count != result)
        property_failed("count differs from the result", 0);
    if (std::memcmp(table.name, "SAO", 4) != 0)
        property_failed("name is not SAO", 0);
    if (bits(table.epoch) != bits(2451545.0))
        property_failed("epoch is not J2000", 0);
    std::vector<orvane_star> expected(count);
    for (std::size_t i = 0; i < count; ++i) {
        expected[i] = sao_reference::reference_decode(bytes.substr(stride * i, stride));
        check_star(table.stars[i], expected[i], i);
    }
    std::free(table.stars);
    check_decoder_paths(bytes, stride, count, expected.data());
    return 0;
}
