// SPDX-License-Identifier: MIT
// One field's text into its number as glibc's sscanf converts it in the
// "C" locale ("%ld", "%hd", "%lf"), in the module's own code: the form of a
// wider field told from its first bytes, then only the walk that form
// needs.
#include "field_scan.hpp"

#include <bit>
#include <cstdint>

#include "scan/c_locale_bytes.hpp"
#include "scan/sign_bit.hpp"
#include "scan/two_column_table.hpp"

namespace stars_sao {
namespace {

// The value of a hexadecimal digit; 16 for any other byte.  Looked up, so
// that a run of mixed digits and letters takes no branch per character.
struct hex_digit_table {
    unsigned char of[256];
    constexpr hex_digit_table() : of() {
        for (unsigned char &value : of) {
            value = 16;
        }
        for (int digit = 0; digit < 10; ++digit) {
            of['0' + digit] = static_cast<unsigned char>(digit);
        }
        for (int letter = 0; letter < 6; ++letter) {
            of['a' + letter] = of['A' + letter] = static_cast<unsigned char>(10 + letter);
        }
    }
};
constexpr hex_digit_table hex_digits;

constexpr unsigned hex_digit_value(char c) noexcept {
    return hex_digits.of[static_cast<unsigned char>(c)];
}

const char *skip_space(const char *p, const char *end) noexcept {
    while (p != end && is_c_space(*p)) {
        ++p;
    }
    return p;
}

// Shared by "%ld" and "%hd": optional blanks, an optional sign, decimal
// digits.  Fields are at most six characters wide, so no value can reach
// the limits of long even where long has 32 bits.
bool scan_decimal_integer(field_text field, long &value) noexcept {
    static_assert(max_field_width < 10, "a field's digits must fit a 32-bit long");
    const char *end = field.begin + field.length;
    const char *p = skip_space(field.begin, end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end || !is_digit(*p)) {
        return false;
    }
    long magnitude = 0;
    for (; p != end && is_digit(*p); ++p) {
        magnitude = magnitude * 10 + (*p - '0');
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

// Exact powers of ten: every one is a double without rounding.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int largest_exact_power_of_ten = 22;

// ---------------------------------------------------------------------------
// Correct rounding of the values that one IEEE operation cannot give: a
// decimal exponent beyond 22, where the power of ten is no longer exact.
// The power of five to 128 bits settles all but about one value in 2^11;
// those are settled exactly.  The field is short, so the exact numbers are
// a few hundred bits at most, and schoolbook arithmetic on 32-bit limbs
// does.  Every table is built by the compiler: no code runs at load time.

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t infinity_bits = 0x7FF0000000000000u;
constexpr std::uint64_t quiet_nan_bits = 0x7FF8000000000000u; // what strtod gives for "nan"
constexpr int fraction_bits = 52;
constexpr int smallest_exponent = -1074; // the weight of the least subnormal's bit

// A non-negative integer, least significant limb first.
class big_number {
public:
    // 5^350 times a 54-bit odd number, the largest product compared below,
    // has fewer than 870 bits; a shift in place needs one limb more.
    static constexpr std::size_t capacity = 32;

    constexpr explicit big_number(std::uint64_t value = 0) noexcept {
        limbs_[0] = static_cast<std::uint32_t>(value);
        limbs_[1] = static_cast<std::uint32_t>(value >> 32);
        size_ = limbs_[1] != 0 ? 2 : limbs_[0] != 0 ? 1 : 0;
    }

    constexpr void multiply(std::uint64_t factor) noexcept {
        std::uint32_t low = static_cast<std::uint32_t>(factor);
        std::uint32_t high = static_cast<std::uint32_t>(factor >> 32);
        if (high == 0) {
            multiply_limb(low);
            return;
        }
        big_number upper = *this;
        upper.multiply_limb(high);
        upper.shift_left(32);
        multiply_limb(low);
        add(upper);
    }

    constexpr void shift_left(unsigned bits) noexcept {
        if (size_ == 0 || bits == 0) {
            return;
        }
        std::size_t whole = bits / 32;
        unsigned part = bits % 32;
        std::size_t top = size_ + whole;
        limbs_[top] = 0;
        for (std::size_t k = size_; k-- > 0;) {
            std::uint64_t moved = std::uint64_t{limbs_[k]} << part;
            limbs_[k + whole + 1] |= static_cast<std::uint32_t>(moved >> 32);
            limbs_[k + whole] = static_cast<std::uint32_t>(moved);
        }
        for (std::size_t k = 0; k < whole; ++k) {
            limbs_[k] = 0;
        }
        size_ = limbs_[top] != 0 ? top + 1 : top;
    }

    constexpr unsigned bit_length() const noexcept {
        return size_ == 0 ? 0
                          : static_cast<unsigned>(32 * (size_ - 1)) +
                                static_cast<unsigned>(std::bit_width(limbs_[size_ - 1]));
    }

    // Bits [from, from + 64) as a number, and whether any bit below them is
    // set.
    constexpr std::uint64_t bits_from(unsigned from, bool &lower_set) const noexcept {
        std::size_t first = from / 32;
        unsigned offset = from % 32;
        std::uint64_t bits = limb(first) | limb(first + 1) << 32;
        if (offset != 0) {
            bits = bits >> offset | limb(first + 2) << (64 - offset);
        }
        lower_set = offset != 0 && (limb(first) & ((std::uint64_t{1} << offset) - 1)) != 0;
        for (std::size_t k = 0; k < first && !lower_set; ++k) {
            lower_set = limbs_[k] != 0;
        }
        return bits;
    }

    friend constexpr int compare(const big_number &a, const big_number &b) noexcept {
        if (a.size_ != b.size_) {
            return a.size_ < b.size_ ? -1 : 1;
        }
        for (std::size_t k = a.size_; k-- > 0;) {
            if (a.limbs_[k] != b.limbs_[k]) {
                return a.limbs_[k] < b.limbs_[k] ? -1 : 1;
            }
        }
        return 0;
    }

private:
    constexpr std::uint64_t limb(std::size_t k) const noexcept { return k < size_ ? limbs_[k] : 0; }

    constexpr void multiply_limb(std::uint32_t factor) noexcept {
        std::uint64_t carry = 0;
        for (std::size_t k = 0; k < size_; ++k) {
            std::uint64_t product = std::uint64_t{limbs_[k]} * factor + carry;
            limbs_[k] = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            limbs_[size_++] = static_cast<std::uint32_t>(carry);
        }
        if (factor == 0) {
            size_ = 0;
        }
    }

    constexpr void add(const big_number &other) noexcept {
        std::uint64_t carry = 0;
        std::size_t size = size_ > other.size_ ? size_ : other.size_;
        for (std::size_t k = 0; k < size; ++k) {
            std::uint64_t sum =
                carry + (k < size_ ? limbs_[k] : 0) + (k < other.size_ ? other.limbs_[k] : 0);
            limbs_[k] = static_cast<std::uint32_t>(sum);
            carry = sum >> 32;
        }
        size_ = size;
        if (carry != 0) {
            limbs_[size_++] = static_cast<std::uint32_t>(carry);
        }
    }

    std::uint32_t limbs_[capacity]{};
    std::size_t size_ = 0;
};

// How many low bits of a 64-bit significand with its highest bit set, times
// 2^exponent, fall below the last place of a double: 11, and more in the
// subnormals.
constexpr int dropped_bits(int exponent) noexcept {
    int leading = exponent + 63; // the weight of the highest bit
    return leading >= -1022 ? 63 - fraction_bits : 63 - fraction_bits + (-1022 - leading);
}

// (top + a fraction, nonzero when `lower_set`) * 2^exponent, top's highest
// bit set, correctly rounded to nearest even, to the subnormals and to
// infinity: the bits of the positive double.
constexpr std::uint64_t nearest_bits(std::uint64_t top, bool lower_set, int exponent) noexcept {
    int leading = exponent + 63;
    if (leading > 1023) {
        return infinity_bits;
    }
    int dropped = dropped_bits(exponent);
    if (dropped > 64) {
        return 0; // below half the least subnormal
    }
    if (dropped == 64) { // half the least subnormal or more
        return top > sign_bit || lower_set ? 1 : 0;
    }
    std::uint64_t kept = top >> dropped;
    std::uint64_t rest = top & ((std::uint64_t{1} << dropped) - 1);
    std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    if (rest > half || (rest == half && (lower_set || (kept & 1) != 0))) {
        ++kept;
    }
    if (leading < -1022) {
        return kept; // a subnormal; rounded up to 2^52 it is the least normal
    }
    if (kept >> (fraction_bits + 1) != 0) {
        kept >>= 1;
        ++leading;
        if (leading > 1023) {
            return infinity_bits;
        }
    }
    return static_cast<std::uint64_t>(leading + 1023) << fraction_bits |
           (kept & ((std::uint64_t{1} << fraction_bits) - 1));
}

// value * 2^exponent, correctly rounded.
constexpr std::uint64_t nearest_bits(const big_number &value, int exponent) noexcept {
    unsigned length = value.bit_length();
    if (length == 0) {
        return 0;
    }
    if (length <= 64) {
        bool none = false;
        return nearest_bits(value.bits_from(0, none) << (64 - length), false,
                            exponent - static_cast<int>(64 - length));
    }
    bool lower_set = false;
    std::uint64_t top = value.bits_from(length - 64, lower_set);
    return nearest_bits(top, lower_set, exponent + static_cast<int>(length - 64));
}

// A field's digits are below 10^6: past these decimal exponents the value is
// past the largest double, or below half the least subnormal.
constexpr int largest_finite_exponent = 308;
constexpr int largest_power_of_five = 350;

// Powers of five, exact, one every `power_step`: 5^k is one of them times a
// power of five below 2^64.
constexpr int power_step = 27;
constexpr int power_table_size = largest_power_of_five / power_step + 1;

constexpr std::uint64_t small_power_of_five(int k) noexcept {
    std::uint64_t power = 1;
    for (int i = 0; i < k; ++i) {
        power *= 5;
    }
    return power;
}

struct power_of_five_table {
    big_number of[power_table_size];
    constexpr power_of_five_table() {
        big_number power(1);
        for (int j = 0; j < power_table_size; ++j) {
            of[j] = power;
            power.multiply(small_power_of_five(power_step));
        }
    }
};
constexpr power_of_five_table powers_of_five;

constexpr big_number power_of_five(int k) noexcept {
    big_number power = powers_of_five.of[k / power_step];
    power.multiply(small_power_of_five(k % power_step));
    return power;
}

// 5^k and 5^-k to 128 bits: at least significand * 2^exponent and less
// than (significand + 2) * 2^exponent, the significand's highest bit set;
// `exact` when nothing is left out.  Enough, times six decimal digits, to
// round all but about one value in 2^11 correctly at once.
struct wide_power {
    std::uint32_t significand[4]; // least significant first
    int exponent;
    bool exact;
};

struct wide_power_tables {
    wide_power positive[largest_finite_exponent + 1];
    wide_power negative[largest_power_of_five + 1];

    constexpr wide_power_tables() : positive(), negative() {
        // 5^k: its highest 128 bits.
        big_number power(1);
        for (int k = 0; k <= largest_finite_exponent; ++k) {
            unsigned length = power.bit_length();
            wide_power &p = positive[k];
            bool below = false;
            std::uint64_t high = 0;
            std::uint64_t low = 0;
            if (length >= 128) {
                high = power.bits_from(length - 64, below);
                low = power.bits_from(length - 128, below);
                p.exponent = static_cast<int>(length) - 128;
            } else {
                big_number shifted = power;
                shifted.shift_left(128 - length);
                high = shifted.bits_from(64, below);
                low = shifted.bits_from(0, below);
                p.exponent = static_cast<int>(length) - 128;
            }
            p.significand[0] = static_cast<std::uint32_t>(low);
            p.significand[1] = static_cast<std::uint32_t>(low >> 32);
            p.significand[2] = static_cast<std::uint32_t>(high);
            p.significand[3] = static_cast<std::uint32_t>(high >> 32);
            p.exact = !below;
            power.multiply(5);
        }
        // 5^-k: 2^(191 + shift) / 5^k in 192 bits, divided by 5 and brought
        // back to its highest bit set step by step, each step rounded down.
        // The 350 steps leave it short by less than 2^-180 of itself, and
        // its highest 128 bits by less than 2 of their last place.
        std::uint32_t x[6] = {0, 0, 0, 0, 0, 0x80000000u};
        int shift = 0;
        for (int k = 0; k <= largest_power_of_five; ++k) {
            wide_power &p = negative[k];
            for (int i = 0; i < 4; ++i) {
                p.significand[i] = x[i + 2];
            }
            p.exponent = -127 - shift;
            p.exact = k == 0;
            std::uint64_t remainder = 0;
            for (int i = 5; i >= 0; --i) {
                std::uint64_t part = remainder << 32 | x[i];
                x[i] = static_cast<std::uint32_t>(part / 5);
                remainder = part % 5;
            }
            while ((x[5] & 0x80000000u) == 0) {
                for (int i = 5; i > 0; --i) {
                    x[i] = x[i] << 1 | x[i - 1] >> 31;
                }
                x[0] <<= 1;
                ++shift;
            }
        }
    }
};
constexpr wide_power_tables wide_powers;

// digits * power * 2^binary_exponent rounded from the 128-bit power: its
// bits, and false when the power's missing bits leave the rounding in doubt
// (the bits are then a neighbour of the right double at most).
bool wide_product_bits(std::uint32_t digits, const wide_power &power, int binary_exponent,
                       std::uint64_t &bits) noexcept {
    std::uint32_t product[5];
    std::uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint64_t part = std::uint64_t{power.significand[i]} * digits + carry;
        product[i] = static_cast<std::uint32_t>(part);
        carry = part >> 32;
    }
    product[4] = static_cast<std::uint32_t>(carry);
    std::uint64_t high = std::uint64_t{product[3]} << 32 | product[2];
    std::uint64_t low = std::uint64_t{product[1]} << 32 | product[0];
    // The significand's highest bit is set, so the product's highest bit is
    // in product[4] or at the top of high.
    int extra = static_cast<int>(std::bit_width(product[4]));
    std::uint64_t top = high;
    bool lower_set = low != 0;
    if (extra != 0) {
        top = std::uint64_t{product[4]} << (64 - extra) | high >> extra;
        lower_set = lower_set || (high << (64 - extra)) != 0;
    }
    int exponent = binary_exponent + power.exponent + 64 + extra;
    // Where the power is short of its true value, so is the product, by
    // less than 2^-62 of top's last place: only a top whose dropped bits
    // are one short of half could round either way.
    bool in_doubt = false;
    if (!power.exact) {
        int dropped = dropped_bits(exponent);
        if (dropped < 64) {
            std::uint64_t mask = (std::uint64_t{1} << dropped) - 1;
            in_doubt = (top & mask) == (mask >> 1);
        }
        lower_set = true; // the true value is never a double or a tie here
    }
    bits = nearest_bits(top, lower_set, exponent);
    return !in_doubt;
}

// Exactly halfway between the positive doubles with bits `bits` and
// `bits + 1`: odd * 2^exponent.
struct halfway {
    std::uint64_t odd;
    int exponent;
};

constexpr halfway halfway_above(std::uint64_t bits) noexcept {
    std::uint64_t fraction = bits & ((std::uint64_t{1} << fraction_bits) - 1);
    int biased = static_cast<int>(bits >> fraction_bits);
    std::uint64_t significand =
        biased == 0 ? fraction : fraction | std::uint64_t{1} << fraction_bits;
    int exponent = biased == 0 ? smallest_exponent : biased - 1075;
    return {2 * significand + 1, exponent - 1};
}

// digits / 10^k (digits > 0, 22 < k <= largest_power_of_five), correctly
// rounded: `guess`, a neighbour of the right double at most, moved to it by
// exact comparisons of the quotient with the points halfway between
// neighbouring doubles.
std::uint64_t quotient_bits(std::uint32_t digits, int k, std::uint64_t guess) noexcept {
    std::uint64_t bits = guess;
    const big_number power = power_of_five(k);
    // digits * 2^-k / 5^k against odd * 2^e, that is digits * 2^(-k - e)
    // against odd * 5^k: integers on both sides, one of them shifted.  Where
    // their lengths differ the shift is not done.
    auto compare_with = [&](halfway point) {
        big_number left(digits);
        big_number right = power;
        right.multiply(point.odd);
        int shift = -k - point.exponent;
        unsigned left_length = left.bit_length();
        unsigned right_length = right.bit_length();
        if (shift >= 0) {
            if (left_length + static_cast<unsigned>(shift) != right_length) {
                return left_length + static_cast<unsigned>(shift) < right_length ? -1 : 1;
            }
            left.shift_left(static_cast<unsigned>(shift));
        } else {
            if (left_length != right_length + static_cast<unsigned>(-shift)) {
                return left_length < right_length + static_cast<unsigned>(-shift) ? -1 : 1;
            }
            right.shift_left(static_cast<unsigned>(-shift));
        }
        return compare(left, right);
    };
    for (;;) {
        if (bits < infinity_bits) {
            int above = compare_with(halfway_above(bits));
            if (above > 0 || (above == 0 && (bits & 1) != 0)) {
                ++bits;
                continue;
            }
        }
        if (bits > 0) {
            int below = compare_with(halfway_above(bits - 1));
            if (below < 0 || (below == 0 && (bits & 1) != 0)) {
                --bits;
                continue;
            }
        }
        return bits;
    }
}

// digits * 10^exponent, digits > 0 and |exponent| > 22, correctly rounded:
// from the 128-bit power of five, and in the rare case where that leaves
// the rounding in doubt, by exact arithmetic.
[[gnu::noinline]] double large_exponent_value(std::uint32_t digits, int exponent) noexcept {
    if (exponent > largest_finite_exponent) {
        return std::bit_cast<double>(infinity_bits);
    }
    if (exponent < -largest_power_of_five) {
        return 0.0;
    }
    bool negative = exponent < 0;
    int k = negative ? -exponent : exponent;
    const wide_power &power = negative ? wide_powers.negative[k] : wide_powers.positive[k];
    std::uint64_t bits = 0;
    if (wide_product_bits(digits, power, exponent, bits)) {
        return std::bit_cast<double>(bits);
    }
    if (!negative) {
        big_number value = power_of_five(k);
        value.multiply(digits);
        return std::bit_cast<double>(nearest_bits(value, k));
    }
    return std::bit_cast<double>(quotient_bits(digits, k, bits));
}

// 10^exponent for |exponent| <= 22 as a multiplier and a divisor, one of
// them 1.
struct scale_by_power_of_ten {
    double multiplier;
    double divisor;
};

struct scales_by_power_of_ten_table {
    scale_by_power_of_ten of[2 * largest_exact_power_of_ten + 1];
    constexpr scales_by_power_of_ten_table() : of() {
        for (int k = 0; k <= largest_exact_power_of_ten; ++k) {
            of[largest_exact_power_of_ten + k] = {exact_powers_of_ten[k], 1.0};
            of[largest_exact_power_of_ten - k] = {1.0, exact_powers_of_ten[k]};
        }
    }
};
constexpr scales_by_power_of_ten_table scales_by_power_of_ten;

// digits * 10^exponent, digits > 0, correctly rounded (what strtod gives).
// While the power of ten is exact, the digits times 10^exponent or over
// 10^-exponent: one IEEE operation on exact operands, one rounding.
double decimal_value(std::uint32_t digits, int exponent) noexcept {
    if (exponent < -largest_exact_power_of_ten || exponent > largest_exact_power_of_ten) {
        return large_exponent_value(digits, exponent);
    }
    // Both operations, one of them by 1 (which changes no value), rather
    // than a branch on the exponent's sign, which mixed fields defeat.
    const scale_by_power_of_ten &scale =
        scales_by_power_of_ten.of[exponent + largest_exact_power_of_ten];
    return static_cast<double>(digits) * scale.multiplier / scale.divisor;
}

// 2^exponent, for the exponents of normal doubles.
double power_of_two(int exponent) noexcept {
    return std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << fraction_bits);
}

// ---------------------------------------------------------------------------
// The forms that the plain-decimal path hands on.  glibc's scanf first
// collects the characters that may belong to a floating-point number and
// refuses the text when they cannot start one; strtod then converts the
// longest number at the head of what was collected.  The two differ only in
// a few places, each marked below; everything else about the text is read
// once, as strtod reads it.

// An exponent beyond this is as good as infinite for a field's digits; the
// cap keeps the arithmetic within int.
constexpr int exponent_cap = 100000;

// The optional sign and decimal digits of an exponent, after its letter.
// When no digit follows, strtod leaves the letter (and a sign) out of the
// number, and the exponent is 0: "1e", "1e+" and "5.e" are 1, 1 and 5.
int exponent_part(const char *p, const char *end) noexcept {
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    int magnitude = 0;
    for (; p != end && is_digit(*p); ++p) {
        if (magnitude < exponent_cap) {
            magnitude = magnitude * 10 + (*p - '0');
        }
    }
    return negative ? -magnitude : magnitude;
}

// A decimal number with an exponent: `digits` read so far, `fraction_digits`
// of them after the point, `p` at the exponent's letter.  Left to be
// inlined, unlike the rarer forms: an exponent is the commonest of the
// unusual forms.
double with_exponent(std::uint32_t digits, unsigned fraction_digits, const char *p, const char *end,
                     bool negative) noexcept {
    int exponent = exponent_part(p + 1, end) - static_cast<int>(fraction_digits);
    double magnitude = digits == 0 ? 0.0 : decimal_value(digits, exponent);
    return with_sign(magnitude, negative);
}

// A hexadecimal number, `p` after its "0x".  The value is exact: a field
// holds at most four hexadecimal digits, and its binary exponent has one
// decimal digit with a sign or two without, which keeps the value between
// 2^-12 ("0x.001") and 2^103 ("0xfp99").
[[gnu::noinline]] bool scan_hexadecimal(const char *p, const char *end, bool negative,
                                        double &value) noexcept {
    static_assert(max_field_width <= 6, "longer fields reach hexadecimal subnormals");
    std::uint32_t mantissa = 0;
    int exponent = 0;
    bool any_digit = false;
    for (unsigned digit; p != end && (digit = hex_digit_value(*p)) < 16; ++p, any_digit = true) {
        mantissa = mantissa << 4 | digit;
    }
    if (p != end && *p == '.') {
        ++p;
        for (unsigned digit; p != end && (digit = hex_digit_value(*p)) < 16;
             ++p, any_digit = true) {
            mantissa = mantissa << 4 | digit;
            exponent -= 4;
        }
    } else if (!any_digit) {
        // scanf refuses "0x" that neither a digit nor a point follows.
        return false;
    }
    double magnitude = 0.0;
    // "0x." has no digit, and strtod reads it as the "0" before the x.  An
    // exponent counts only after a digit (scanf stops at a 'p' before one).
    if (mantissa != 0) {
        if (p != end && lower(*p) == 'p') {
            exponent += exponent_part(p + 1, end);
        }
        magnitude = static_cast<double>(mantissa) * power_of_two(exponent);
    }
    value = with_sign(magnitude, negative);
    return true;
}

// True when the text from `p` starts with `word` (lower case), in any case.
bool starts_with_word(const char *p, const char *end, const char *word) noexcept {
    for (; *word != '\0'; ++p, ++word) {
        if (p == end || lower(*p) != *word) {
            return false;
        }
    }
    return true;
}

// "inf", "infinity" and "nan", after the sign.  scanf stops after "nan", so
// "nan(...)" loses its payload, even an unclosed one; a sign sets the NaN's
// sign bit.  After "inf" an 'i' commits scanf to "infinity" whole, so
// "infi" to "infinit" are no number.
[[gnu::noinline]] bool scan_word(const char *p, const char *end, bool negative,
                                 double &value) noexcept {
    if (end - p < 3) {
        return false;
    }
    // The first three letters at once, in lower case: setting bit 5 makes
    // 'N' an 'n' and no other byte one, and so for the other letters.
    auto folded = [](char c) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(c) | 0x20);
    };
    const std::uint32_t head = folded(p[0]) | folded(p[1]) << 8 | folded(p[2]) << 16;
    constexpr std::uint32_t nan_head = 'n' | 'a' << 8 | 'n' << 16;
    constexpr std::uint32_t inf_head = 'i' | 'n' << 8 | 'f' << 16;
    std::uint64_t bits = 0;
    if (head == nan_head) {
        bits = quiet_nan_bits;
    } else if (head == inf_head &&
               (p + 3 == end || lower(p[3]) != 'i' || starts_with_word(p, end, "infinity"))) {
        bits = infinity_bits;
    } else {
        return false;
    }
    value = std::bit_cast<double>(bits | (negative ? sign_bit : 0));
    return true;
}

// A text of two bytes: the hours, minutes and degrees of every record,
// read from the table of two_column_table.hpp.  Where the text holds no
// number, `value` is stored again as it was: the choice too is a lookup.
bool scan_two_columns(const char *text, double &value) noexcept {
    using namespace two_column_detail;
    const unsigned at = two_column_entry(text);
    const bool number = two_columns.number[at];
    const double results[2] = {value, two_columns.value[at]};
    value = results[number];
    return number;
}

} // namespace

bool scan_long(field_text field, long &value) noexcept {
    return scan_decimal_integer(field, value);
}

bool scan_short(field_text field, short &value) noexcept {
    long wide = 0;
    if (!scan_decimal_integer(field, wide)) {
        return false;
    }
    value = static_cast<short>(wide);
    return true;
}

// Plain decimals ("12", " -4.5", "07.25", "3.") are converted here.  A field
// has at most six digits: they form an exact integer and the scale is an
// exact power of ten, so one IEEE division gives the correctly rounded
// value, the same bits that strtod gives.  An exponent, a hexadecimal
// prefix or a word goes on to the code above.
bool scan_double(field_text field, double &value) noexcept {
    if (field.length == 2) {
        return scan_two_columns(field.begin, value);
    }
    const char *end =
        field.begin + (field.length < max_field_width ? field.length : max_field_width);
    const char *p = skip_space(field.begin, end);
    if (p == end) {
        return false;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (p == end) {
        return false;
    }
    // The form as its first byte or two tell it, before any walk: where a
    // catalogue mixes forms, a wrong guess of the form is then found out
    // at once, not after the digits.  Only a "0" straight after the sign
    // starts a hexadecimal number; after any other digits an x ends the
    // number ("00x1" and "1x" are 0 and 1).
    if (!is_digit(*p) && *p != '.') {
        // Only an infinity or a NaN can still begin here.
        return (lower(*p) == 'i' || lower(*p) == 'n') && scan_word(p, end, negative, value);
    }
    if (*p == '0' && end - p >= 2 && lower(p[1]) == 'x') {
        return scan_hexadecimal(p + 2, end, negative, value);
    }
    // At most six digits: 32 bits hold them, and convert to a double in one
    // instruction on the 32-bit build too.
    static_assert(max_field_width <= 9);
    std::uint32_t digits_value = 0;
    unsigned digits = 0;
    unsigned fraction_digits = 0;
    for (; p != end && is_digit(*p); ++p, ++digits) {
        digits_value = digits_value * 10 + static_cast<unsigned>(*p - '0');
    }
    if (p != end && *p == '.') {
        for (++p; p != end && is_digit(*p); ++p, ++digits, ++fraction_digits) {
            digits_value = digits_value * 10 + static_cast<unsigned>(*p - '0');
        }
    }
    if (digits == 0) {
        return false; // a point with no digit
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        value = with_exponent(digits_value, fraction_digits, p, end, negative);
        return true;
    }
    double signed_digits = static_cast<double>(digits_value);
    if (negative) {
        signed_digits = -signed_digits;
    }
    value = signed_digits / exact_powers_of_ten[fraction_digits];
    return true;
}

} // namespace stars_sao
