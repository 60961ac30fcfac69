// SPDX-License-Identifier: MIT
// The plain reading: each record's line read with stdio, each field copied
// out on its own and converted by c_locale_scan.hpp.
#include "reference_reader.hpp"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "c_locale_scan.hpp"

namespace sao_reference {
namespace {

// Columns first..last (1-based) of the line, blanks past its end, the text
// ending at a NUL byte as a C string does.
std::string field_text(const std::string &line, int first, int last) {
    std::string text;
    for (int column = first; column <= last; ++column) {
        auto offset = static_cast<std::size_t>(column - 1);
        // A record cut short still gives full-width fields: with an 84-byte line, column 85 has
        // offset 84, which is past the end and reads as a blank.
        char c = offset < line.size() ? line[offset] : ' ';
        if (c == '\0') {
            break;
        }
        text.push_back(c);
    }
    return text;
}

double real_or(const std::string &line, int first, int last, double otherwise) {
    return c_scan_double(field_text(line, first, last)).value_or(otherwise);
}

} // namespace

orvane_star reference_decode(const std::string &record) {
    // Without a line feed find gives npos, and substr then keeps the whole record.
    std::string line = record.substr(0, record.find('\n'));
    orvane_star star;
    std::memset(&star, 0, sizeof star);

    star.catalogue_number =
        static_cast<std::int32_t>(c_scan_long(field_text(line, 1, 6)).value_or(0));
    star.magnitude = real_or(line, 81, 84, 99.9);

    double ra = real_or(line, 151, 152, 0.0);
    // The order of the divisions is part of the result: dividing by 60 twice can round differently
    // from dividing by 3600, and same_fields compares every bit. As an example, 06 30 00.000 gives
    // 6.5 hours, then about 97.5 degrees.
    ra = ra + real_or(line, 153, 154, 0.0) / 60;
    ra = (ra + real_or(line, 155, 160, 0.0) / 60 / 60) / 24.0f * 360.0f;
    star.ra = ra;

    double dec = real_or(line, 169, 170, 0.0);
    dec = dec + real_or(line, 171, 172, 0.0) / 60;
    dec = dec + real_or(line, 173, 177, 0.0) / 60 / 60;
    // The sign has a column of its own and is applied after the sum, so it covers minutes and
    // seconds too: "-" with 10 30 00.00 gives 10.5, then -10.5. Flipping the top bit also turns
    // 0.0 into -0.0 and changes the sign of a NaN.
    if (field_text(line, 168, 168) == "-") {
        std::uint64_t bits;
        std::memcpy(&bits, &dec, sizeof bits);
        bits ^= std::uint64_t{1} << 63;
        std::memcpy(&dec, &bits, sizeof bits);
    }
    star.dec = dec;

    // A letter's position is its code, B being 0 and M 5; a blank or any other letter gives 6.
    static constexpr char classes[] = "BAFGKM";
    std::string letter = field_text(line, 85, 85);
    const char *found = letter.empty() ? nullptr : std::strchr(classes, letter[0]);
    star.spectral_class = found ? static_cast<std::int32_t>(found - classes) : 6;

    star.spectral_subclass = c_scan_short(field_text(line, 86, 86)).value_or(0);
    return star;
}

bool line_ends_in_place(const std::string &bytes, std::size_t stride, std::size_t count) {
    const std::string line_end = stride == 206 ? "\r\n" : "\n";
    for (std::size_t i = 0; i < count; ++i) {
        // The size is tested first, so compare never starts beyond the end of the bytes, where it
        // would throw.
        std::size_t end = (i + 1) * stride;
        if (end > bytes.size() ||
            bytes.compare(end - line_end.size(), line_end.size(), line_end) != 0) {
            return false;
        }
    }
    return true;
}

bool same_fields(const orvane_star &star, const orvane_star &expected) {
    // Comparing bits lets a NaN equal an identical NaN and keeps 0.0 apart from -0.0, which == on
    // doubles would not.
    auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
    return bits(star.ra) == bits(expected.ra) && bits(star.dec) == bits(expected.dec) &&
           bits(star.magnitude) == bits(expected.magnitude) &&
           star.catalogue_number == expected.catalogue_number &&
           star.spectral_class == expected.spectral_class &&
           star.spectral_subclass == expected.spectral_subclass;
}

std::optional<std::vector<orvane_star>> reference_read(const std::filesystem::path &file) {
    std::FILE *stream = std::fopen(file.string().c_str(), "rb");
    if (stream == nullptr) {
        return std::nullopt;
    }
    std::fseek(stream, 0, SEEK_END);
    long length = std::ftell(stream);
    // Only whole records count: 500 bytes make 2 stars. A failed ftell gives an empty vector, not
    // nullopt.
    std::vector<orvane_star> stars(static_cast<std::size_t>(length < 0 ? 0 : length / 205));
    // Room for 205 bytes and the NUL that fgets adds.
    char buffer[206];
    for (std::size_t i = 0; i < stars.size(); ++i) {
        // Seeking each time keeps records in step when an early line feed ends a line before its
        // 205 bytes.
        std::fseek(stream, static_cast<long>(205 * i), SEEK_SET);
        // fgets stops after a line feed, after 205 bytes or at the end of the
        // file; the distance moved is the line's length, NUL bytes and all.
        std::string line;
        if (std::fgets(buffer, sizeof buffer, stream) != nullptr) {
            long read = std::ftell(stream) - static_cast<long>(205 * i);
            line.assign(buffer, static_cast<std::size_t>(read));
        }
        stars[i] = reference_decode(line);
    }
    std::fclose(stream);
    return stars;
}

} // namespace sao_reference
