# SPDX-License-Identifier: MIT
# cmake -DPROGRAM=... -DOUTPUT=... -DSOURCE_DIR=... [-DEMULATOR=...] -P write_manual_page.cmake:
# the manual page that PROGRAM writes (run by EMULATOR, its words joined by
# '|', where the build is a cross build's), dated the day of the release's
# commit: SOURCE_DATE_EPOCH where the build sets it (make dist does), else
# the commit that SOURCE_DIR has checked out, else today.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  endif()
endif()
# string(TIMESTAMP) gives SOURCE_DATE_EPOCH's time where it is set.
string(TIMESTAMP date "%Y-%m-%d" UTC)
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" --manual-page "${date}" OUTPUT_FILE "${OUTPUT}"
                RESULT_VARIABLE failed)
if(failed)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${PROGRAM} --manual-page failed: ${failed}")
endif()
