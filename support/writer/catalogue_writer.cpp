// SPDX-License-Identifier: MIT
// The record writer: stars formatted into the catalogue's columns, the
// SYNTHETIC stars and the odd forms made from a seed, files written
// whole.
#include "catalogue_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <stdexcept>

namespace sao_writer {
namespace {

constexpr std::size_t line_columns = 204;

std::string formatted(const char *format, auto... values) {
    char text[64];
    int length = std::snprintf(text, sizeof text, format, values...);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) {
        throw std::runtime_error("catalogue field too long");
    }
    return std::string(text, static_cast<std::size_t>(length));
}

// A real number in the catalogue's Fortran-style fixed formats (F7.4 and the
// like), as printf's "%*.*f" writes it in the "C" locale: to_chars, so that
// the host process's locale (a German one writes a decimal comma) never
// reaches the file.
std::string fixed(double value, int width, int decimals, char pad = ' ', bool plus = false) {
    char digits[64];
    auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) {
        throw std::runtime_error("catalogue field too long");
    }
    std::string text(digits, end);
    if (plus && text[0] != '-') {
        text.insert(text.begin(), '+');
    }
    std::size_t sign = text[0] == '-' || text[0] == '+' ? 1 : 0;
    while (text.size() < static_cast<std::size_t>(width)) {
        text.insert(pad == '0' ? text.begin() + static_cast<std::ptrdiff_t>(sign) : text.begin(),
                    pad);
    }
    return text;
}

struct sexagesimal {
    bool negative;
    std::int64_t whole; // hours or degrees
    std::int64_t minutes;
    std::int64_t hundredths_or_thousandths; // of the seconds
};

sexagesimal split(std::int64_t units, std::int64_t units_per_second) {
    bool negative = units < 0;
    std::int64_t magnitude = negative ? -units : units;
    std::int64_t per_minute = 60 * units_per_second;
    std::int64_t per_whole = 60 * per_minute;
    return {negative, magnitude / per_whole, magnitude % per_whole / per_minute,
            magnitude % per_minute};
}

} // namespace

column_range columns_of(field f) {
    switch (f) {
    case field::catalogue_number: return {1, 6};
    case field::magnitude: return {81, 84};
    case field::spectral_class: return {85, 85};
    case field::spectral_subclass: return {86, 86};
    case field::ra_hours: return {151, 152};
    case field::ra_minutes: return {153, 154};
    case field::ra_seconds: return {155, 160};
    case field::dec_sign: return {168, 168};
    case field::dec_degrees: return {169, 170};
    case field::dec_minutes: return {171, 172};
    case field::dec_seconds: return {173, 177};
    }
    throw std::logic_error("unknown field");
}

catalogue_record::catalogue_record() : bytes_(line_columns, ' ') {
    bytes_.push_back('\n');
}

catalogue_record &catalogue_record::put(int first_column, std::string_view text) {
    auto offset = static_cast<std::size_t>(first_column - 1);
    if (first_column < 1 || offset + text.size() > record_length) {
        throw std::out_of_range("text beyond the record");
    }
    bytes_.replace(offset, text.size(), text);
    return *this;
}

catalogue_record &catalogue_record::set(field f, std::string_view text) {
    column_range columns = columns_of(f);
    if (text.size() > columns.width()) {
        throw std::out_of_range("text wider than its field");
    }
    return put(columns.first, text);
}

catalogue_record format_record(const star_entry &star) {
    catalogue_record record;
    record.set(field::catalogue_number, formatted("%6d", star.catalogue_number));
    if (star.deleted) {
        record.put(7, "D"); // a deleted star keeps its number, every other field blank
        return record;
    }

    sexagesimal ra = split(star.ra_milliseconds, 1000);
    sexagesimal dec = split(star.dec_centiarcseconds, 100);
    auto pad = [&](padded_field f) { return (star.blank_padded & f) != 0 ? ' ' : '0'; };
    // I2, with a blank or a zero before a single digit.
    auto two_digits = [&](std::int64_t value, padded_field f) {
        return formatted(pad(f) == ' ' ? "%2lld" : "%02lld", static_cast<long long>(value));
    };
    std::string ra_hours = two_digits(ra.whole, pad_ra_hours);
    std::string ra_minutes = two_digits(ra.minutes, pad_ra_minutes);
    std::string ra_seconds = fixed(static_cast<double>(ra.hundredths_or_thousandths) / 1000.0, 6, 3,
                                   pad(pad_ra_seconds));
    std::string dec_degrees = two_digits(dec.whole, pad_dec_degrees);
    std::string dec_minutes = two_digits(dec.minutes, pad_dec_minutes);
    std::string dec_seconds = fixed(static_cast<double>(dec.hundredths_or_thousandths) / 100.0, 5,
                                    2, pad(pad_dec_seconds));
    double ra_radians =
        static_cast<double>(star.ra_milliseconds) / 1000.0 / 86400.0 * 2.0 * std::numbers::pi;
    double dec_radians =
        static_cast<double>(star.dec_centiarcseconds) / 100.0 / 3600.0 / 180.0 * std::numbers::pi;

    // The B1950 position and the proper motions are synthetic companions of
    // the J2000 position: plausible in form, not an epoch conversion.
    record.put(8, ra_hours + ra_minutes + ra_seconds);
    record.put(18, fixed(-0.0012 + 0.0001 * (star.catalogue_number % 25), 7, 4));
    record.put(32, dec.negative ? "-" : "+");
    record.put(33, dec_degrees + dec_minutes + dec_seconds);
    record.put(42, fixed(-0.015 + 0.001 * (star.catalogue_number % 31), 6, 3));
    // The photographic magnitude: unknown where the visual one is.
    bool unknown = star.magnitude == unknown_magnitude;
    record.put(77,
               fixed(unknown ? unknown_magnitude : star.magnitude + 0.4, 4, 1, pad(pad_magnitude)));
    record.set(field::magnitude, fixed(star.magnitude, 4, 1, pad(pad_magnitude)));
    record.put(85, star.spectral_type.substr(0, 3));
    record.set(field::ra_hours, ra_hours);
    record.set(field::ra_minutes, ra_minutes);
    record.set(field::ra_seconds, ra_seconds);
    record.put(161, fixed(-0.0012 + 0.0001 * (star.catalogue_number % 25), 7, 4));
    record.set(field::dec_sign, dec.negative ? "-" : "+");
    record.set(field::dec_degrees, dec_degrees);
    record.set(field::dec_minutes, dec_minutes);
    record.set(field::dec_seconds, dec_seconds);
    record.put(178, fixed(-0.015 + 0.001 * (star.catalogue_number % 31), 6, 3));
    record.put(184, fixed(ra_radians, 10, 8));
    record.put(194, fixed(dec_radians, 11, 8, ' ', true));
    return record;
}

namespace {

// The spectral types of a synthetic catalogue, in the forms of the Henry
// Draper system as the catalogue's sources gave them (columns 85-87):
// mostly a class letter and a
// digit, K0 the commonest; a peculiar or emission mark in column 87 (B9p,
// B5e); a class letter alone; a letter in column 86 where the digit would
// be (Ap, Am, Ma, Mb, Mc, Md, Oe); classes that the header's code table
// does not name (O, R, N, S, C, WC, WN); and blank types.  Each comes as
// often as its weight against the sum of them all (about 11,600): about one
// star in eleven has a letter in column 86, one in twenty-three a blank type.
struct spectral_form {
    const char *type;
    unsigned weight;
};

constexpr spectral_form spectral_forms[] = {
    {"K0", 1900}, {"K2", 500}, {"K5", 600}, {"K1", 100}, {"K3", 100}, {"K4", 50},  {"K7", 50},
    {"A0", 1000}, {"A2", 350}, {"A3", 250}, {"A5", 250}, {"A7", 50},  {"F0", 350}, {"F2", 250},
    {"F5", 500},  {"F8", 350}, {"F6", 50},  {"F7", 50},  {"G0", 500}, {"G5", 650}, {"G8", 150},
    {"G2", 50},   {"B9", 350}, {"B8", 300}, {"B5", 150}, {"B3", 100}, {"B2", 50},  {"B1", 30},
    {"B0", 30},   {"M0", 80},  {"M2", 40},  {"M3", 30},  {"B9p", 20}, {"B8p", 15}, {"A2p", 15},
    {"A0p", 15},  {"F5p", 5},  {"B5e", 10}, {"B3e", 5},  {"K", 200},  {"A", 100},  {"F", 80},
    {"G", 100},   {"B", 40},   {"M", 100},  {"Ma", 350}, {"Mb", 300}, {"Mc", 80},  {"Md", 60},
    {"Ap", 180},  {"Am", 60},  {"Oe", 20},  {"Bp", 10},  {"O", 15},   {"O5", 10},  {"O9", 10},
    {"R", 15},    {"R5", 5},   {"N", 20},   {"S", 10},   {"C", 5},    {"WC", 3},   {"WN", 3},
    {"", 500},
};

constexpr unsigned spectral_weights = [] {
    unsigned total = 0;
    for (const spectral_form &form : spectral_forms) {
        total += form.weight;
    }
    return total;
}();

// The type that `draw` (any number) picks, each type as often as its weight says.
std::string spectral_type_for(std::uint64_t draw) {
    auto place = static_cast<unsigned>(draw % spectral_weights);
    for (const spectral_form &form : spectral_forms) {
        if (place < form.weight) {
            return form.type;
        }
        place -= form.weight;
    }
    return "";
}

} // namespace

star_entry synthetic_star(std::size_t index, std::uint64_t seed, padding pad) {
    std::mt19937_64 random(seed * 0x9E3779B97F4A7C15ull + index);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    star_entry star;
    star.catalogue_number = static_cast<std::int32_t>(index + 1);
    star.deleted = unit(random) < 0.001;
    star.ra_milliseconds = static_cast<std::int64_t>(unit(random) * 86'400'000.0);
    // Uniform over the sphere: sine of the declination uniform in [-1, 1].
    double dec_degrees = std::asin(2.0 * unit(random) - 1.0) * 180.0 / std::numbers::pi;
    star.dec_centiarcseconds = static_cast<std::int64_t>(std::lround(dec_degrees * 360000.0));
    // Most catalogue stars are faint: about 2.5 times as many stars in each
    // magnitude as in the one before, up to the catalogue's limit near 11.
    double magnitude = 11.0 + std::log(1.0 - unit(random)) / std::log(2.5);
    star.magnitude = std::round(std::clamp(magnitude, -1.4, 12.9) * 10.0) / 10.0;
    star.spectral_type = spectral_type_for(random());
    // Drawn after the star's own values, so that they stay what they were
    // before there was more to draw.
    if (unit(random) < 0.001) {
        star.magnitude = unknown_magnitude;
    }
    auto padded = static_cast<unsigned>(random() & every_field_blank_padded);
    switch (pad) {
    case padding::mixed: star.blank_padded = padded; break;
    case padding::zeros: star.blank_padded = 0; break;
    case padding::blanks: star.blank_padded = every_field_blank_padded; break;
    }
    return star;
}

std::vector<catalogue_record> synthetic_records(std::size_t count, std::uint64_t seed,
                                                padding pad) {
    std::vector<catalogue_record> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        records.push_back(format_record(synthetic_star(i, seed, pad)));
    }
    return records;
}

namespace {

// One of `forms`, picked by `random`.
template <std::size_t n> const char *pick(const char *const (&forms)[n], std::mt19937_64 &random) {
    return forms[random() % n];
}

// A form of the whole number `value` (0 to 99) in two columns: its last digit
// with an exponent letter and no exponent, or a hexadecimal prefix with no
// digits (no number at all).
std::string two_column_form(std::int64_t value, std::mt19937_64 &random) {
    switch (random() % 4) {
    case 0: return formatted("%de", static_cast<int>(value % 10));
    case 1: return formatted("%dE", static_cast<int>(value % 10));
    case 2: return "0x";
    default: return formatted("%X", static_cast<int>(value % 16)) + "e";
    }
}

// Seconds of arc or time (0 to under 60) in `width` columns, given in
// thousandths.
std::string seconds_form(std::int64_t thousandths, std::size_t width, std::mt19937_64 &random) {
    static const char *const extremes[] = {"1e-99",  "2e-320", "9e99", "1e309",
                                           "5e-324", "-1e-30", "1e23"};
    static const char *const words[] = {"inf", "-inf",  "INF",    "Inf",    "nan",  "-nan",
                                        "NaN", "nan()", "nan(1)", "-NaN(x", "+inf", "nanq"};
    auto whole = static_cast<int>(thousandths / 1000);
    switch (random() % 8) {
    case 0: return formatted("%de-1", static_cast<int>(thousandths / 100)); // "593e-1"
    case 1: return formatted("%dE+0", whole);                               // "59E+0"
    case 2: return formatted("%d.e%d", whole / 10, 1);                      // "5.e1"
    case 3: // sixteenths in hexadecimal: "0x3B.8"
        return width >= 6
                   ? formatted("0x%X.%X", whole, static_cast<int>(thousandths % 1000 * 16 / 1000))
                   : formatted("0x%X", whole);
    case 4: return formatted("0x%Xp-2", whole % 16); // "0xBp-2"
    case 5: return pick(extremes, random);
    default: return pick(words, random);
    }
}

} // namespace

catalogue_record odd_form_record(std::size_t index, std::uint64_t seed) {
    star_entry star = synthetic_star(index, seed);
    star.deleted = false; // every field written
    catalogue_record record = format_record(star);
    std::mt19937_64 random(seed * 0xD1B54A32D192ED03ull + index);
    sexagesimal ra = split(star.ra_milliseconds, 1000);
    sexagesimal dec = split(star.dec_centiarcseconds, 100);

    static const char *const number_forms[] = {"1e5", "12E+3", "0x1F", "-0x1", "inf",
                                               "nan", "7e-1",  "0X",   "+1e0"};
    std::string number = pick(number_forms, random);
    if (random() % 2 == 0) {
        number = formatted("0x%X", star.catalogue_number % 0x10000);
    }
    record.set(field::catalogue_number, formatted("%6s", number.c_str()));

    static const char *const magnitude_forms[] = {"inf",  "-inf", "nan",  "NaN(", "1e1", "9E-1",
                                                  "5.e0", "1e+0", "-1e0", "0x.8", "0xAp"};
    std::string magnitude = pick(magnitude_forms, random);
    if (random() % 2 == 0) { // the whole magnitude in hexadecimal or with an exponent
        int whole = static_cast<int>(std::floor(std::fabs(star.magnitude)));
        magnitude = random() % 2 == 0 ? formatted("0x%X", whole) : formatted("%de0", whole);
    }
    record.set(field::magnitude, formatted("%-4s", magnitude.c_str()));

    static const char *const subclass_forms[] = {"e", "x", "i", "n", "p", "E"};
    record.set(field::spectral_subclass, pick(subclass_forms, random));

    record.set(field::ra_hours, two_column_form(ra.whole, random));
    record.set(field::ra_minutes, two_column_form(ra.minutes, random));
    record.set(field::ra_seconds,
               formatted("%-6s", seconds_form(ra.hundredths_or_thousandths, 6, random).c_str()));
    record.set(field::dec_degrees, two_column_form(dec.whole, random));
    record.set(field::dec_minutes, two_column_form(dec.minutes, random));
    std::string dec_seconds = seconds_form(dec.hundredths_or_thousandths * 10, 5, random);
    record.set(field::dec_seconds, formatted("%-5s", dec_seconds.substr(0, 5).c_str()));
    return record;
}

std::vector<catalogue_record> odd_form_records(std::size_t count, std::uint64_t seed) {
    std::vector<catalogue_record> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        records.push_back(odd_form_record(i, seed));
    }
    return records;
}

std::string catalogue_bytes(std::span<const catalogue_record> records) {
    std::string bytes;
    bytes.reserve(records.size() * record_length);
    for (const catalogue_record &record : records) {
        bytes += record.bytes();
    }
    return bytes;
}

void write_file(const std::filesystem::path &file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

void write_catalogue(const std::filesystem::path &file, std::span<const catalogue_record> records) {
    write_file(file, catalogue_bytes(records));
}

void write_synthetic_catalogue(const std::filesystem::path &file, std::size_t count,
                               std::uint64_t seed, padding pad) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < count; ++i) {
        catalogue_record record = format_record(synthetic_star(i, seed, pad));
        out.write(record.bytes().data(), static_cast<std::streamsize>(record_length));
    }
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

void write_odd_form_catalogue(const std::filesystem::path &file, std::size_t count,
                              std::uint64_t seed) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < count; ++i) {
        catalogue_record record = odd_form_record(i, seed);
        out.write(record.bytes().data(), static_cast<std::streamsize>(record_length));
    }
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace sao_writer
