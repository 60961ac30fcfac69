# SPDX-License-Identifier: MIT
# Builds a target against the Universal C Runtime (ucrtbase.dll, reached
# through the api-ms-win-crt-* DLLs), the C runtime of programs built with
# Visual Studio, instead of mingw-w64's default msvcrt.dll.
#
# mingw-w64 ships the UCRT's import libraries (libucrt.a) beside msvcrt's,
# but GCC names -lmsvcrt in its built-in link line: a specs file made from
# the compiler's own specs swaps that library for -lucrt.  The definition
# _UCRT makes the mingw-w64 headers declare the UCRT's functions and types.
# The link is -static, since libgcc's DLL would bring msvcrt back.
#
# For C targets on the C runtime and Win32 alone.  Debian's libstdc++ and
# libwinpthread were compiled for msvcrt's headers: C++ code built with
# _UCRT does not link against them (their mbstate_t is an int, the UCRT's a
# struct), and code built without it hands those int states to the UCRT.

function(stars_sao_link_ucrt target)
  set(specs "${CMAKE_CURRENT_BINARY_DIR}/ucrt.specs")
  execute_process(COMMAND "${CMAKE_C_COMPILER}" -dumpspecs
                  OUTPUT_VARIABLE builtin RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CMAKE_C_COMPILER} -dumpspecs failed")
  endif()
  string(REGEX MATCH "\\*libgcc:\n[^\n]*" libgcc "${builtin}")
  string(REGEX MATCHALL "-lmsvcrt " runtimes "${libgcc}")
  list(LENGTH runtimes found)
  if(NOT found EQUAL 1)
    message(FATAL_ERROR "the compiler's libgcc spec does not name -lmsvcrt once: ${libgcc}")
  endif()
  string(REPLACE "-lmsvcrt " "-lucrt " libgcc "${libgcc}")
  # Rewritten only when it changes, so that a new configure does not relink.
  file(CONFIGURE OUTPUT "${specs}" CONTENT "${libgcc}\n\n" @ONLY)
  target_compile_definitions(${target} PRIVATE _UCRT)
  target_link_options(${target} PRIVATE "-specs=${specs}" -static)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${specs}")
endfunction()
