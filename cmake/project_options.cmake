# SPDX-License-Identifier: MIT
# The project's options, all of them, and the settings that every target of
# the project shares.

option(STARS_SAO_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
option(STARS_SAO_BUILD_TESTS "Build the tests" ON)
option(STARS_SAO_BUILD_BENCHMARKS "Build the benchmarks" ON)
option(STARS_SAO_FUZZ "Build the libFuzzer target (clang) instead of the tests" OFF)
option(STARS_SAO_VALGRIND_TESTS "Run the host-level tests under valgrind too" OFF)
option(STARS_SAO_REPRODUCIBLE "Binaries without the paths of the checkout (release archives)" OFF)
option(STARS_SAO_HARDENING "The toolchain's hardening flags in every shipped binary" ON)
option(STARS_SAO_DEBUG_INFO "Debug information in every binary (-g), for the release archives' debug files" OFF)
option(STARS_SAO_SYSTEM_ZLIB "stars-probe linked against the system's shared zlib, not a static copy" OFF)
option(STARS_SAO_GLIBC_FLOOR
       "stars-probe linked with the glibc floor (support/glibc_floor/): it then runs with glibc 2.17 and later" ON)
set(STARS_SAO_SANITIZE "" CACHE STRING
    "Sanitizers to build with (address,undefined or thread); empty for none")
set(STARS_SAO_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources")

# Whether the target is an x86 processor: the decoder's x86 paths (SSE2,
# AVX2) and the benchmark, which times them, are built for x86 targets only.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
  set(STARS_SAO_X86 ON)
else()
  set(STARS_SAO_X86 OFF)
endif()

# IEEE double arithmetic with each operation rounded on its own: no fused
# multiply-add, no reassociation, so that every build gives the same bits.
# Explicit whatever the compiler's default: GCC fuses a multiply and an add
# where the target has the instruction (ARM, x86 with FMA) unless told not
# to.  The toolchain files add no floating-point options but the target's
# own (SSE2 arithmetic on i686, the VFP unit on armhf); the module binary
# test looks for fused instructions in the module.
add_compile_options(-ffp-contract=off -fno-fast-math)

# Warnings for the project's own targets.
function(stars_sao_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion -Wshadow)
  if(STARS_SAO_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Windows programs carry their C++ runtime, libgcc and winpthreads inside
# them, so that Wine (or a Windows host) needs no MinGW DLLs beside them.
if(WIN32)
  add_link_options(-static)
endif()

# Binaries that are the same bytes wherever and whenever they are built:
# the source tree's path written as "." (in debug information, __FILE__ and
# the like), and on Windows no link time in the PE header.
if(STARS_SAO_REPRODUCIBLE)
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
endif()
if(WIN32)
  add_link_options("LINKER:--no-insert-timestamp")
endif()

# The hardening that a file parser is expected to have, with each
# toolchain's standard flags, in every target of the builds that ship
# (the sanitizer and fuzzing builds instrument the code their own way):
# - Linux: a stack protector on every function with an array or an address
#   taken (-fstack-protector-strong), the C library's checked calls
#   (_FORTIFY_SOURCE=3: GCC 12 and glibc 2.34's headers; the __*_chk calls
#   it makes are all older than GLIBC_2.17, which
#   tests/check_glibc_versions.cmake holds every binary to), indirect
#   branches marked for CET on x86 (-fcf-protection) and signed return
#   addresses with BTI landing pads on AArch64 (-mbranch-protection=standard),
#   the relocations read-only after loading (full RELRO: -z relro -z now)
#   and no executable stack;
# - Windows: the DLL characteristics for ASLR and DEP (--dynamicbase,
#   --nxcompat, and --high-entropy-va on x64) and the stack protector,
#   which mingw-w64 links from GCC's libssp.a into the program (-static,
#   above), so no runtime DLL comes with it; but not in the DLL
#   (src/CMakeLists.txt), since libssp sets its guard up at load through
#   ADVAPI32.dll, which the DLL would then import beside KERNEL32.dll and
#   msvcrt.dll.  GCC's _FORTIFY_SOURCE needs the C library's __*_chk
#   calls, which msvcrt.dll does not have.
# `make dist-check` reads each of these back from the archives' binaries.
if(STARS_SAO_HARDENING AND NOT STARS_SAO_SANITIZE AND NOT STARS_SAO_FUZZ)
  add_compile_options(-fstack-protector-strong)
  if(WIN32)
    # On the link line too: mingw-w64's driver then adds libssp.
    add_link_options(-fstack-protector-strong "LINKER:--dynamicbase" "LINKER:--nxcompat")
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      add_link_options("LINKER:--high-entropy-va")
    endif()
  else()
    add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3)
    add_link_options("LINKER:-z,relro,-z,now" "LINKER:-z,noexecstack")
    if(STARS_SAO_X86)
      add_compile_options(-fcf-protection=full)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
      add_compile_options(-mbranch-protection=standard)
    endif()
  endif()
endif()

# Debug information for the release archives' debug files: -g changes no
# instruction that GCC emits, only what is written beside the code, and
# packaging/dist.sh moves it out of the shipped binaries.
if(STARS_SAO_DEBUG_INFO)
  add_compile_options(-g)
endif()

# 64-bit file offsets on the 32-bit build too: catalogues and test files may
# be longer than 2 GiB.
add_compile_definitions(_FILE_OFFSET_BITS=64)

# Sanitizer builds: every target, the module included, instrumented alike.
if(STARS_SAO_SANITIZE)
  add_compile_options(-fsanitize=${STARS_SAO_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${STARS_SAO_SANITIZE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's instrumentation makes this warning misfire inside the standard
    # library's own templates (std::regex, std::function).
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

# The fuzzing build: coverage instrumentation for libFuzzer in every target.
if(STARS_SAO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
