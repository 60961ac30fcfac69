# SPDX-License-Identifier: MIT
# Checks that the built module loads with glibc 2.17 and later: no dynamic
# symbol it imports may carry a newer GLIBC_ version.  Systems still in
# service (Debian 11, Ubuntu 20.04, RHEL 8 and older) have older glibcs than
# the one the module is built with, and their loader refuses a module that
# asks for a symbol version they lack.
#   -DMODULE=<path to stars_SAO.so> [-DOLDEST=2.17] [-DOBJDUMP=<the target's objdump>]

if(NOT DEFINED OLDEST)
  set(OLDEST 2.17)
endif()

if(NOT OBJDUMP)
  set(OBJDUMP objdump)
endif()
execute_process(COMMAND "${OBJDUMP}" -T "${MODULE}"
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump -T ${MODULE} failed: ${errors}")
endif()

string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(too_new "")
set(newest 0)
foreach(line IN LISTS lines)
  if(line MATCHES "GLIBC_([0-9]+(\\.[0-9]+)*)\\)?[ \t]+([^ \t]+)$")
    set(version "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_3}")
    if(version VERSION_GREATER newest)
      set(newest "${version}")
    endif()
    if(version VERSION_GREATER OLDEST)
      string(APPEND too_new "  ${name} needs GLIBC_${version}\n")
    endif()
  endif()
endforeach()

if(newest STREQUAL "0")
  message(FATAL_ERROR "${MODULE}: objdump -T shows no GLIBC_ versions at all; the check reads nothing")
endif()
if(too_new)
  message(FATAL_ERROR "${MODULE} will not load with glibc ${OLDEST}:\n${too_new}")
endif()
message(STATUS "${MODULE}: newest glibc symbol version GLIBC_${newest}")
