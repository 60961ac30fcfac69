# SPDX-License-Identifier: MIT
# The examples that README.md and the pages of docs/ quote are the files in
# examples/, whole and to the byte: each file must stand in its page as one
# fenced block.
#   cmake -DSOURCE_DIR=<checkout> -P check_readme_examples.cmake
set(quoted
    "examples/stars_host.c|c|README.md"
    "examples/stars_host.cpp|cpp|docs/hosts.md"
    "examples/stars_host_windows.c|c|docs/windows.md"
    "examples/cmake_consumer/CMakeLists.txt|cmake|docs/releasing.md"
    "examples/meson_consumer/meson.build|meson|docs/releasing.md")

set(differing "")
foreach(entry IN LISTS quoted)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 path)
  list(GET entry 1 language)
  list(GET entry 2 page)
  file(READ "${SOURCE_DIR}/${page}" page_text)
  file(READ "${SOURCE_DIR}/${path}" text)
  string(FIND "${page_text}" "```${language}\n${text}```\n" at)
  if(at EQUAL -1)
    list(APPEND differing "${path} (in ${page})")
  endif()
endforeach()
if(differing)
  list(JOIN differing ", " differing)
  message(FATAL_ERROR "the pages do not quote ${differing} as it is: copy each file whole "
                      "into its fenced block in that page (or the change back into the file)")
endif()
list(LENGTH quoted count)
message(STATUS "README.md and docs/ quote the ${count} example files as they are")
