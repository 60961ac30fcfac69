# SPDX-License-Identifier: MIT
# What the checks that read a built binary share (check_module_binary.cmake,
# check_hardening.cmake include it): NM, READELF and OBJDUMP, the target's
# own binutils as the caller names them (the cross ones for a cross
# build), the host's where it names none; and run_tool(OUTPUT COMMAND...),
# the command's standard output, or the check stopped with its errors.

foreach(tool IN ITEMS NM READELF OBJDUMP)
  if(NOT ${tool})
    string(TOLOWER "${tool}" ${tool})
  endif()
endforeach()

function(run_tool output)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${errors}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()
