# SPDX-License-Identifier: MIT
# Checks that the built module loads with glibc 2.17 and later: no dynamic
# symbol it imports may carry a newer GLIBC_ version.  Systems still in
# service (Debian 11, Ubuntu 20.04, RHEL 8 and older) have older glibcs than
# the one the module is built with, and their loader refuses a module that
# asks for a symbol version they lack.
# stars-probe is checked the same way, since it is to run wherever the
# module loads; with READELF given, also that it needs none but glibc's own
# libraries (libc, libm, libdl, libpthread, librt and the loader), which
# every system with that glibc has: no libstdc++, libgcc_s or libz, which
# an old system may lack or have in too old a version.
#   -DMODULE=<path to stars_SAO.so or stars-probe> [-DOLDEST=2.17]
#   [-DOBJDUMP=<the target's objdump>] [-DREADELF=<the target's readelf>]
#   [-DOTHER_LIBRARIES=<a regular expression>]: libraries it may need beside
#   glibc's (a distribution's build of stars-probe against its own zlib)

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

if(READELF)
  execute_process(COMMAND "${READELF}" -d "${MODULE}"
    OUTPUT_VARIABLE dynamic_section RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf -d ${MODULE} failed: ${errors}")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*Shared library: \\[[^]]+\\]" needed "${dynamic_section}")
  if(NOT needed)
    message(FATAL_ERROR "${MODULE}: readelf -d shows no NEEDED libraries at all; the check reads nothing")
  endif()
  set(not_glibc "")
  set(libraries "")
  foreach(entry IN LISTS needed)
    string(REGEX REPLACE ".*Shared library: \\[(.*)\\]" "\\1" library "${entry}")
    list(APPEND libraries "${library}")
    if(NOT library MATCHES "^(libc|libm|libdl|libpthread|librt)\\.so\\.[0-9]+$"
       AND NOT library MATCHES "^ld-linux(-x86-64|-aarch64|-armhf)?\\.so\\.[0-9]+$"
       AND NOT (OTHER_LIBRARIES AND library MATCHES "^(${OTHER_LIBRARIES})$"))
      string(APPEND not_glibc "  needs ${library}, which is not glibc's\n")
    endif()
  endforeach()
  if(not_glibc)
    message(FATAL_ERROR "${MODULE} will not start on every system with glibc ${OLDEST}:\n${not_glibc}")
  endif()
  list(JOIN libraries ", " libraries)
  message(STATUS "${MODULE}: needs ${libraries}")
endif()
message(STATUS "${MODULE}: newest glibc symbol version GLIBC_${newest}")
