// SPDX-License-Identifier: MIT
// Decoding one catalogue record into a star.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_writer.hpp"
#include "field_texts.hpp"
#include "host_checks.hpp"
#include "reference_reader.hpp"
#include "sao_record.hpp"

namespace {

using sao_writer::catalogue_record;
using sao_writer::field;

orvane_star decoded(const std::string &bytes, std::size_t available) {
    orvane_star star;
    std::memset(&star, 0x5A, sizeof star); // shows any field left unwritten
    stars_sao::decode_record(bytes.data(), available, star);
    return star;
}

orvane_star decoded(const catalogue_record &record) {
    return decoded(record.bytes(), record.bytes().size());
}

std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// Every field the module writes, bit for bit, against the plain reading.
void expect_as_reference(const std::string &bytes, std::size_t available) {
    orvane_star star = decoded(bytes, available);
    orvane_star expected = sao_reference::reference_decode(bytes.substr(0, available));
    std::string where = "record \"" + bytes.substr(0, available) + "\"";
    sao_test::expect_same_fields(star, expected, where);
}

catalogue_record position(const char *ra_h, const char *ra_m, const char *ra_s, const char *sign,
                          const char *dec_d, const char *dec_m, const char *dec_s) {
    catalogue_record record;
    record.set(field::ra_hours, ra_h).set(field::ra_minutes, ra_m).set(field::ra_seconds, ra_s);
    record.set(field::dec_sign, sign).set(field::dec_degrees, dec_d);
    record.set(field::dec_minutes, dec_m).set(field::dec_seconds, dec_s);
    return record;
}

TEST(SaoRecord, DecodesTheWorkedExample) {
    catalogue_record record = position("06", "30", "00.000", "-", "45", "30", "00.00");
    record.set(field::catalogue_number, "   123").set(field::magnitude, " 7.4");
    record.set(field::spectral_class, "G").set(field::spectral_subclass, "2");

    orvane_star star = decoded(record);
    EXPECT_EQ(star.ra, 97.5);
    EXPECT_EQ(star.dec, -45.5);
    EXPECT_EQ(star.magnitude, 7.4);
    EXPECT_EQ(star.catalogue_number, 123);
    EXPECT_EQ(star.spectral_class, ORVANE_SPECTRAL_G);
    EXPECT_EQ(star.spectral_subclass, 2);
}

TEST(SaoRecord, DecodesRightAscensionAtBothEndsOfTheDay) {
    EXPECT_EQ(bits(decoded(position("00", "00", "00.000", "+", "00", "00", "00.00")).ra),
              bits(0.0));
    catalogue_record end_of_day = position("23", "59", "59.999", "+", "00", "00", "00.00");
    double last = decoded(end_of_day).ra;
    EXPECT_LT(last, 360.0);
    EXPECT_GT(last, 359.9999);
    expect_as_reference(end_of_day.bytes(), end_of_day.bytes().size());
}

TEST(SaoRecord, SouthDeclinationIsTheNorthOneWithItsSignBitSet) {
    struct case_ {
        const char *degrees, *minutes, *seconds;
    } cases[] = {{"00", "00", "00.00"}, {"45", "30", "00.00"}, {"89", "59", "59.99"},
                 {"  ", "  ", "     "}, {"00", "00", "nan  "}, {"00", "00", "inf  "}};
    for (const case_ &c : cases) {
        double south =
            decoded(position("00", "00", "00.000", "-", c.degrees, c.minutes, c.seconds)).dec;
        double blank =
            decoded(position("00", "00", "00.000", " ", c.degrees, c.minutes, c.seconds)).dec;
        double plus =
            decoded(position("00", "00", "00.000", "+", c.degrees, c.minutes, c.seconds)).dec;
        EXPECT_TRUE(std::signbit(south)) << c.degrees;
        EXPECT_FALSE(std::signbit(blank)) << c.degrees;
        EXPECT_EQ(bits(south), bits(blank) ^ (std::uint64_t{1} << 63)) << c.degrees;
        EXPECT_EQ(bits(plus), bits(blank)) << c.degrees;
    }
}

TEST(SaoRecord, SpectralClassComesFromTheLetterCaseSensitively) {
    struct case_ {
        const char *letter;
        int code;
    } cases[] = {{"B", 0}, {"A", 1}, {"F", 2}, {"G", 3}, {"K", 4}, {"M", 5}, {"O", 6},
                 {"C", 6}, {"b", 6}, {"g", 6}, {" ", 6}, {"5", 6}, {"\0", 6}};
    for (const case_ &c : cases) {
        catalogue_record record;
        record.put(85, std::string(c.letter, c.letter[0] == '\0' ? 1 : std::strlen(c.letter)));
        EXPECT_EQ(decoded(record).spectral_class, c.code) << "letter '" << c.letter << "'";
    }
}

// A deleted star has blank fields; letters are no better.  Neither may give
// a value from anywhere but the record, and an unknown magnitude is 99.9,
// not 0, which would chart the star as one of the brightest in the sky.
TEST(SaoRecord, FieldsWithoutANumberGiveZeroAndTheUnknownMagnitude) {
    catalogue_record lettered;
    for (field f : {field::catalogue_number, field::magnitude, field::spectral_subclass,
                    field::ra_hours, field::ra_minutes, field::ra_seconds, field::dec_degrees,
                    field::dec_minutes, field::dec_seconds}) {
        lettered.set(f, std::string(sao_writer::columns_of(f).width(), 'x'));
    }
    for (const catalogue_record &record : {catalogue_record{}, lettered}) {
        orvane_star star = decoded(record);
        EXPECT_EQ(star.catalogue_number, 0);
        EXPECT_EQ(star.magnitude, 99.9);
        EXPECT_EQ(bits(star.ra), bits(0.0));
        EXPECT_EQ(bits(star.dec), bits(0.0));
        EXPECT_EQ(star.spectral_class, ORVANE_SPECTRAL_OTHER);
        EXPECT_EQ(star.spectral_subclass, 0);
    }
}

TEST(SaoRecord, MissingMinutesOrSecondsAddNothing) {
    EXPECT_EQ(decoded(position("06", "  ", "00.000", "-", "45", "xx", "     ")).ra, 90.0);
    EXPECT_EQ(decoded(position("06", "  ", "00.000", "-", "45", "xx", "     ")).dec, -45.0);
}

TEST(SaoRecord, ReadsNothingOfTheReservedBytes) {
    catalogue_record record = position("06", "30", "00.000", "-", "45", "30", "00.00");
    orvane_star star = decoded(record);
    const auto *bytes = reinterpret_cast<const unsigned char *>(&star);
    for (std::size_t offset = 0; offset < sizeof star; ++offset) {
        bool reserved = (offset >= 24 && offset < 40) || offset >= 50;
        if (reserved) {
            EXPECT_EQ(bytes[offset], 0x5A) << offset;
        }
    }
}

// A line feed ends the line: every column after it reads as blank, even
// where the record's bytes go on.
TEST(SaoRecord, ALineFeedInsideTheRecordEndsItsLine) {
    catalogue_record full = sao_writer::format_record({4711, 3.2, "K5", 12'345'678, -1'234'567});
    struct case_ {
        int column;
    } cases[] = {{1}, {3}, {83}, {85}, {152}, {158}, {168}, {175}, {177}};
    for (const case_ &c : cases) {
        catalogue_record cut = full;
        cut.put(c.column, "\n");
        expect_as_reference(cut.bytes(), cut.bytes().size());
    }
    catalogue_record cut = full;
    cut.put(100, "\n");
    orvane_star star = decoded(cut);
    EXPECT_EQ(star.catalogue_number, 4711);
    EXPECT_EQ(star.spectral_class, ORVANE_SPECTRAL_K);
    EXPECT_EQ(bits(star.ra), bits(0.0));
    EXPECT_EQ(bits(star.dec), bits(0.0));
}

// Where the file ends inside a record, the bytes that do exist count and
// the rest reads as blanks; nothing comes from beyond them.
TEST(SaoRecord, ARecordCutShortReadsAsBlanksFromItsEnd) {
    catalogue_record full = sao_writer::format_record({4711, 3.2, "K5", 12'345'678, -1'234'567});
    std::string bytes = full.bytes();
    for (std::size_t available : {0u, 1u, 4u, 82u, 85u, 151u, 156u, 168u, 170u, 176u, 177u, 204u}) {
        std::string poisoned = bytes.substr(0, available) + std::string(205 - available, '7');
        expect_as_reference(poisoned, available);
    }
}

TEST(SaoRecord, ANulByteEndsOnlyItsOwnField) {
    catalogue_record record = sao_writer::format_record({4711, 3.2, "K5", 12'345'678, -1'234'567});
    record.set(field::magnitude, " 9").put(83, std::string(1, '\0')).put(84, "5");
    record.put(151, std::string("1\0", 2));
    orvane_star star = decoded(record);
    EXPECT_EQ(star.magnitude, 9.0);
    EXPECT_EQ(star.catalogue_number, 4711);
    expect_as_reference(record.bytes(), record.bytes().size());
}

// Every byte of every field the reader uses, changed in turn to each byte
// that can end, shorten, sign, point or spoil a number there: the forms the
// catalogue writes its fields in, and each one byte away from them.
TEST(SaoRecord, EveryFieldOneByteFromItsCatalogueFormDecodesAsThePlainReadingDoes) {
    const sao_writer::star_entry stars[] = {{4711, 3.2, "K5", 12'345'678, -1'234'567},
                                            {7, -1.4, "A0", 86'399'999, 32'399'999},
                                            {258'997, 12.9, "M ", 0, 0}};
    for (const sao_writer::star_entry &star : stars) {
        const std::string formatted = sao_writer::format_record(star).bytes();
        for (int f = 0; f <= static_cast<int>(field::dec_seconds); ++f) {
            sao_writer::column_range columns = sao_writer::columns_of(static_cast<field>(f));
            for (int column = columns.first; column <= columns.last; ++column) {
                for (char c : sao_test::one_byte_damage) {
                    std::string bytes = formatted;
                    bytes[static_cast<std::size_t>(column - 1)] = c;
                    expect_as_reference(bytes, bytes.size());
                }
            }
        }
    }
}

// A run of records, as the entry point hands them over block by block, gives
// each record what decoding it on its own gives, down to a last record that
// the data ends inside; in the catalogue's layout and in its CR LF copy,
// whose records are a byte longer.
TEST(SaoRecord, ARunOfRecordsDecodesAsEachRecordOnItsOwn) {
    for (std::size_t stride : {std::size_t{205}, std::size_t{206}}) {
        std::string bytes;
        for (std::size_t i = 0; i < 11; ++i) {
            std::string line = sao_writer::format_record(sao_writer::synthetic_star(i, 3)).bytes();
            bytes += stride == 205 ? line : line.substr(0, 204) + "\r\n";
        }
        bytes[2 * stride + 100] = '\n'; // a line that ends early
        bytes[5 * stride + 82] = '\0';  // a NUL inside the magnitude
        bytes[6 * stride + 155] = 'x';  // right ascension seconds spoilt
        for (std::size_t available :
             {bytes.size(), bytes.size() - 100, 10 * stride, 9 * stride + 177}) {
            std::vector<orvane_star> run(11);
            std::memset(run.data(), 0x5A, run.size() * sizeof(orvane_star));
            stars_sao::decode_records(bytes.data(), available, run.size(), stride, run.data());
            for (std::size_t i = 0; i < run.size(); ++i) {
                std::size_t start = stride * i;
                std::size_t own =
                    available <= start ? 0 : std::min<std::size_t>(available - start, stride);
                orvane_star alone = decoded(bytes.substr(start, stride), own);
                EXPECT_EQ(std::memcmp(&run[i], &alone, sizeof alone), 0)
                    << "record " << i << " of " << available << " bytes, stride " << stride;
            }
        }
    }
}

// The synthetic catalogue's spectral types are the real catalogue's forms,
// each about as often as there: a letter in column 86 in about one record
// in ten, blank types and letters alone in some in a hundred, the classes
// the code table does not name now and then.  The decoder gives each its
// defined values: subclass 0 where column 86 holds no digit, class other
// where column 85 holds none of B, A, F, G, K, M.
TEST(SaoRecord, TheSyntheticCatalogueHasTheRealCataloguesSpectralForms) {
    constexpr std::size_t records = 50'000;
    std::map<std::string, std::size_t> types;
    std::size_t letter_in_86 = 0, letter_alone = 0, blank = 0, unnamed = 0, written = 0;
    for (std::size_t i = 0; i < records; ++i) {
        sao_writer::star_entry star = sao_writer::synthetic_star(i, 1);
        if (star.deleted) {
            continue;
        }
        ++written;
        std::string columns = sao_writer::format_record(star).bytes().substr(84, 3);
        std::string type = columns.substr(0, columns.find_last_not_of(' ') + 1);
        ++types[type];
        orvane_star decoded_star = decoded(sao_writer::format_record(star));
        const char c85 = columns[0], c86 = columns[1];
        const bool digit = c86 >= '0' && c86 <= '9';
        EXPECT_EQ(decoded_star.spectral_subclass, digit ? c86 - '0' : 0) << type;
        if (std::string_view("BAFGKM").find(c85) == std::string_view::npos) {
            EXPECT_EQ(decoded_star.spectral_class, ORVANE_SPECTRAL_OTHER) << type;
            ++unnamed;
        }
        letter_in_86 += std::isalpha(static_cast<unsigned char>(c86)) != 0;
        letter_alone += c85 != ' ' && c86 == ' ';
        blank += type.empty();
    }
    for (const char *form : {"K0", "A2", "B9p", "K", "A", "M", "",  "Ap", "Am", "Ma", "Mb",
                             "Mc", "Md", "Oe",  "O", "R", "N", "S", "C",  "WC", "WN"}) {
        EXPECT_GT(types[form], 0u) << "no spectral type \"" << form << "\"";
    }
    auto share = [&](std::size_t count) {
        return static_cast<double>(count) / static_cast<double>(written);
    };
    EXPECT_GT(share(types["K0"]), 0.1) << "K0, the commonest type";
    EXPECT_GT(share(letter_in_86), 0.05);
    EXPECT_LT(share(letter_in_86), 0.15);
    EXPECT_GT(share(letter_alone), 0.02);
    EXPECT_GT(share(blank), 0.02);
    EXPECT_GT(share(unnamed), 0.03) << "the blank types and the classes not named";
    EXPECT_LT(share(unnamed), 0.1);
}

// Whole records of random field texts, decoded as the plain reading does.
TEST(SaoRecord, RandomRecordsDecodeAsThePlainReadingDoes) {
    const std::string_view alphabet = sao_test::random_damage;
    std::mt19937 random(1950);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes = sao_writer::format_record(
                                sao_writer::synthetic_star(static_cast<std::size_t>(round), 7))
                                .bytes();
        int damaged = static_cast<int>(random() % 6);
        for (int k = 0; k < damaged; ++k) {
            bytes[random() % 177] = alphabet[random() % alphabet.size()];
        }
        expect_as_reference(bytes, 205 - (round % 7 == 0 ? random() % 205 : 0));
    }
}

// The one recognition of a file's layout that the reader and stars-probe
// share: the byte in column 205 and, where the file goes on, the next one.
TEST(SaoLayout, TheFirstLineEndTellsTheLayout) {
    using stars_sao::record_layout;
    struct case_ {
        const char *line_end;
        std::size_t available;
        record_layout layout;
    } cases[] = {
        {"\n", 1, record_layout::line_feed},        {"\nX", 2, record_layout::line_feed},
        {"\r\n", 2, record_layout::crlf},           {"\r", 1, record_layout::not_a_catalogue},
        {"\rX", 2, record_layout::not_a_catalogue}, {"\n\n", 2, record_layout::line_feed},
        {" \n", 2, record_layout::not_a_catalogue}, {"\0\n", 2, record_layout::not_a_catalogue},
    };
    for (const case_ &c : cases) {
        EXPECT_EQ(stars_sao::recognise_layout(c.line_end, c.available), c.layout)
            << static_cast<int>(c.line_end[0]) << " of " << c.available;
    }
    EXPECT_EQ(stars_sao::record_stride(record_layout::line_feed), 205u);
    EXPECT_EQ(stars_sao::record_stride(record_layout::crlf), 206u);
    EXPECT_EQ(stars_sao::record_stride(record_layout::not_a_catalogue), 0u);
}

} // namespace
