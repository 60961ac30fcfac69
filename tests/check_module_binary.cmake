# SPDX-License-Identifier: MIT
# Checks the built module file as a host's loader sees it.
#   -DMODULE=<path to stars_SAO.so> -DPOINTER_SIZE=<4|8>

function(run_tool output)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${errors}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

set(failures "")

# Exactly one defined dynamic symbol.
run_tool(dynamic nm -D --defined-only --format=posix "${MODULE}")
string(REGEX MATCHALL "[^\n]+" lines "${dynamic}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " .*" "" name "${line}")
  list(APPEND names "${name}")
endforeach()
if(NOT names STREQUAL "orvane_stars_table_read")
  string(APPEND failures "defined dynamic symbols are [${names}], not just orvane_stars_table_read\n")
endif()

# The C library (and libm) only: the C++ runtime and libgcc are linked in.
run_tool(dynamic_section readelf -d "${MODULE}")
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic_section}")
foreach(entry IN LISTS needed)
  string(REGEX REPLACE "Shared library: \\[(.*)\\]" "\\1" library "${entry}")
  if(NOT library MATCHES "^(libc|libm)\\.so\\.[0-9]+$")
    string(APPEND failures "depends on ${library}\n")
  endif()
endforeach()

# The right word size.
run_tool(header readelf -h "${MODULE}")
if(POINTER_SIZE EQUAL 4)
  set(class "ELF32")
else()
  set(class "ELF64")
endif()
if(NOT header MATCHES "Class:[ ]+${class}")
  string(APPEND failures "not an ${class} file\n")
endif()

# No code of the module's own at load or unload: no global constructors or
# destructors, no functions marked to run there.
run_tool(symbols nm "${MODULE}")
if(symbols MATCHES "_GLOBAL__sub_[ID]_")
  string(APPEND failures "has global constructors or destructors\n")
endif()
run_tool(undefined nm -D --undefined-only "${MODULE}")
if(undefined MATCHES "__cxa_atexit|__cxa_throw|_Unwind_RaiseException")
  string(APPEND failures "registers destructors or throws: ${undefined}\n")
endif()

# The fields are converted by the module's own code: no scanf or strto*
# function of the C library, and no locale object or locale switch.
string(REGEX MATCHALL "[^\n]+" undefined_lines "${undefined}")
foreach(line IN LISTS undefined_lines)
  string(REGEX REPLACE "^ *[A-Za-z] +" "" symbol "${line}")
  string(REGEX REPLACE "@.*" "" symbol "${symbol}")
  if(symbol MATCHES "scanf|^_*strto|^_*wcsto|locale|^_*(ato[fil]|atoll)$|^_*nl_langinfo")
    string(APPEND failures "imports ${symbol}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${MODULE}:\n${failures}")
endif()
message(STATUS "${MODULE}: one export, needs ${needed}")
