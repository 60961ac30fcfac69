// SPDX-License-Identifier: MIT
// The table decoders, each path of this target forced in turn (the
// portable one everywhere; on x86 also SSE2, and AVX2 and AVX-512 where
// this processor runs them): every star bit for bit as the plain
// reference reading gives it, every reserved byte zero, on tables that
// take streaming stores (at a 16-byte boundary) and ordinary ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_writer.hpp"
#include "field_texts.hpp"
#include "host_checks.hpp"
#include "reference_reader.hpp"
#include "sao_record.hpp"
#if STARS_SAO_X86_PATHS
#include "platform/cpu_features.hpp"
#endif

namespace stars_sao {
// gtest's name for a path in its messages (found by argument lookup).
void PrintTo(const decoder_path &path, std::ostream *out) {
    *out << path.name;
}
} // namespace stars_sao

namespace {

using sao_writer::catalogue_record;
using sao_writer::field;

using stars_sao::decoder_path;

// A table of `count` stars, every byte 0x5A until the decoder writes it,
// at a 64-byte boundary or 8 bytes past one (where the decoders take
// ordinary stores).
class poisoned_table {
public:
    poisoned_table(std::size_t count, bool at_a_16_byte_boundary)
        : count_(count), block_(static_cast<unsigned char *>(::operator new (
                             count * sizeof(orvane_star) + 64, std::align_val_t{64}))) {
        std::memset(block_, 0x5A, count * sizeof(orvane_star) + 64);
        stars_ = reinterpret_cast<orvane_star *>(block_ + (at_a_16_byte_boundary ? 0 : 8));
    }
    poisoned_table(const poisoned_table &) = delete;
    poisoned_table &operator=(const poisoned_table &) = delete;
    ~poisoned_table() { ::operator delete (block_, std::align_val_t{64}); }

    orvane_star *stars() { return stars_; }
    std::size_t count() const { return count_; }

private:
    std::size_t count_;
    unsigned char *block_;
    orvane_star *stars_;
};

// Every star of the run against the reference reading of its own bytes,
// and its reserved bytes zero.
void expect_as_reference(const std::string &bytes, std::size_t available, std::size_t stride,
                         const orvane_star *stars, std::size_t count, const std::string &what) {
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t start = i * stride;
        std::size_t own = available <= start ? 0 : std::min(available - start, stride);
        orvane_star expected = sao_reference::reference_decode(bytes.substr(start, own));
        const orvane_star &star = stars[i];
        std::string where = what + ", record " + std::to_string(i) + " \"" +
                            bytes.substr(start, std::min<std::size_t>(own, 177)) + "\"";
        sao_test::expect_same_fields(star, expected, where);
        std::string reserved(reinterpret_cast<const char *>(star.reserved_24), 16);
        reserved.append(reinterpret_cast<const char *>(star.reserved_50), 30);
        EXPECT_EQ(reserved, std::string(46, '\0')) << where;
    }
}

class TableDecoder : public testing::TestWithParam<decoder_path> {
protected:
    void SetUp() override {
        if (!GetParam().usable()) {
            GTEST_SKIP() << "this processor or system does not run the " << GetParam().name
                         << " path";
        }
    }

    // Decodes the records of `bytes` (of which `available` exist) into a
    // poisoned table of each alignment and holds both to the reference,
    // and the decoder's answer about the line ends to the records' own.
    void expect_run_as_reference(const std::string &bytes, std::size_t available,
                                 std::size_t stride, const std::string &what) {
        std::size_t count = (available + stride - 1) / stride;
        for (bool aligned : {true, false}) {
            poisoned_table table(count, aligned);
            bool in_place =
                GetParam().decode(bytes.data(), available, count, stride, table.stars());
            std::string where = what + (aligned ? ", streaming stores" : ", ordinary stores");
            expect_as_reference(bytes, available, stride, table.stars(), count, where);
            EXPECT_EQ(in_place,
                      sao_reference::line_ends_in_place(bytes.substr(0, available), stride, count))
                << where;
        }
    }
};

// A field's text in each form a writer gives its value `digits` (all the
// field's digits as an integer): zero-padded; padded with blanks as Fortran
// does (" 5", " 5.123", " 0.123"); and, with no whole part, the point first
// ("  .123").  The magnitude's negative values too ("-1.4", "-0.0").
std::vector<std::string> field_forms(std::size_t width, std::size_t fraction_digits,
                                     unsigned digits, bool negative_too) {
    std::size_t count = width - (fraction_digits != 0 ? 1 : 0); // digits of the field
    std::string all = std::to_string(digits);
    all = std::string(count - all.size(), '0') + all;
    std::string zeros = fraction_digits == 0 ? all
                                             : all.substr(0, count - fraction_digits) + "." +
                                                   all.substr(count - fraction_digits);
    std::size_t whole = count - fraction_digits; // digits before the point
    std::vector<std::string> forms{zeros};
    std::string blanks = zeros;
    for (std::size_t k = 0; k + 1 < whole && blanks[k] == '0'; ++k) {
        blanks[k] = ' ';
        forms.push_back(blanks);
    }
    if (fraction_digits != 0 && blanks[whole - 1] == '0') {
        blanks[whole - 1] = ' ';
        forms.push_back(blanks);
    }
    if (negative_too && zeros[0] == '0') {
        std::string negative = zeros;
        negative[0] = '-';
        forms.push_back(negative);
    }
    return forms;
}

struct fast_field_case {
    field f;
    std::size_t fraction_digits;
    unsigned values; // every value below this
    bool negative_too;
};

// Every value of every fast field in every form a writer pads it to, each
// in a record that is otherwise in the catalogue's form: the fast paths
// take them all, and must give what the C library's conversion gives.
TEST_P(TableDecoder, EveryValueOfEveryFastFieldInEachPaddingDecodesAsThePlainReading) {
    const fast_field_case cases[] = {
        {field::ra_hours, 0, 100, false},      {field::ra_minutes, 0, 100, false},
        {field::ra_seconds, 3, 100000, false}, {field::dec_degrees, 0, 100, false},
        {field::dec_minutes, 0, 100, false},   {field::dec_seconds, 2, 10000, false},
        {field::magnitude, 1, 1000, true},
    };
    const catalogue_record base =
        sao_writer::format_record({4711, 3.2, "K5", 12'345'678, -1'234'567});
    for (const fast_field_case &c : cases) {
        std::size_t width = sao_writer::columns_of(c.f).width();
        std::string bytes;
        for (unsigned value = 0; value < c.values; ++value) {
            for (const std::string &text :
                 field_forms(width, c.fraction_digits, value, c.negative_too)) {
                catalogue_record record = base;
                record.set(c.f, text);
                bytes += record.bytes();
            }
        }
        expect_run_as_reference(bytes, bytes.size(), 205,
                                "field at column " +
                                    std::to_string(sao_writer::columns_of(c.f).first));
    }
}

// The catalogue number's blank-padded forms, with one to six digits.
TEST_P(TableDecoder, TheCatalogueNumberInEveryWidthDecodesAsThePlainReading) {
    std::string bytes;
    std::mt19937 random(258997);
    for (int round = 0; round < 2000; ++round) {
        unsigned limit = 10;
        for (int k = round % 6; k > 0; --k) {
            limit *= 10;
        }
        catalogue_record record = sao_writer::format_record(
            sao_writer::synthetic_star(static_cast<std::size_t>(round), 11));
        for (std::string text : field_forms(6, 0, static_cast<unsigned>(random() % limit), false)) {
            bytes += record.set(field::catalogue_number, text).bytes();
        }
    }
    expect_run_as_reference(bytes, bytes.size(), 205, "catalogue numbers");
}

// A synthetic record with its coordinate fields padded with blanks, as a
// Fortran writer pads them.
catalogue_record blank_padded(const sao_writer::star_entry &star) {
    catalogue_record record = sao_writer::format_record(star);
    for (field f : {field::ra_hours, field::ra_minutes, field::ra_seconds, field::dec_degrees,
                    field::dec_minutes, field::dec_seconds}) {
        sao_writer::column_range columns = sao_writer::columns_of(f);
        std::string text =
            record.bytes().substr(static_cast<std::size_t>(columns.first - 1), columns.width());
        std::size_t point = text.find('.');
        std::size_t whole = point == std::string::npos ? text.size() : point;
        for (std::size_t k = 0; k + 1 < whole && text[k] == '0'; ++k) {
            text[k] = ' ';
        }
        record.set(f, text);
    }
    return record;
}

// Each byte of each field, and of the columns around them, changed in turn
// to each byte that can end, shorten, sign, point or spoil a number there,
// in records of both paddings: the record test sends each to the path that
// gives the plain reading's value.
TEST_P(TableDecoder, EveryFieldOneByteFromItsFastFormDecodesAsThePlainReading) {
    const sao_writer::star_entry stars[] = {{4711, 3.2, "K5", 3'723'004, -1'234'567},
                                            {7, -1.4, "A0", 86'399'999, 32'399'999},
                                            {258'997, 0.4, "  ", 60'007, -5}};
    std::string bytes;
    for (const sao_writer::star_entry &star : stars) {
        for (const catalogue_record &base : {sao_writer::format_record(star), blank_padded(star)}) {
            for (int f = 0; f <= static_cast<int>(field::dec_seconds); ++f) {
                sao_writer::column_range columns = sao_writer::columns_of(static_cast<field>(f));
                for (int column = std::max(columns.first - 1, 1); column <= columns.last + 1;
                     ++column) {
                    for (char c : sao_test::one_byte_damage) {
                        std::string record = base.bytes();
                        record[static_cast<std::size_t>(column - 1)] = c;
                        bytes += record;
                    }
                }
            }
        }
    }
    expect_run_as_reference(bytes, bytes.size(), 205, "one byte changed");
}

// A line feed or a NUL byte in any column of the line: a line feed ends
// the line there, a NUL only its own field.
TEST_P(TableDecoder, ALineFeedOrANulInAnyColumnDecodesAsThePlainReading) {
    const catalogue_record base = blank_padded({4711, 3.2, "K5", 3'723'004, -1'234'567});
    std::string bytes;
    for (char c : {'\n', '\0'}) {
        for (std::size_t column = 0; column < 204; ++column) {
            std::string record = base.bytes();
            record[column] = c;
            bytes += record;
        }
    }
    expect_run_as_reference(bytes, bytes.size(), 205, "line feeds and NULs");
}

// Runs of records as the reader hands them over, in the catalogue's layout
// and in its CR LF copy, the data ending inside the last record: records of
// both paddings, some damaged at random.
TEST_P(TableDecoder, RandomRunsDecodeAsThePlainReading) {
    const std::string_view alphabet = sao_test::random_damage;
    std::mt19937 random(1950);
    for (std::size_t stride : {std::size_t{205}, std::size_t{206}}) {
        std::string bytes;
        for (std::size_t i = 0; i < 3000; ++i) {
            sao_writer::star_entry star = sao_writer::synthetic_star(i, 17);
            std::string line = random() % 10 < 3 ? blank_padded(star).bytes()
                                                 : sao_writer::format_record(star).bytes();
            int damaged = random() % 4 == 0 ? static_cast<int>(random() % 4) : 0;
            for (int k = 0; k < damaged; ++k) {
                line[random() % 178] = alphabet[random() % alphabet.size()];
            }
            bytes += stride == 205 ? line : line.substr(0, 204) + "\r\n";
        }
        for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{28}, stride - 177,
                                stride - 178, stride - 1}) {
            expect_run_as_reference(bytes, bytes.size() - cut, stride,
                                    "stride " + std::to_string(stride) + ", " +
                                        std::to_string(cut) + " bytes short");
        }
    }
}

// One record's line end out of place, in each layout, in the first record,
// in records at every place of a group and in the last: every path says so
// (and decodes every star as its bytes give it), whatever byte stands
// there; a run with every line end in place is found so.
TEST_P(TableDecoder, FindsEachRecordWhoseLineEndIsOutOfPlace) {
    for (std::size_t stride : {std::size_t{205}, std::size_t{206}}) {
        std::string clean;
        for (std::size_t i = 0; i < 70; ++i) {
            std::string line =
                sao_writer::format_record(sao_writer::synthetic_star(i, 5)).bytes().substr(0, 204);
            clean += line + (stride == 206 ? "\r\n" : "\n");
        }
        expect_run_as_reference(clean, clean.size(), stride, "every line end in place");
        for (std::size_t record : {0, 1, 7, 8, 31, 32, 33, 69}) {
            for (std::size_t back = 1; back <= stride - 204; ++back) {
                for (char c : {' ', '\0', '\r', '\n', '7'}) {
                    std::string bytes = clean;
                    char &end = bytes[(record + 1) * stride - back];
                    if (end == c) {
                        continue;
                    }
                    end = c;
                    expect_run_as_reference(bytes, bytes.size(), stride,
                                            "stride " + std::to_string(stride) + ", record " +
                                                std::to_string(record));
                }
            }
        }
    }
}

std::string path_name(const testing::TestParamInfo<decoder_path> &path) {
    return path.param.name;
}

INSTANTIATE_TEST_SUITE_P(Paths, TableDecoder,
                         testing::ValuesIn(stars_sao::decoder_paths().begin(),
                                           stars_sao::decoder_paths().end()),
                         path_name);

#if STARS_SAO_X86_PATHS
// The processor's own answers, asked as the module asks them, agree with
// the compiler's run-time library (which the module may not link: it runs
// at load time, and checks the system's register states as the module
// does).
TEST(CpuFeatures, EachVectorPathIsUsableExactlyWhereTheCompilersLibrarySaysSo) {
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
    EXPECT_EQ(stars_sao::avx2_usable(), avx2);
    EXPECT_EQ(stars_sao::avx512_usable(), avx2 && __builtin_cpu_supports("avx512f") != 0 &&
                                              __builtin_cpu_supports("avx512bw") != 0 &&
                                              __builtin_cpu_supports("avx512vl") != 0);
}
#endif

} // namespace
