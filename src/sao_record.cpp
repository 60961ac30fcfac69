#include "sao_record.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "field_scan.hpp"

namespace stars_sao {
namespace {

// Where each field stands: 0-based offset into the line and width.
struct column_span {
    std::size_t offset;
    std::size_t width;
};

constexpr column_span catalogue_number_columns{0, 6}; // columns 1-6
constexpr column_span magnitude_columns{80, 4};       // 81-84
constexpr std::size_t spectral_class_column = 84;     // 85
constexpr column_span spectral_subclass_columns{85, 1}; // 86
constexpr column_span ra_hours_columns{150, 2};       // 151-152
constexpr column_span ra_minutes_columns{152, 2};     // 153-154
constexpr column_span ra_seconds_columns{154, 6};     // 155-160
constexpr std::size_t dec_sign_column = 167;          // 168
constexpr column_span dec_degrees_columns{168, 2};    // 169-170
constexpr column_span dec_minutes_columns{170, 2};    // 171-172
constexpr column_span dec_seconds_columns{172, 5};    // 173-177

static_assert(dec_seconds_columns.offset + dec_seconds_columns.width == decoded_columns);
static_assert(ra_seconds_columns.width <= max_field_width);

// One record's line: its bytes up to the line feed or the end of the data.
class record_line {
public:
    record_line(const char *bytes, std::size_t length) noexcept
        : bytes_(bytes), length_(length) {}

    // The field's text; it stops at the line's end and at a NUL byte.
    field_text field(column_span span) const noexcept {
        if (span.offset >= length_) {
            return {bytes_, 0};
        }
        std::size_t width = length_ - span.offset < span.width ? length_ - span.offset
                                                                : span.width;
        const char *begin = bytes_ + span.offset;
        const void *nul = std::memchr(begin, '\0', width);
        if (nul != nullptr) {
            width = static_cast<std::size_t>(static_cast<const char *>(nul) - begin);
        }
        return {begin, width};
    }

    // The character in one column; a blank past the line's end.
    char character(std::size_t offset) const noexcept {
        return offset < length_ ? bytes_[offset] : ' ';
    }

private:
    const char *bytes_;
    std::size_t length_;
};

// A minutes or seconds part: the number, or 0 where the field holds none.
double part(field_text field) noexcept {
    double value = 0.0;
    scan_double(field, value);
    return value;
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

// A south declination has its sign bit set, so that 0 degrees south is -0.
double negated(double value) noexcept {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) ^ (std::uint64_t{1} << 63));
}

} // namespace

void decode_record(const char *record, std::size_t available, orvane_star &star) noexcept {
    std::size_t length = available < decoded_columns ? available : decoded_columns;
    if (const void *line_feed = std::memchr(record, '\n', length)) {
        length = static_cast<std::size_t>(static_cast<const char *>(line_feed) - record);
    }
    const record_line line(record, length);

    long catalogue_number = 0;
    scan_long(line.field(catalogue_number_columns), catalogue_number);
    star.catalogue_number = static_cast<std::int32_t>(catalogue_number);

    double magnitude = unknown_magnitude;
    scan_double(line.field(magnitude_columns), magnitude);
    star.magnitude = magnitude;

    // Hours, then minutes and seconds added in turn, then hours to degrees;
    // each operation is rounded to double in exactly this order.
    double ra = 0.0;
    scan_double(line.field(ra_hours_columns), ra);
    ra = ra + part(line.field(ra_minutes_columns)) / 60.0;
    ra = (ra + part(line.field(ra_seconds_columns)) / 60.0 / 60.0) / 24.0 * 360.0;
    star.ra = ra;

    double dec = 0.0;
    scan_double(line.field(dec_degrees_columns), dec);
    dec = dec + part(line.field(dec_minutes_columns)) / 60.0;
    dec = dec + part(line.field(dec_seconds_columns)) / 60.0 / 60.0;
    if (line.character(dec_sign_column) == '-') {
        dec = negated(dec);
    }
    star.dec = dec;

    star.spectral_class = spectral_class_code(line.character(spectral_class_column));

    short subclass = 0;
    scan_short(line.field(spectral_subclass_columns), subclass);
    star.spectral_subclass = subclass;
}

} // namespace stars_sao
