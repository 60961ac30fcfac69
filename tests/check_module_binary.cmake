# SPDX-License-Identifier: MIT
# Checks the built module file as a host's loader sees it.
#   -DMODULE=<path to stars_SAO.so> -DPOINTER_SIZE=<4|8>
#   -DPROCESSOR=<the target's CMAKE_SYSTEM_PROCESSOR> -DVERSION=<the project's version>
#   [-DNM=<nm> -DREADELF=<readelf> -DOBJDUMP=<objdump>]: the target's own
#   binutils (for a cross build, the cross binutils); the host's by default

include("${CMAKE_CURRENT_LIST_DIR}/binutils.cmake")

set(failures "")

# Exactly one defined dynamic symbol.
run_tool(dynamic "${NM}" -D --defined-only --format=posix "${MODULE}")
string(REGEX MATCHALL "[^\n]+" lines "${dynamic}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " .*" "" name "${line}")
  list(APPEND names "${name}")
endforeach()
if(NOT names STREQUAL "orvane_stars_table_read")
  string(APPEND failures "defined dynamic symbols are [${names}], not just orvane_stars_table_read\n")
endif()

# The C library (and libm) only: the C++ runtime and libgcc are linked in.
# On ARM glibc's loader too, which every process has loaded: it holds the
# stack protector's guard value, __stack_chk_guard.
run_tool(dynamic_section "${READELF}" -d "${MODULE}")
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic_section}")
foreach(entry IN LISTS needed)
  string(REGEX REPLACE "Shared library: \\[(.*)\\]" "\\1" library "${entry}")
  if(NOT library MATCHES "^(libc|libm)\\.so\\.[0-9]+$"
     AND NOT library MATCHES "^ld-linux-(aarch64|armhf)\\.so\\.[0-9]+$")
    string(APPEND failures "depends on ${library}\n")
  endif()
endforeach()

# The right word size and processor: the ELF machine, as readelf names it,
# of the processor that the build is for.
if(PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(MACHINE "AArch64")
elseif(PROCESSOR MATCHES "^arm")
  set(MACHINE "ARM")
elseif(PROCESSOR MATCHES "^i[3-6]86$")
  set(MACHINE "Intel 80386")
elseif(PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(MACHINE "Advanced Micro Devices X86-64")
else()
  message(FATAL_ERROR "no ELF machine known for the processor '${PROCESSOR}'")
endif()
run_tool(header "${READELF}" -h "${MODULE}")
if(POINTER_SIZE EQUAL 4)
  set(class "ELF32")
else()
  set(class "ELF64")
endif()
if(NOT header MATCHES "Class:[ ]+${class}")
  string(APPEND failures "not an ${class} file\n")
endif()
if(NOT header MATCHES "Machine:[ ]+${MACHINE}\n")
  string(APPEND failures "not built for ${MACHINE}\n")
endif()

# A 32-bit ARM module for Debian's armhf baseline: ARMv7 with VFPv3-D16,
# doubles passed in VFP registers (hard float), no NEON.
if(MACHINE STREQUAL "ARM")
  run_tool(attributes "${READELF}" -A "${MODULE}")
  foreach(tag IN ITEMS "Tag_CPU_arch: v7\n" "Tag_FP_arch: VFPv3-D16\n"
                       "Tag_ABI_VFP_args: VFP registers\n")
    string(FIND "${attributes}" "${tag}" at)
    if(at EQUAL -1)
      string(STRIP "${tag}" tag)
      string(APPEND failures "not for the armhf baseline: no ${tag}\n")
    endif()
  endforeach()
  if(attributes MATCHES "Tag_Advanced_SIMD_arch")
    string(APPEND failures "uses NEON, which the armhf baseline does not have\n")
  endif()
endif()

# Each operation rounded on its own (-ffp-contract=off): no fused
# multiply-add instruction in the module (x86 FMA, AArch64 fmadd and fmla,
# ARM VFPv4 vfma; the VFPv3 vmla of armhf rounds its product first, as a
# separate multiply and add do), but in the vector paths' own functions,
# which divide by constants with them, exactly (the vector256_path of
# decode/generic/vector256_path.hpp, compiled for AVX2 and for AVX-512).
run_tool(code "${OBJDUMP}" -d --no-show-raw-insn "${MODULE}")
set(fused_pattern "[\t ](vfn?m(add|sub)[0-9a-z]*|f(n)?m(add|sub)|fml[as]|vfn?m[as])[\t .][^\n]*")
string(REGEX MATCHALL "[0-9a-f]+ <[^>\n]+>:(\n[^\n]+)+" functions "${code}")
set(fused_count 0)
set(first_fused "")
foreach(function IN LISTS functions)
  string(REGEX MATCHALL "${fused_pattern}" fused "${function}")
  string(REGEX MATCH "<[^>]+>" name "${function}")
  if(fused AND NOT name MATCHES "avx2|avx512|vector256_path")
    list(LENGTH fused count)
    math(EXPR fused_count "${fused_count} + ${count}")
    if(NOT first_fused)
      list(GET fused 0 first_fused)
      string(APPEND first_fused " in ${name}")
    endif()
  endif()
endforeach()
if(fused_count GREATER 0)
  string(APPEND failures "${fused_count} fused multiply-add instructions, the first:${first_fused}\n")
endif()

# No code of the module's own at load or unload: no global constructors or
# destructors, no functions marked to run there.
run_tool(symbols "${NM}" "${MODULE}")
if(symbols MATCHES "_GLOBAL__sub_[ID]_")
  string(APPEND failures "has global constructors or destructors\n")
endif()
run_tool(undefined "${NM}" -D --undefined-only "${MODULE}")
if(undefined MATCHES "__cxa_atexit|__cxa_throw|_Unwind_RaiseException")
  string(APPEND failures "registers destructors or throws: ${undefined}\n")
endif()

# The fields are converted by the module's own code: no scanf or strto*
# function of the C library, and no locale object or locale switch.
string(REGEX MATCHALL "[^\n]+" undefined_lines "${undefined}")
foreach(line IN LISTS undefined_lines)
  string(REGEX REPLACE "^ *[A-Za-z] +" "" symbol "${line}")
  string(REGEX REPLACE "@.*" "" symbol "${symbol}")
  if(symbol MATCHES "scanf|^_*strto|^_*wcsto|locale|^_*(ato[fil]|atoll)$|^_*nl_langinfo")
    string(APPEND failures "imports ${symbol}\n")
  endif()
endforeach()

# The version, readable without loading the module: its ELF note (owner
# stars_SAO, NT_VERSION), whose text is "stars_SAO VERSION", which strings
# finds too.
run_tool(notes "${READELF}" -n "${MODULE}")
if(NOT notes MATCHES "\n  stars_SAO +0x[0-9a-f]+[ \t]+NT_VERSION")
  string(APPEND failures "has no version note (owner stars_SAO, NT_VERSION)\n")
endif()
run_tool(note_text "${READELF}" -p .note.stars_SAO "${MODULE}")
if(NOT note_text MATCHES "\\]  stars_SAO ${VERSION}\n")
  string(APPEND failures "its version note does not read \"stars_SAO ${VERSION}\": ${note_text}\n")
endif()

if(failures)
  message(FATAL_ERROR "${MODULE}:\n${failures}")
endif()
message(STATUS "${MODULE}: one export, needs ${needed}, states version ${VERSION}")
