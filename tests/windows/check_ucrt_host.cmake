# SPDX-License-Identifier: MIT
# Checks that the UCRT test host really is linked against the Universal C
# Runtime: its C library imports come from ucrtbase.dll or the
# api-ms-win-crt-* DLLs, its free and _msize among them, and nothing comes
# from msvcrt.dll or another msvcr* runtime.  Without this a build that fell
# back to msvcrt would pass the host's own test without testing anything.
#   -DOBJDUMP=<objdump> -DEXE=<path to ucrt_host.exe>
execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed")
endif()

# Each imported DLL, and for each function the DLL it comes from, from the
# import tables: a "DLL Name:" line, then one line per function (address,
# hint, name) up to a blank line.
set(dlls "")
set(dll "")
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")
foreach(line IN LISTS lines)
  if(line MATCHES "^\tDLL Name: (.+)$")
    set(dll "${CMAKE_MATCH_1}")
    list(APPEND dlls "${dll}")
  elseif(line STREQUAL "")
    set(dll "")
  elseif(dll AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+  (.+)$")
    set(from_${CMAKE_MATCH_1} "${dll}")
  endif()
endforeach()

foreach(dll IN LISTS dlls)
  string(TOLOWER "${dll}" name)
  if(name MATCHES "^(msvcr|crtdll)")
    message(FATAL_ERROR "imports ${dll}: the host is linked against msvcrt, not the UCRT "
                        "(imports: ${dlls})")
  endif()
endforeach()

foreach(function free _msize)
  if(NOT DEFINED from_${function})
    message(FATAL_ERROR "the host does not import ${function} (imports: ${dlls})")
  endif()
  string(TOLOWER "${from_${function}}" name)
  if(NOT name MATCHES "^(ucrtbase\\.dll|api-ms-win-crt-heap-l1-1-0\\.dll)$")
    message(FATAL_ERROR "${function} is imported from '${from_${function}}', "
                        "not from the UCRT (imports: ${dlls})")
  endif()
endforeach()
message(STATUS "${EXE}: free from ${from_free}, _msize from ${from__msize}; imports ${dlls}")
