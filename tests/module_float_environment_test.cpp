// SPDX-License-Identifier: MIT
// The module called from a host whose floating-point environment is not the
// default one: another rounding direction, flush-to-zero, the x87 unit at
// single precision, exceptions unmasked, flags raised by the host's own
// work.  The table has the bits that round-to-nearest gives, and when the
// call returns the host finds its environment as it left it, in the C
// library's view (fegetround, fetestexcept) and in the processor's
// registers themselves, after a successful call and after failed ones.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue_writer.hpp"
#include "host_checks.hpp"
#include "module_host.hpp"
#include "scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using sao_test::host_header;
using sao_test::patterned_header;

#if defined(__i386__) || defined(__x86_64__)
#define SAO_TEST_X86 1
#elif defined(__aarch64__)
#define SAO_TEST_AARCH64 1
#elif defined(__arm__)
#define SAO_TEST_ARM 1
#else
#error "the floating-point registers of this processor are not known here"
#endif

// The registers that hold the floating-point environment, read and written
// with the processor's own instructions: what the host really has, whatever
// the C library's functions show of it.
struct processor_state {
#if SAO_TEST_X86
    std::uint32_t mxcsr;
    std::uint16_t x87_control;
    std::uint16_t x87_status;
#elif SAO_TEST_AARCH64
    std::uint64_t fpcr;
    std::uint64_t fpsr;
#else
    std::uint32_t fpscr;
#endif
    bool operator==(const processor_state &) const = default;
};

void PrintTo(const processor_state &state, std::ostream *out) {
    *out << std::hex;
#if SAO_TEST_X86
    *out << "MXCSR 0x" << state.mxcsr << ", x87 control 0x" << state.x87_control
         << ", x87 status 0x" << state.x87_status;
#elif SAO_TEST_AARCH64
    *out << "FPCR 0x" << state.fpcr << ", FPSR 0x" << state.fpsr;
#else
    *out << "FPSCR 0x" << state.fpscr;
#endif
    *out << std::dec;
}

processor_state read_processor_state() {
    processor_state state{};
#if SAO_TEST_X86
    __asm__ __volatile__("stmxcsr %0\n\tfnstcw %1\n\tfnstsw %2"
                         : "=m"(state.mxcsr), "=m"(state.x87_control), "=m"(state.x87_status)
                         :
                         : "memory");
#elif SAO_TEST_AARCH64
    __asm__ __volatile__("mrs %0, fpcr\n\tmrs %1, fpsr"
                         : "=r"(state.fpcr), "=r"(state.fpsr)
                         :
                         : "memory");
#else
    __asm__ __volatile__("vmrs %0, fpscr" : "=r"(state.fpscr) : : "memory");
#endif
    return state;
}

// Writes the registers; on x86 the x87 status word stays as it is.
void write_processor_controls(const processor_state &state) {
#if SAO_TEST_X86
    __asm__ __volatile__("ldmxcsr %0\n\tfldcw %1"
                         :
                         : "m"(state.mxcsr), "m"(state.x87_control)
                         : "memory");
#elif SAO_TEST_AARCH64
    __asm__ __volatile__("msr fpcr, %0\n\tmsr fpsr, %1"
                         :
                         : "r"(state.fpcr), "r"(state.fpsr)
                         : "memory");
#else
    __asm__ __volatile__("vmsr fpscr, %0" : : "r"(state.fpscr) : "memory");
#endif
}

// The whole environment of the test program, saved and put back with the
// processor's instructions rather than fegetenv and fesetenv: not every C
// library's pair puts back everything (mingw-w64's, under Wine, leaves
// MXCSR as it is, even for FE_DFL_ENV).
#if SAO_TEST_X86
struct saved_environment {
    std::uint32_t x87[7]; // FNSTENV's 28 bytes
    std::uint32_t mxcsr;
};

saved_environment save_environment() {
    saved_environment saved{};
    // FNSTENV masks every x87 exception once it has stored: FLDENV undoes that.
    __asm__ __volatile__("fnstenv %0\n\tfldenv %0\n\tstmxcsr %1"
                         : "+m"(saved.x87), "=m"(saved.mxcsr)
                         :
                         : "memory");
    return saved;
}

void restore_environment(const saved_environment &saved) {
    __asm__ __volatile__("fldenv %0\n\tldmxcsr %1" : : "m"(saved.x87), "m"(saved.mxcsr) : "memory");
}
#else
// On ARM the registers that processor_state holds are the whole environment.
using saved_environment = processor_state;

saved_environment save_environment() {
    return read_processor_state();
}

void restore_environment(const saved_environment &saved) {
    write_processor_controls(saved);
}
#endif

// The rounding directions as the C library names them; a direction that it
// does not have is left out of the rows that need it, with the reason.
constexpr int no_such_direction = -1;
constexpr int to_nearest = FE_TONEAREST;
#if defined(FE_UPWARD)
constexpr int upward = FE_UPWARD;
#else
constexpr int upward = no_such_direction;
#endif
#if defined(FE_DOWNWARD)
constexpr int downward = FE_DOWNWARD;
#else
constexpr int downward = no_such_direction;
#endif
#if defined(FE_TOWARDZERO)
constexpr int toward_zero = FE_TOWARDZERO;
#else
constexpr int toward_zero = no_such_direction;
#endif

constexpr int every_flag = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT;

// What a host may have set besides the rounding direction.
enum environment_extra : unsigned {
    flush_to_zero = 1u << 0,        // x86: FTZ and DAZ in MXCSR; ARM: FZ
    default_nan = 1u << 1,          // ARM: DN; x86 has no such mode
    x87_single_precision = 1u << 2, // x86: the x87 precision control at 24 bits
    traps_enabled = 1u << 3,        // invalid, divide-by-zero, overflow, underflow unmasked
};

struct environment_row {
    const char *name;
    int rounding;
    int raised; // flags raised before the call
    unsigned extras;
};

void PrintTo(const environment_row &row, std::ostream *out) {
    *out << row.name;
}

// The host's environment as `row` describes it, or the reason why this
// platform cannot have it.  Starts from `host` with no flag raised.
std::string arrange(const environment_row &row, const saved_environment &host) {
    restore_environment(host);
    std::feclearexcept(FE_ALL_EXCEPT);
    if (row.rounding == no_such_direction) {
        return "this C library has no such rounding direction";
    }
    if (std::fesetround(row.rounding) != 0 || std::fegetround() != row.rounding) {
        return "fesetround does not set this rounding direction here";
    }
    // Raised before the traps are enabled: no row raises a flag it unmasks.
    if (row.raised != 0 && std::feraiseexcept(row.raised) != 0) {
        return "feraiseexcept does not raise these flags here";
    }
    processor_state state = read_processor_state();
#if SAO_TEST_X86
    if (row.extras & default_nan) {
        return "x86 has no default-NaN mode";
    }
    // Both units round as fesetround said (the x86 FE_ constants are the x87
    // control word's rounding bits), or the table would not show it.
    const unsigned direction = static_cast<unsigned>(row.rounding) >> 10 & 3u;
    if ((state.mxcsr >> 13 & 3u) != direction || (state.x87_control >> 10 & 3u) != direction) {
        return "fesetround does not set the rounding of both the SSE and the x87 unit here";
    }
    if (row.extras & flush_to_zero) {
        state.mxcsr |= 1u << 15 | 1u << 6; // FTZ, DAZ
    }
    if (row.extras & x87_single_precision) {
        state.x87_control = static_cast<std::uint16_t>(state.x87_control & ~0x0300u);
    }
    if (row.extras & traps_enabled) {
        state.mxcsr &= ~(1u << 7 | 1u << 9 | 1u << 10 | 1u << 11); // IM, ZM, OM, UM
        state.x87_control = static_cast<std::uint16_t>(state.x87_control & ~0x001Du);
    }
#else
    if (row.extras & x87_single_precision) {
        return "this processor has no x87 unit";
    }
#if SAO_TEST_AARCH64
    std::uint64_t &controls = state.fpcr;
#else
    std::uint32_t &controls = state.fpscr;
#endif
    // The processor rounds as fesetround said (the ARM FE_ constants are
    // RMode's bits, 22-23).
    if ((controls >> 22 & 3u) != static_cast<unsigned>(row.rounding) >> 22) {
        return "fesetround does not set the processor's rounding mode here";
    }
    if (row.extras & flush_to_zero) {
        controls |= 1u << 24; // FZ
    }
    if (row.extras & default_nan) {
        controls |= 1u << 25; // DN
    }
    if (row.extras & traps_enabled) {
        controls |= 0xFu << 8; // IOE, DZE, OFE, UFE
    }
#endif
    write_processor_controls(state);
    if (!(read_processor_state() == state)) {
        return "the processor does not keep these control bits (trap enables are optional "
               "on ARM, and qemu has none)";
    }
    return "";
}

// The environment as a host sees it, just before or just after a call.
struct observation {
    processor_state state;
    int rounding;
    int flags;
};

observation observe() {
    observation seen{};
    seen.rounding = std::fegetround();
    seen.flags = std::fetestexcept(FE_ALL_EXCEPT);
    seen.state = read_processor_state();
    return seen;
}

struct environment_call {
    sao_host::call_outcome outcome;
    observation before;
    observation after;
};

// The module called in the environment of `row`, observed right before and
// right after the call itself; the test's own environment (`host`) is back
// before anything else runs, the capture of the output included.
environment_call call_in(const environment_row &row, const saved_environment &host,
                         orvane_stars_table *table, const char *directory) {
    orvane_stars_table_read_fn read = sao_test::stars_table_read();
    environment_call call{};
    call.outcome = sao_host::call_capturing_output([&] {
        arrange(row, host);
        call.before = observe();
        std::int32_t result = read(table, directory);
        call.after = observe();
        restore_environment(host);
        return result;
    });
    return call;
}

// The host's environment as `row` made it, and exactly that after the call.
void expect_environment_given_back(const environment_row &row, const environment_call &call) {
    EXPECT_EQ(call.before.rounding, row.rounding) << "the environment was not arranged";
    EXPECT_EQ(call.before.flags & row.raised, row.raised) << "the flags were not raised";
    EXPECT_EQ(call.after.rounding, call.before.rounding);
    EXPECT_EQ(call.after.flags, call.before.flags)
        << std::hex << "raised before 0x" << call.before.flags << ", after 0x" << call.after.flags;
    EXPECT_EQ(call.after.state, call.before.state);
}

std::size_t first_differing_star(const orvane_star *stars, const orvane_star *expected,
                                 std::size_t count) {
    std::size_t i = 0;
    while (i < count && std::memcmp(&stars[i], &expected[i], sizeof(orvane_star)) == 0) {
        ++i;
    }
    return i;
}

class ModuleFloatEnvironment : public ::testing::TestWithParam<environment_row> {
protected:
    void SetUp() override {
        host_ = save_environment();
        host_state_ = read_processor_state();
        // A row that this platform cannot have is skipped, saying why.
        std::string refusal = arrange(GetParam(), host_);
        restore_environment(host_);
        if (!refusal.empty()) {
            GTEST_SKIP() << GetParam().name << ": " << refusal;
        }
    }
    // Whatever failed, the test program's own environment is put back for
    // the tests after this one.
    void TearDown() override {
        restore_environment(host_);
        EXPECT_EQ(read_processor_state(), host_state_);
    }

    saved_environment host_{};
    processor_state host_state_{};
    sao_scratch::scratch_directory scratch;
};

// A few thousand records, among them fields in every form a number may
// take (exponents, hexadecimal, infinities, NaNs with payloads) and right
// ascensions so small that they are subnormal, from a subnormal seconds
// field or from a normal one: read in the default environment and then in
// the row's, the tables are the same bytes, and the host's environment is
// as the row made it.
TEST_P(ModuleFloatEnvironment, ReadsTheTableThatRoundToNearestGivesAndGivesTheEnvironmentBack) {
    const environment_row &row = GetParam();
    std::vector<sao_writer::catalogue_record> records = sao_writer::synthetic_records(3000, 61);
    std::vector<sao_writer::catalogue_record> odd = sao_writer::odd_form_records(1000, 61);
    records.insert(records.end(), odd.begin(), odd.end());
    const char *const tiny_seconds[] = {"1e-310", "5e-315", "9e-308", "3e-309"};
    for (std::size_t i = 0; i < 40; ++i) {
        records[50 * i + 7]
            .set(sao_writer::field::ra_hours, "00")
            .set(sao_writer::field::ra_minutes, "00")
            .set(sao_writer::field::ra_seconds, tiny_seconds[i % 4]);
    }
    const std::int32_t count = static_cast<std::int32_t>(records.size());
    sao_writer::write_catalogue(scratch.catalogue(), records);
    const std::string prefix = scratch.prefix();

    ASSERT_EQ(std::fegetround(), to_nearest);
    host_header nearest = patterned_header();
    ASSERT_EQ(sao_test::call_module(&nearest.table, prefix.c_str()).result, count);
    ASSERT_EQ(std::fpclassify(nearest.table.stars[7].ra), FP_SUBNORMAL);
    ASSERT_EQ(std::fpclassify(nearest.table.stars[57].ra), FP_SUBNORMAL);

    host_header header = patterned_header();
    environment_call call = call_in(row, host_, &header.table, prefix.c_str());
    ASSERT_EQ(call.outcome.result, count);
    EXPECT_EQ(call.outcome.output, "");
    sao_test::expect_filled_header(header, count);
    EXPECT_EQ(std::memcmp(header.table.stars, nearest.table.stars,
                          static_cast<std::size_t>(count) * sizeof(orvane_star)),
              0)
        << "first star with other bits: "
        << first_differing_star(header.table.stars, nearest.table.stars,
                                static_cast<std::size_t>(count));
    expect_environment_given_back(row, call);
    std::free(header.table.stars);
    std::free(nearest.table.stars);
}

// A call that fails, and one on a file without a whole record, leave the
// environment as the row made it too.
TEST_P(ModuleFloatEnvironment, GivesTheEnvironmentBackAfterFailedAndEmptyReads) {
    const environment_row &row = GetParam();
    const std::string record = sao_writer::catalogue_bytes(sao_writer::synthetic_records(1, 5));
    struct case_ {
        const char *what;
        const char *directory;
        const char *output;
        bool fills_header;
        std::string bytes;
    } cases[] = {
        {"no such directory", "missing", "SAO open Error\n", false, ""},
        {"an empty file", "empty", "", true, ""},
        {"a file shorter than one record", "short", "", true, record.substr(0, 204)},
        {"a file in neither layout", "zeros", "SAO format Error\n", false, std::string(4096, '\0')},
    };
    for (const case_ &c : cases) {
        if (c.fills_header || c.bytes.size() > 0) {
            fs::create_directory(scratch.path() / c.directory);
            sao_writer::write_file(scratch.path() / c.directory / "SAO", c.bytes);
        }
        const std::string directory = scratch.prefix() + c.directory + "/";
        host_header header = patterned_header();
        environment_call call = call_in(row, host_, &header.table, directory.c_str());
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call.outcome.result, 0);
        EXPECT_EQ(call.outcome.output, c.output);
        if (c.fills_header) {
            sao_test::expect_filled_header(header, 0);
            std::free(header.table.stars);
        } else {
            EXPECT_TRUE(sao_test::untouched(header));
        }
        expect_environment_given_back(row, call);
    }
}

const environment_row rows[] = {
    {"Upward", upward, FE_INEXACT, 0},
    {"Downward", downward, FE_UNDERFLOW | FE_INEXACT, 0},
    {"TowardZero", toward_zero, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW, 0},
    {"FlushToZero", to_nearest, FE_UNDERFLOW, flush_to_zero},
    {"DefaultNan", to_nearest, FE_INVALID, default_nan},
    {"X87SinglePrecision", to_nearest, FE_OVERFLOW | FE_INEXACT, x87_single_precision},
    {"UpwardFlushToZeroX87SinglePrecision", upward, every_flag,
     flush_to_zero | x87_single_precision},
    {"DownwardFlushToZeroDefaultNan", downward, every_flag, flush_to_zero | default_nan},
    // A host being debugged, where invalid, divide-by-zero, overflow and
    // underflow trap (the module's subnormals underflow); the flag raised
    // before is one that stays masked.
    {"ExceptionsUnmasked", to_nearest, FE_INEXACT, traps_enabled},
};

std::string row_name(const ::testing::TestParamInfo<environment_row> &row) {
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(HostEnvironments, ModuleFloatEnvironment, ::testing::ValuesIn(rows),
                         row_name);

} // namespace
