# SPDX-License-Identifier: MIT
# Checks that a shipped binary (the module, stars-probe) was built and
# linked with the toolchain's hardening flags (cmake/project_options.cmake,
# STARS_SAO_HARDENING), as the loader and a reader of the file see it:
#   Linux    full RELRO (a GNU_RELRO segment, BIND_NOW), a stack that is not
#            executable (GNU_STACK without E), the stack protector
#            (__stack_chk_fail imported), _FORTIFY_SOURCE (a __*_chk call of
#            glibc imported), and where the processor has them, FUNCTION's
#            first instruction a landing pad: endbr64 or endbr32 on x86
#            (-fcf-protection), paciasp or bti c on AArch64
#            (-mbranch-protection=standard);
#   Windows  the DLL characteristics DYNAMIC_BASE and NX_COMPAT (and
#            HIGH_ENTROPY_VA on x64), and in a program the stack protector
#            linked in (__stack_chk_fail defined, no libssp DLL imported;
#            the DLL has none, see src/CMakeLists.txt).
#   -DBINARY=<the file as it ships, stripped or not> -DSYSTEM=<Linux|Windows>
#   -DPROCESSOR=<the target's CMAKE_SYSTEM_PROCESSOR> -DFUNCTION=<a function of it>
#   [-DSYMBOLS=<the same binary before it was stripped; BINARY by default>]
#   [-DNM=... -DREADELF=... -DOBJDUMP=...]: the target's own binutils
# `make dist-check` runs it on every binary of the archives, every build's
# tests on the module and stars-probe of the build.

include("${CMAKE_CURRENT_LIST_DIR}/binutils.cmake")
if(NOT SYMBOLS)
  set(SYMBOLS "${BINARY}")
endif()

set(failures "")
set(found "")

# The address of FUNCTION in the unstripped binary (32-bit Windows names
# it with a leading underscore).
function(function_address output)
  run_tool(symbols "${NM}" --defined-only "${SYMBOLS}")
  if(symbols MATCHES "(^|\n)([0-9a-fA-F]+) [Tt] _?${FUNCTION}\n")
    set(${output} "0x${CMAKE_MATCH_2}" PARENT_SCOPE)
  else()
    set(${output} "" PARENT_SCOPE)
  endif()
endfunction()

if(SYSTEM STREQUAL "Windows")
  run_tool(headers "${OBJDUMP}" -p "${BINARY}")
  set(characteristics DYNAMIC_BASE NX_COMPAT)
  if(PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    list(APPEND characteristics HIGH_ENTROPY_VA)
  endif()
  foreach(characteristic IN LISTS characteristics)
    if(NOT headers MATCHES "DllCharacteristics[^\n]*\n([\t ]+[A-Z_]+\n)*[\t ]+${characteristic}\n")
      string(APPEND failures "no ${characteristic} among its DLL characteristics\n")
    endif()
  endforeach()
  if(headers MATCHES "DLL Name: (libssp[^\n]*)")
    string(APPEND failures "imports ${CMAKE_MATCH_1}: the stack protector is not linked in\n")
  endif()
  list(JOIN characteristics ", " found)
  if(NOT BINARY MATCHES "\\.[Dd][Ll][Ll]$")
    run_tool(symbols "${NM}" --defined-only "${SYMBOLS}")
    if(NOT symbols MATCHES " [Tt] _?__stack_chk_fail\n")
      string(APPEND failures "has no stack protector (__stack_chk_fail is not linked in)\n")
    endif()
    string(APPEND found ", the stack protector linked in")
  endif()
else()
  run_tool(segments "${READELF}" -lW "${BINARY}")
  if(NOT segments MATCHES "\n +GNU_RELRO ")
    string(APPEND failures "no GNU_RELRO segment\n")
  endif()
  if(NOT segments MATCHES "\n +GNU_STACK [^\n]* RW  ")
    string(APPEND failures "its stack is executable, or it has no GNU_STACK segment\n")
  endif()
  run_tool(dynamic "${READELF}" -dW "${BINARY}")
  if(NOT dynamic MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW" AND NOT dynamic MATCHES "\\(FLAGS_1\\)[^\n]* NOW")
    string(APPEND failures "not bound at load (no BIND_NOW): partial RELRO only\n")
  endif()
  run_tool(imports "${OBJDUMP}" -T "${BINARY}")
  if(NOT imports MATCHES "[ \t]__stack_chk_fail\n")
    string(APPEND failures "has no stack protector (imports no __stack_chk_fail)\n")
  endif()
  string(REGEX MATCHALL "[ \t]__[a-z0-9_]+_chk\n" checked "${imports}")
  list(REMOVE_ITEM checked " __stack_chk_fail\n" "\t__stack_chk_fail\n")
  if(NOT checked)
    string(APPEND failures "calls none of glibc's checked functions (_FORTIFY_SOURCE)\n")
  endif()
  set(found "full RELRO, no executable stack, the stack protector, _FORTIFY_SOURCE")

  set(pads "")
  if(PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
    set(pads "endbr64|endbr32")
    set(flag "-fcf-protection")
  elseif(PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(pads "paciasp|bti c")
    set(flag "-mbranch-protection=standard")
  endif()
  if(pads)
    function_address(address)
    if(NOT address)
      string(APPEND failures "no function ${FUNCTION} in ${SYMBOLS}\n")
    else()
      math(EXPR stop "${address} + 8" OUTPUT_FORMAT HEXADECIMAL)
      run_tool(code "${OBJDUMP}" -d --no-show-raw-insn "--start-address=${address}"
               "--stop-address=${stop}" "${SYMBOLS}")
      string(REGEX MATCH "\n +[0-9a-f]+:[\t ]+([^\n]*)" first "${code}")
      string(STRIP "${CMAKE_MATCH_1}" first)
      string(REGEX REPLACE "[\t ]+" " " first "${first}")
      if(NOT first MATCHES "^(${pads})$")
        string(APPEND failures "${FUNCTION} starts with '${first}', not a landing pad (${flag})\n")
      endif()
      string(APPEND found ", ${FUNCTION} starting with ${first}")
    endif()
  endif()
endif()

if(failures)
  message(FATAL_ERROR "${BINARY} is not hardened as the release builds are:\n${failures}")
endif()
message(STATUS "${BINARY}: ${found}")
