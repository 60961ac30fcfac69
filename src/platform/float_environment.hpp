// SPDX-License-Identifier: MIT
// The floating-point environment for the length of one call: the host's
// saved, the default one set for the module's own work, and the host's put
// back exactly when the call returns, by whichever path it returns.
//
// The module runs in its host's process, on its host's thread, and so in
// whatever floating-point environment the host left there.  Hosts change
// it for reasons of their own:
// - Direct3D 9 and other graphics code set the x87 unit to single
//   precision (and on Windows the x87 unit starts at double precision);
// - audio and graphics code sets flush-to-zero and denormals-are-zero in
//   MXCSR, or FZ on ARM, to keep denormals off the slow path;
// - a host being debugged unmasks invalid, divide-by-zero and overflow, so
//   that the first NaN or infinity traps where it is made;
// - interval arithmetic, or a host that forgot to put it back, changes the
//   rounding direction;
// - and every host has exception flags raised by its own earlier work.
// Under any of these the decoder's divisions and conversions would round
// differently, flush the subnormals it can produce, or trap on the
// infinities and NaNs that a damaged field gives.  So the call works in
// the default environment, whatever the host's, and gives the same bits
// in every host; and the host finds its environment exactly as it left it,
// its raised flags still raised and none of the call's added.
//
// This is the processor's own registers, read and written with its own
// instructions, not <cfenv>: fesetenv and friends are the C library's, and
// what they cover differs between C libraries (mingw-w64's fesetenv leaves
// MXCSR as it is), while a module built against a new glibc must not
// import symbols that an older one lacks.
//
// Each instruction is volatile asm with a memory clobber (on ARM the
// builtins, which GCC treats as volatile, fenced by empty ones), so that
// the compiler keeps it in program order with the loads, stores and calls
// around it.  The module's floating-point work is all in calls made between
// the guard's construction and its destruction, and no call moves across
// such a fence.
#pragma once

#include <cstdint>

namespace stars_sao {

class float_environment_guard {
public:
    float_environment_guard() noexcept { save_and_set_default(); }
    ~float_environment_guard() { restore(); }
    float_environment_guard(const float_environment_guard &) = delete;
    float_environment_guard &operator=(const float_environment_guard &) = delete;

private:
#if defined(__i386__) || defined(__x86_64__)
    // The x86 builds compute in SSE2, whose MXCSR holds the rounding
    // direction, FTZ (bit 15), DAZ (bit 6), the exception masks (bits 7-12)
    // and the sticky flags (bits 0-5).  The x87 unit is still used on
    // i386, where a function returns its double in st(0), and a host may
    // have left anything in its control word; so it is saved and set too.
    //
    // MXCSR's default: round to nearest, every exception masked, no FTZ or
    // DAZ, no flag raised.
    static constexpr std::uint32_t default_mxcsr = 0x1F80;
    // The x87 control word's default (as FNINIT sets it): round to nearest,
    // 64-bit significands (extended precision), every exception masked.
    static constexpr std::uint16_t default_x87_control = 0x037F;

    // What FNSTENV stores and FLDENV loads in 32-bit protected mode (and in
    // 64-bit mode without REX.W): control, status and tag words, each in
    // four bytes, then the last instruction's and operand's addresses.
    struct x87_environment {
        std::uint32_t control;
        std::uint32_t status;
        std::uint32_t tags;
        std::uint32_t last_instruction[2];
        std::uint32_t last_operand[2];
    };
    static_assert(sizeof(x87_environment) == 28);

    void save_and_set_default() noexcept {
        // FNSTENV masks every x87 exception after it stores, and FNCLEX
        // clears the flags, so the load of the control word that follows
        // cannot make a pending exception of a flag the host had raised.
        // The whole of MXCSR is replaced: its reserved bits are zero.
        __asm__ __volatile__("stmxcsr %0\n\t"
                             "fnstenv %1\n\t"
                             "fnclex\n\t"
                             "fldcw %2\n\t"
                             "ldmxcsr %3"
                             : "=m"(saved_mxcsr_), "=m"(saved_x87_)
                             : "m"(default_x87_control), "m"(default_mxcsr)
                             : "memory");
    }

    void restore() noexcept {
        // FLDENV puts back the control word and the status word, flags and
        // all: a flag the host had raised under an unmasked exception is as
        // pending as it was, and traps at the host's next x87 instruction
        // as it would have without the call.
        __asm__ __volatile__("fldenv %0\n\t"
                             "ldmxcsr %1"
                             :
                             : "m"(saved_x87_), "m"(saved_mxcsr_)
                             : "memory");
    }

    std::uint32_t saved_mxcsr_;
    x87_environment saved_x87_;

#elif defined(__aarch64__)
    // FPCR: the rounding direction (RMode, bits 22-23), flush-to-zero (FZ,
    // 24, and FZ16, 19, for half precision), default NaN (DN, 25), the trap
    // enables (IOE DZE OFE UFE IXE, bits 8-12, and IDE, 15) and the
    // alternative handling of FEAT_AFP (FIZ, AH, NEP, bits 0-2; zero where
    // that is not implemented).  These are cleared, which is the default;
    // every other bit stays as the host has it.
    static constexpr std::uint32_t fpcr_cleared =
        (3u << 22) | (1u << 24) | (1u << 19) | (1u << 25) | (0x1Fu << 8) | (1u << 15) | 0x7u;
    // FPSR's cumulative flags: IOC DZC OFC UFC IXC (bits 0-4) and IDC (7).
    static constexpr std::uint32_t fpsr_flags = 0x1Fu | (1u << 7);

    void save_and_set_default() noexcept {
        __asm__ __volatile__("" ::: "memory");
        saved_fpcr_ = __builtin_aarch64_get_fpcr();
        saved_fpsr_ = __builtin_aarch64_get_fpsr();
        __builtin_aarch64_set_fpsr(saved_fpsr_ & ~fpsr_flags);
        __builtin_aarch64_set_fpcr(saved_fpcr_ & ~fpcr_cleared);
        __asm__ __volatile__("" ::: "memory");
    }

    void restore() noexcept {
        __asm__ __volatile__("" ::: "memory");
        __builtin_aarch64_set_fpcr(saved_fpcr_);
        __builtin_aarch64_set_fpsr(saved_fpsr_);
        __asm__ __volatile__("" ::: "memory");
    }

    unsigned int saved_fpcr_;
    unsigned int saved_fpsr_;

#elif defined(__arm__) && defined(__ARM_FP)
    // FPSCR of the VFP unit: the rounding direction (RMode, bits 22-23),
    // flush-to-zero (FZ, 24), default NaN (DN, 25), the trap enables (IOE
    // DZE OFE UFE IXE, bits 8-12, and IDE, 15) and the cumulative flags
    // (IOC DZC OFC UFC IXC, bits 0-4, and IDC, 7) are cleared.  The rest
    // stays as the host has it: the comparison flags NZCV, the saturation
    // flag QC, the half-precision format AHP, and the vector length and
    // stride, which the procedure call standard has zero at every call.
    static constexpr unsigned int fpscr_cleared =
        (3u << 22) | (1u << 24) | (1u << 25) | (0x1Fu << 8) | (1u << 15) | 0x1Fu | (1u << 7);

    void save_and_set_default() noexcept {
        __asm__ __volatile__("" ::: "memory");
        saved_fpscr_ = __builtin_arm_get_fpscr();
        __builtin_arm_set_fpscr(saved_fpscr_ & ~fpscr_cleared);
        __asm__ __volatile__("" ::: "memory");
    }

    void restore() noexcept {
        __asm__ __volatile__("" ::: "memory");
        __builtin_arm_set_fpscr(saved_fpscr_);
        __asm__ __volatile__("" ::: "memory");
    }

    unsigned int saved_fpscr_;

#else
#error "float_environment_guard knows the floating-point registers of x86, AArch64 and ARM VFP"
#endif
};

} // namespace stars_sao
