# SPDX-License-Identifier: MIT
# The examples that README.md quotes are the files in examples/, whole and
# to the byte: each file must stand in README.md as one fenced block.
#   cmake -DSOURCE_DIR=<checkout> -P check_readme_examples.cmake
set(quoted
    "examples/stars_host.c|c"
    "examples/stars_host.cpp|cpp"
    "examples/stars_host_windows.c|c"
    "examples/cmake_consumer/CMakeLists.txt|cmake")

file(READ "${SOURCE_DIR}/README.md" readme)
set(differing "")
foreach(entry IN LISTS quoted)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 path)
  list(GET entry 1 language)
  file(READ "${SOURCE_DIR}/${path}" text)
  string(FIND "${readme}" "```${language}\n${text}```\n" at)
  if(at EQUAL -1)
    list(APPEND differing "${path}")
  endif()
endforeach()
if(differing)
  list(JOIN differing ", " differing)
  message(FATAL_ERROR "README.md does not quote ${differing} as it is: copy each file whole "
                      "into its fenced block in README.md (or the change back into the file)")
endif()
list(LENGTH quoted count)
message(STATUS "README.md quotes the ${count} example files as they are")
