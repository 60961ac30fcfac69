#include "sao_record.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "field_scan.hpp"

namespace stars_sao {
namespace {

static_assert(ra_seconds_columns.width <= max_field_width);

// False when the first `decoded_columns` bytes hold a line feed; true when
// the line holds all of them.  Sixteen bytes are compared at a time (SSE2 on
// both builds), the last block overlapping the one before it.  A NUL byte
// needs no test here: no field form below accepts one, and the general
// scanner stops at it as at the end of its text, which is where the field
// ends.
bool is_whole_line(const char *record) noexcept {
    using bytes16 = char __attribute__((vector_size(16)));
    constexpr std::size_t block = sizeof(bytes16);
    constexpr std::size_t blocks = (decoded_columns + block - 1) / block;
    static_assert(decoded_columns >= block);
    bytes16 line_feeds{};
#pragma GCC unroll 16
    for (std::size_t k = 0; k < blocks; ++k) {
        std::size_t offset = k + 1 < blocks ? k * block : decoded_columns - block;
        bytes16 bytes;
        std::memcpy(&bytes, record + offset, block);
        line_feeds |= bytes == '\n';
    }
    std::uint64_t halves[2];
    std::memcpy(halves, &line_feeds, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

// A line that holds every decoded column: each field has its full width.
class whole_line {
public:
    explicit whole_line(const char *bytes) noexcept : bytes_(bytes) {}

    field_text field(column_span span) const noexcept { return {bytes_ + span.offset, span.width}; }
    char character(std::size_t offset) const noexcept { return bytes_[offset]; }

private:
    const char *bytes_;
};

// Any other line: its bytes up to the line feed or the end of the data.
class partial_line {
public:
    partial_line(const char *bytes, std::size_t length) noexcept : bytes_(bytes), length_(length) {}

    field_text field(column_span span) const noexcept { return line_field(bytes_, length_, span); }

    // The character in one column; a blank past the line's end.
    char character(std::size_t offset) const noexcept {
        return offset < length_ ? bytes_[offset] : ' ';
    }

private:
    const char *bytes_;
    std::size_t length_;
};

// The value of a decimal digit; above 9 for any other byte.
constexpr unsigned digit_value(char c) noexcept {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
}

// The forms in which the catalogue writes its fields (I6, I2, F4.1, F5.2,
// F6.3, I1) are recognised below without a loop over the characters, and
// give what the general scanner gives for them: the digits as an integer,
// the sign applied, one division by the power of ten.  Any other text of a
// field goes to the general scanner, out of line.
#define STARS_SAO_INLINE [[gnu::always_inline]] inline

[[gnu::noinline]] double scanned_double_or(field_text field, double otherwise) noexcept {
    scan_double(field, otherwise);
    return otherwise;
}

[[gnu::noinline]] std::int32_t scanned_catalogue_number(field_text field) noexcept {
    long value = 0;
    scan_long(field, value);
    return static_cast<std::int32_t>(value);
}

[[gnu::noinline]] short scanned_subclass(field_text field) noexcept {
    short value = 0;
    scan_short(field, value);
    return value;
}

// "dd": the two digits of hours, degrees or minutes.
STARS_SAO_INLINE bool two_digits(field_text field, unsigned &value) noexcept {
    if (field.length != 2) {
        return false;
    }
    unsigned tens = digit_value(field.begin[0]);
    unsigned units = digit_value(field.begin[1]);
    value = tens * 10 + units;
    return (tens < 10) & (units < 10);
}

// Hours or degrees; 0 where the field holds no number.
STARS_SAO_INLINE double whole_or_zero(field_text field) noexcept {
    unsigned value;
    return two_digits(field, value) ? static_cast<double>(value) : scanned_double_or(field, 0.0);
}

// Minutes as the part of a degree or hour they add: m / 60.0 for every whole
// number of minutes that two digits can write, each the correctly rounded
// quotient that the division gives at run time (in the default rounding).
struct minute_fractions {
    double of[100];
    constexpr minute_fractions() : of() {
        for (int minutes = 0; minutes < 100; ++minutes) {
            of[minutes] = minutes / 60.0;
        }
    }
};
constexpr minute_fractions minute_fraction;

STARS_SAO_INLINE double minutes_fraction_or_zero(field_text field) noexcept {
    unsigned minutes;
    return two_digits(field, minutes) ? minute_fraction.of[minutes]
                                      : scanned_double_or(field, 0.0) / 60.0;
}

// A field's number as a quotient still to be taken: digits / scale.  The
// divisions of the right ascension and the declination are taken side by
// side, two IEEE divisions in one instruction, each lane rounded exactly as
// a division of its own would be.  A number from the general scanner has a
// scale of 1, which leaves every value as it is (-0, infinities and NaNs
// included).
struct decimal {
    double digits;
    double scale;
};

// "dd.dd" (declination seconds) and "dd.ddd" (right ascension seconds); 0
// where the field holds no number.
template <std::size_t fraction_digits>
STARS_SAO_INLINE decimal seconds_or_zero(field_text field) noexcept {
    static_assert(fraction_digits == 2 || fraction_digits == 3);
    constexpr std::size_t width = 3 + fraction_digits;
    constexpr double scale = fraction_digits == 2 ? 1e2 : 1e3;
    if (field.length == width && field.begin[2] == '.') {
        unsigned d0 = digit_value(field.begin[0]), d1 = digit_value(field.begin[1]);
        unsigned d3 = digit_value(field.begin[3]), d4 = digit_value(field.begin[4]);
        unsigned d5 = fraction_digits == 3 ? digit_value(field.begin[width - 1]) : 0;
        if ((d0 < 10) & (d1 < 10) & (d3 < 10) & (d4 < 10) & (d5 < 10)) {
            unsigned value = ((d0 * 10 + d1) * 10 + d3) * 10 + d4;
            if constexpr (fraction_digits == 3) {
                value = value * 10 + d5;
            }
            return {static_cast<double>(value), scale};
        }
    }
    return {scanned_double_or(field, 0.0), 1.0};
}

// " d.d", "dd.d" and "-d.d": the visual magnitude; the unknown magnitude
// where the field holds no number.
STARS_SAO_INLINE decimal magnitude_or_unknown(field_text field) noexcept {
    if (field.length == 4 && field.begin[2] == '.') {
        char lead = field.begin[0];
        unsigned tens = lead == ' ' || lead == '-' ? 0 : digit_value(lead);
        unsigned units = digit_value(field.begin[1]);
        unsigned tenths = digit_value(field.begin[3]);
        if ((tens < 10) & (units < 10) & (tenths < 10)) {
            double digits = static_cast<double>((tens * 10 + units) * 10 + tenths);
            return {lead == '-' ? -digits : digits, 10.0};
        }
    }
    return {scanned_double_or(field, unknown_magnitude), 1.0};
}

// "   123": the catalogue number, right-justified in its six columns: blanks
// and then at least one digit.  The field is read as one word: its blanks
// turned into zero digits, two more zero digits put in front, and the eight
// digits combined in three multiply-adds.
STARS_SAO_INLINE bool six_column_number(const char *columns, std::int32_t &number) noexcept {
    static_assert(std::endian::native == std::endian::little, "the module reads x86 words");
    constexpr std::uint64_t field_bytes = 0x0000FFFFFFFFFFFFu;
    constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7Fu;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    constexpr std::uint64_t zeros = 0x3030303030303030u;
    std::uint64_t word;
    std::memcpy(&word, columns, sizeof word);
    word &= field_bytes;
    // The high bit of each byte of the field that is a blank (exact, with no
    // carries between bytes).
    std::uint64_t blank_test = word ^ (0x2020202020202020u & field_bytes);
    std::uint64_t blanks = ~(((blank_test & lows) + lows) | blank_test) & highs & field_bytes;
    std::uint64_t blank_bytes = (blanks >> 7) * 0xFF;
    bool leading_blanks = (blank_bytes & (blank_bytes + 1)) == 0 && blank_bytes != field_bytes;
    std::uint64_t digits = ((word | blanks >> 3) << 16) | 0x3030u;
    bool all_digits = (((digits + 0x4646464646464646u) | (digits - zeros)) & highs) == 0;
    if (!(leading_blanks & all_digits)) {
        return false;
    }
    std::uint64_t values = digits - zeros; // byte k: the digit in column k - 1, two zeros first
    std::uint64_t pairs = (values * 10 + (values >> 8)) & 0x00FF00FF00FF00FFu;
    std::uint64_t quads = (pairs * 100 + (pairs >> 16)) & 0x0000FFFF0000FFFFu;
    number = static_cast<std::int32_t>((quads & 0xFFFF) * 10000 + (quads >> 32));
    return true;
}

// "d": the spectral subclass; 0 where the field holds no number (a blank,
// often, where the spectral type is unknown).
STARS_SAO_INLINE short subclass_or_zero(field_text field) noexcept {
    unsigned digit = field.length == 1 ? digit_value(field.begin[0]) : 10;
    if (digit < 10) {
        return static_cast<short>(digit);
    }
    return field.length == 1 && field.begin[0] == ' ' ? 0 : scanned_subclass(field);
}

std::int32_t spectral_class_code(char letter) noexcept {
    switch (letter) {
    case 'B': return ORVANE_SPECTRAL_B;
    case 'A': return ORVANE_SPECTRAL_A;
    case 'F': return ORVANE_SPECTRAL_F;
    case 'G': return ORVANE_SPECTRAL_G;
    case 'K': return ORVANE_SPECTRAL_K;
    case 'M': return ORVANE_SPECTRAL_M;
    default: return ORVANE_SPECTRAL_OTHER;
    }
}

// Two doubles in one SSE2 register, on both the 32-bit and 64-bit builds.
using double_pair = double __attribute__((vector_size(2 * sizeof(double))));

// One coordinate as its fields give it: the whole hours or degrees, the
// minutes as the fraction they add, and the seconds still to be divided.
struct coordinate_parts {
    double whole;
    double minutes;
    decimal seconds;
};

// Where a coordinate's three fields stand, and how many digits its seconds
// have after the point.
struct coordinate_columns {
    column_span whole, minutes, seconds;
    std::size_t fraction_digits;
};
constexpr coordinate_columns ra_columns{ra_hours_columns, ra_minutes_columns, ra_seconds_columns,
                                        3};
constexpr coordinate_columns dec_columns{dec_degrees_columns, dec_minutes_columns,
                                         dec_seconds_columns, 2};

// Field by field, each in any form the general scanner reads.
template <coordinate_columns columns, typename Line>
STARS_SAO_INLINE coordinate_parts coordinate_fields(const Line &line) noexcept {
    return {whole_or_zero(line.field(columns.whole)),
            minutes_fraction_or_zero(line.field(columns.minutes)),
            seconds_or_zero<columns.fraction_digits>(line.field(columns.seconds))};
}

// The catalogue's own form of a coordinate, "WWMMSS.s" and then the rest of
// the seconds' fraction digits, read eight columns at once: the point is
// checked and replaced by a zero digit, all eight bytes are checked to be
// digits, and one multiply-add per word forms the two-digit numbers (bytes
// 0, 2, 4 and 6 then hold WW, MM, SS and the first fraction digit).
template <std::size_t fraction_digits>
STARS_SAO_INLINE bool coordinate_block(const char *columns, coordinate_parts &parts) noexcept {
    static_assert(std::endian::native == std::endian::little, "the module reads x86 words");
    constexpr std::uint64_t zeros = 0x3030303030303030u;
    constexpr std::uint64_t point_byte = std::uint64_t{0xFF} << 48;
    std::uint64_t word;
    std::memcpy(&word, columns, sizeof word);
    unsigned more_digits[fraction_digits - 1];
    bool digits = (word & point_byte) == (std::uint64_t{'.'} << 48);
    for (std::size_t k = 0; k + 1 < fraction_digits; ++k) {
        more_digits[k] = digit_value(columns[8 + k]);
        digits &= more_digits[k] < 10;
    }
    word = (word & ~point_byte) | (zeros & point_byte);
    digits &= (((word + 0x4646464646464646u) | (word - zeros)) & 0x8080808080808080u) == 0;
    if (!digits) {
        return false;
    }
    std::uint64_t values = word - zeros;
    std::uint64_t pairs = values * 10 + (values >> 8);
    unsigned seconds =
        static_cast<unsigned>(pairs >> 32 & 0xFF) * 10 + static_cast<unsigned>(pairs >> 48 & 0xFF);
    for (unsigned digit : more_digits) {
        seconds = seconds * 10 + digit;
    }
    parts.whole = static_cast<double>(pairs & 0xFF);
    parts.minutes = minute_fraction.of[pairs >> 16 & 0xFF];
    parts.seconds = {static_cast<double>(seconds), fraction_digits == 2 ? 1e2 : 1e3};
    return true;
}

template <coordinate_columns columns, typename Line>
STARS_SAO_INLINE coordinate_parts coordinate(const Line &line) noexcept {
    static_assert(columns.minutes.offset == columns.whole.offset + 2 &&
                  columns.seconds.offset == columns.whole.offset + 4);
    coordinate_parts parts;
    if constexpr (std::is_same_v<Line, whole_line>) {
        if (coordinate_block<columns.fraction_digits>(line.field(columns.whole).begin, parts)) {
            return parts;
        }
    }
    return coordinate_fields<columns>(line);
}

// A record's fields read, before the arithmetic that needs divisions.  The
// divisions of one record depend on each other in a chain (seconds over 60
// over 60, then over 24); taken for a group of records after all of them are
// read, the chains of several records run at the same time.
struct read_fields {
    double_pair coordinate_bases; // hours plus minutes, degrees plus minutes
    double_pair seconds_digits;   // right ascension, declination
    double_pair seconds_scales;
    double magnitude_digits;
    double magnitude_scale;
    // Set for a south declination, so that 0 degrees south is -0.
    std::uint64_t dec_sign_bit;
};

template <typename Line>
STARS_SAO_INLINE void read_record(const Line &line, read_fields &read, orvane_star &star) noexcept {
    field_text number_text = line.field(catalogue_number_columns);
    std::int32_t number;
    if constexpr (!std::is_same_v<Line, whole_line>) {
        number = scanned_catalogue_number(number_text);
    } else if (!six_column_number(number_text.begin, number)) {
        number = scanned_catalogue_number(number_text);
    }
    star.catalogue_number = number;

    coordinate_parts ra = coordinate<ra_columns>(line);
    coordinate_parts dec = coordinate<dec_columns>(line);
    read.coordinate_bases = double_pair{ra.whole, dec.whole} + double_pair{ra.minutes, dec.minutes};
    read.seconds_digits = double_pair{ra.seconds.digits, dec.seconds.digits};
    read.seconds_scales = double_pair{ra.seconds.scale, dec.seconds.scale};
    read.dec_sign_bit = line.character(dec_sign_column) == '-' ? std::uint64_t{1} << 63 : 0;

    decimal magnitude = magnitude_or_unknown(line.field(magnitude_columns));
    read.magnitude_digits = magnitude.digits;
    read.magnitude_scale = magnitude.scale;

    star.spectral_class = spectral_class_code(line.character(spectral_class_column));
    star.spectral_subclass = subclass_or_zero(line.field(spectral_subclass_columns));
}

STARS_SAO_INLINE void read_record(const char *record, std::size_t available, read_fields &read,
                                  orvane_star &star) noexcept {
    if (available >= decoded_columns && is_whole_line(record)) {
        read_record(whole_line(record), read, star);
        return;
    }
    read_record(partial_line(record, line_length(record, available)), read, star);
}

// The right ascension in hours, then the declination in degrees: the whole
// part, the minutes added, then the seconds over 60 over 60 added, and the
// hours turned to degrees (over 24, times 360), each operation rounded to
// double in exactly this order.  Both coordinates go side by side, one in
// each lane; so do the last division of the right ascension and the
// magnitude's.
STARS_SAO_INLINE void finish_record(const read_fields &read, orvane_star &star) noexcept {
    double_pair seconds = read.seconds_digits / read.seconds_scales / 60.0 / 60.0;
    double_pair coordinates = read.coordinate_bases + seconds;
    double_pair last = double_pair{coordinates[0], read.magnitude_digits} /
                       double_pair{24.0, read.magnitude_scale};
    star.ra = last[0] * 360.0;
    star.dec =
        std::bit_cast<double>(std::bit_cast<std::uint64_t>(coordinates[1]) ^ read.dec_sign_bit);
    star.magnitude = last[1];
}

// Records read before their arithmetic is done: few enough that the group
// costs the caller's stack only a few hundred bytes.
constexpr std::size_t group_size = 4;

// The loop for one stride, known when it is compiled.
template <std::size_t stride>
void decode_records_at(const char *records, std::size_t bytes, std::size_t count,
                       orvane_star *stars) noexcept {
    read_fields group[group_size];
    for (std::size_t first = 0; first < count; first += group_size) {
        std::size_t in_group = count - first < group_size ? count - first : group_size;
        for (std::size_t k = 0; k < in_group; ++k) {
            std::size_t start = (first + k) * stride;
            std::size_t available = bytes <= start           ? 0
                                    : bytes - start < stride ? bytes - start
                                                             : stride;
            read_record(records + start, available, group[k], stars[first + k]);
        }
        for (std::size_t k = 0; k < in_group; ++k) {
            finish_record(group[k], stars[first + k]);
        }
    }
}

} // namespace

std::size_t line_length(const char *record, std::size_t available) noexcept {
    std::size_t length = available < decoded_columns ? available : decoded_columns;
    if (const void *line_feed = std::memchr(record, '\n', length)) {
        length = static_cast<std::size_t>(static_cast<const char *>(line_feed) - record);
    }
    return length;
}

field_text line_field(const char *record, std::size_t length, column_span span) noexcept {
    if (span.offset >= length) {
        return {record, 0};
    }
    std::size_t width = length - span.offset < span.width ? length - span.offset : span.width;
    const char *begin = record + span.offset;
    if (const void *nul = std::memchr(begin, '\0', width)) {
        width = static_cast<std::size_t>(static_cast<const char *>(nul) - begin);
    }
    return {begin, width};
}

void decode_record(const char *record, std::size_t available, orvane_star &star) noexcept {
    read_fields read;
    read_record(record, available, read, star);
    finish_record(read, star);
}

void decode_records(const char *records, std::size_t bytes, std::size_t count, std::size_t stride,
                    orvane_star *stars) noexcept {
    if (stride == crlf_record_length) {
        decode_records_at<crlf_record_length>(records, bytes, count, stars);
    } else {
        decode_records_at<record_length>(records, bytes, count, stars);
    }
}

} // namespace stars_sao
