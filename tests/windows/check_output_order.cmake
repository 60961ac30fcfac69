# SPDX-License-Identifier: MIT
# The order in which a host built against the UCRT (as Visual Studio builds
# them) sees its own output and the DLL's line of a failed call, standard
# output a file: the DLL writes through msvcrt.dll's stdout and flushes
# before the call returns, the host through the UCRT's, which buffers the
# file apart, so the host's unflushed line comes out after the DLL's; and
# before it where the host flushes first (docs/windows.md states both).
#   -DEMULATOR=<the program runner> -DHOST=<ucrt_host.exe> -DDLL=<stars_SAO.dll>
#   -DMISSING=<a directory without SAO, ending in a separator> -DOUTPUT=<a file>
cmake_minimum_required(VERSION 3.25)
set(cases
    "unflushed|SAO open Error\nhost: before the call\nhost: after the call\n"
    "flushed|host: before the call\nSAO open Error\nhost: after the call\n")
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} mode)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${case}" ${bar} -1 expected)
  set(flush_argument "")
  if(mode STREQUAL "flushed")
    set(flush_argument flushed)
  endif()
  execute_process(COMMAND ${EMULATOR} "${HOST}" "${DLL}" --output-order "${MISSING}" ${flush_argument}
                  OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${HOST} --output-order (${mode}) failed (${status}): ${errors}")
  endif()
  file(READ "${OUTPUT}" written)
  string(REPLACE "\r" "" written "${written}")
  if(NOT written STREQUAL expected)
    message(FATAL_ERROR "the host's output, ${mode}, came out as\n${written}\nnot as\n${expected}")
  endif()
endforeach()
message(STATUS "a UCRT host's unflushed line comes after the DLL's, a flushed one before")
