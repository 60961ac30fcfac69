// SPDX-License-Identifier: MIT
#include "plain_stdio_reading.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sao_bench {
namespace {

// Reads the catalogue one record at a time through stdio into a table of stars. The file's length
// gives the record count and the table's size; each record is then sought, read as a line and cut
// into fields by column, which sscanf converts. Fields that hold no number keep a default, so a
// blank or unreadable record still yields a star.
constexpr std::size_t record_length = 205;

std::size_t record_count(std::FILE *stream) {
    std::fseek(stream, 0, SEEK_END);
    long length = std::ftell(stream);
    // Rounds down, so a partial record at the end is not counted: 625 bytes give 3 records. An
    // empty file or a failed ftell gives 0.
    return length > 0 ? static_cast<std::size_t>(length) / record_length : 0;
}

// Columns first..last (1-based) of `line` as a C string.
const char *field(const char *line, std::size_t line_length, int first, int last, char (&text)[8]) {
    std::size_t n = 0;
    for (int column = first; column <= last; ++column) {
        auto offset = static_cast<std::size_t>(column - 1);
        // Columns beyond the end of a short line read as blanks. With its terminator the text must
        // fit in 8 bytes, so a field spans at most 7 columns.
        text[n++] = offset < line_length ? line[offset] : ' ';
    }
    text[n] = '\0';
    return text;
}

double real(const char *line, std::size_t length, int first, int last, double otherwise) {
    char text[8];
    double value = otherwise;
    // sscanf leaves value alone when the field holds no number, so otherwise is returned.
    std::sscanf(field(line, length, first, last, text), "%lf", &value);
    return value;
}

} // namespace

orvane_star *plain_stdio_reading(const char *file, std::size_t &count) {
    std::FILE *stream = std::fopen(file, "rb");
    if (stream == nullptr) {
        return nullptr;
    }
    count = record_count(stream);
    auto *stars = static_cast<orvane_star *>(std::calloc(count, sizeof(orvane_star)));
    char line[record_length + 1];
    char text[8];
    for (std::size_t i = 0; stars != nullptr && i < count; ++i) {
        std::fseek(stream, static_cast<long>(i * record_length), SEEK_SET);
        if (std::fgets(line, sizeof line, stream) == nullptr) {
            // An empty line makes each field blank, and the star gets the defaults.
            line[0] = '\0';
        }
        std::size_t length = std::strlen(line);
        orvane_star &star = stars[i];

        long number = 0;
        std::sscanf(field(line, length, 1, 6, text), "%ld", &number);
        star.catalogue_number = static_cast<std::int32_t>(number);
        star.magnitude = real(line, length, 81, 84, 99.9);

        double ra = real(line, length, 151, 152, 0.0);
        ra = ra + real(line, length, 153, 154, 0.0) / 60;
        // Hours to degrees: 6 h 30 min 0 s is 6.5 / 24 * 360 = 97.5.
        ra = (ra + real(line, length, 155, 160, 0.0) / 60 / 60) / 24.0f * 360.0f;
        star.ra = ra;

        double dec = real(line, length, 169, 170, 0.0);
        dec = dec + real(line, length, 171, 172, 0.0) / 60;
        dec = dec + real(line, length, 173, 177, 0.0) / 60 / 60;
        // The sign has a column of its own and is applied last, so that it also covers the minutes
        // and seconds: minus 0 degrees 30 minutes gives -0.5, which a signed zero in the degrees
        // would lose.
        star.dec = *field(line, length, 168, 168, text) == '-' ? -dec : dec;

        static constexpr char classes[] = "BAFGKM";
        const char *letter = field(line, length, 85, 85, text);
        // strchr also matches the terminator, hence the test before it. The position is the class:
        // 'G' gives 3. The letter points into text, so it is used before the next field call
        // overwrites that.
        const char *found = *letter != '\0' ? std::strchr(classes, *letter) : nullptr;
        star.spectral_class =
            found != nullptr ? static_cast<std::int32_t>(found - classes) : ORVANE_SPECTRAL_OTHER;

        short subclass = 0;
        std::sscanf(field(line, length, 86, 86, text), "%hd", &subclass);
        star.spectral_subclass = subclass;
    }
    std::fclose(stream);
    return stars;
}

} // namespace sao_bench
