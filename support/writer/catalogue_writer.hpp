// SPDX-License-Identifier: MIT
// Writes catalogue files in the SAO file's fixed-width layout: the project's
// one record writer, for the tests' fixtures, for records in odd forms and
// for the SYNTHETIC sample catalogues of the benchmark, the demo and
// stars-probe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sao_writer {

inline constexpr std::size_t record_length = 205; // 204 columns and a line feed

// The number of records in the real catalogue: the size of the full-size
// SYNTHETIC catalogues that the benchmarks time.
inline constexpr std::size_t real_catalogue_records = 258'997;

// The fields the module reads, by their columns (1-based, inclusive).
enum class field {
    catalogue_number,  // 1-6
    magnitude,         // 81-84
    spectral_class,    // 85
    spectral_subclass, // 86
    ra_hours,          // 151-152
    ra_minutes,        // 153-154
    ra_seconds,        // 155-160
    dec_sign,          // 168
    dec_degrees,       // 169-170
    dec_minutes,       // 171-172
    dec_seconds,       // 173-177
};

struct column_range {
    int first;
    int last;
    std::size_t width() const { return static_cast<std::size_t>(last - first + 1); }
};

column_range columns_of(field f);

// One record: 204 blank columns and a line feed until something is put in.
class catalogue_record {
public:
    catalogue_record();

    // Puts `text` (any bytes) into the columns starting at `first_column`.
    catalogue_record &put(int first_column, std::string_view text);
    // Puts `text`, at most the field's width, at the field's first column;
    // the rest of the field stays as it was.
    catalogue_record &set(field f, std::string_view text);

    const std::string &bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// The numeric fields that format_record can write padded with blanks, as a
// Fortran writer pads them (I2 " 5", F6.3 " 5.123", F5.2 " 5.12", F4.1
// " 9.5"), rather than with zeros ("05", "05.123", "05.12", "09.5"): bits of
// star_entry::blank_padded.  Catalogue copies hold both forms.  The B1950
// position's parts (columns 8-17 and 33-41) follow the J2000 ones.
enum padded_field : unsigned {
    pad_magnitude = 1u << 0,
    pad_ra_hours = 1u << 1,
    pad_ra_minutes = 1u << 2,
    pad_ra_seconds = 1u << 3,
    pad_dec_degrees = 1u << 4,
    pad_dec_minutes = 1u << 5,
    pad_dec_seconds = 1u << 6,
};
inline constexpr unsigned every_field_blank_padded = (1u << 7) - 1;

// The unknown magnitude as the catalogue writes it.
inline constexpr double unknown_magnitude = 99.9;

// A star as the catalogue writes it: sexagesimal J2000 position in exact
// thousandths of a time second and hundredths of an arcsecond.
struct star_entry {
    std::int32_t catalogue_number = 1;
    double magnitude = 9.5;
    std::string spectral_type = "G2";
    std::int64_t ra_milliseconds = 0;     // 0 .. 24 h
    std::int64_t dec_centiarcseconds = 0; // -90 .. 90 degrees
    bool deleted = false;
    // The fields written with leading blanks (padded_field bits); the
    // others get leading zeros.
    unsigned blank_padded = pad_magnitude;
};

// How the numeric fields of a synthetic catalogue are padded.
enum class padding {
    mixed,  // each field of each record blank- or zero-padded, by the seed
    zeros,  // every field zero-padded
    blanks, // every field blank-padded
};

// The record of `star` in the catalogue's own formats (I6, F4.1, A3, I2 I2
// F6.3, A1 I2 I2 F5.2), each numeric field padded as star.blank_padded
// says, with the other columns filled plausibly.
catalogue_record format_record(const star_entry &star);

// A plausible star for record `index` (0-based) of a synthetic catalogue,
// the same for the same seed: about one in a thousand deleted (every field
// but the number blank), about one in a thousand of unknown magnitude
// (99.9), the catalogue's spectral types in their real forms and about as
// often as it has them (a letter and a digit, K0 the commonest; B9p; a
// letter alone; a letter in column 86: Ap, Am, Ma, Mb, Mc, Md, Oe; the
// classes the header's code table does not name: O, R, N, S, C, WC, WN;
// blank), and the numeric fields padded as `pad` says.  The padding changes the star's
// padding alone: the same seed gives the same stars whatever `pad` is.
// SYNTHETIC: not the real catalogue's stars.
star_entry synthetic_star(std::size_t index, std::uint64_t seed, padding pad = padding::mixed);

// The records of a synthetic catalogue of `count` stars, for fixtures to
// damage.  SYNTHETIC, as synthetic_star.
std::vector<catalogue_record> synthetic_records(std::size_t count, std::uint64_t seed,
                                                padding pad = padding::mixed);

// Record `index` of a synthetic catalogue (as synthetic_star) with every
// field that the module converts written in a form that the catalogue never
// uses but a number's syntax allows: exponents (small, past the largest
// double, down to the subnormals), hexadecimal numbers, infinities, NaNs
// with and without a payload, each within its field's width and derived
// from the star's own values where the width allows.  The same for the same
// seed.  SYNTHETIC, as synthetic_star.
catalogue_record odd_form_record(std::size_t index, std::uint64_t seed);
std::vector<catalogue_record> odd_form_records(std::size_t count, std::uint64_t seed);

// The bytes of a file holding `records` one after the other.
std::string catalogue_bytes(std::span<const catalogue_record> records);

void write_file(const std::filesystem::path &file, std::string_view bytes);
void write_catalogue(const std::filesystem::path &file, std::span<const catalogue_record> records);

// Writes a synthetic catalogue of `count` records to `file`, streaming.
void write_synthetic_catalogue(const std::filesystem::path &file, std::size_t count,
                               std::uint64_t seed, padding pad = padding::mixed);
// The same with the records of odd_form_record.
void write_odd_form_catalogue(const std::filesystem::path &file, std::size_t count,
                              std::uint64_t seed);

} // namespace sao_writer
