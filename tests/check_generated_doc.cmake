# SPDX-License-Identifier: MIT
# A page of docs/ that a program writes: the file in the source tree must be
# what the program writes now, so that the page and the program's own texts
# cannot drift apart.
#   -DPROGRAM=... -DARGUMENT=... -DDOC=... -DREMAKE="the command that writes it"
execute_process(COMMAND "${PROGRAM}" "${ARGUMENT}" OUTPUT_VARIABLE written RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENT} failed: ${failed}")
endif()
file(READ "${DOC}" committed)
if(NOT written STREQUAL committed)
  message(FATAL_ERROR "${DOC} is not what ${PROGRAM} ${ARGUMENT} writes now; ${REMAKE} writes it again")
endif()
