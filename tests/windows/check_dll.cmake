# SPDX-License-Identifier: MIT
# Checks a built stars_SAO.dll as a Windows loader sees it: exactly one
# export, orvane_stars_table_read, by that name; imports from KERNEL32.dll
# and msvcrt.dll only.
#   -DOBJDUMP=<objdump> -DDLL=<path to stars_SAO.dll>
execute_process(COMMAND "${OBJDUMP}" -p "${DLL}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
list(SORT imports)
if(NOT imports STREQUAL "KERNEL32.dll;msvcrt.dll")
  message(FATAL_ERROR "imports: ${imports} (want KERNEL32.dll and msvcrt.dll only)")
endif()

string(FIND "${dump}" "[Ordinal/Name Pointer] Table" start)
if(start EQUAL -1)
  message(FATAL_ERROR "no export name table")
endif()
string(SUBSTRING "${dump}" ${start} -1 table)
string(FIND "${table}" "\n\n" end)
string(SUBSTRING "${table}" 0 ${end} table)
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" exports "${table}")
list(TRANSFORM exports REPLACE "\\[ *[0-9]+\\] " "")
if(NOT exports STREQUAL "orvane_stars_table_read")
  message(FATAL_ERROR "exports: ${exports} (want orvane_stars_table_read alone)")
endif()
message(STATUS "${DLL}: exports ${exports}; imports ${imports}")
