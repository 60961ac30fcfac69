# SPDX-License-Identifier: MIT
# The list of targets that cmake/list_targets.cmake reads from
# CMakePresets.json, which make, packaging/dist.sh and the release checks
# follow.
#   -DSOURCE_DIR=<source tree> -DWORK_DIR=<scratch directory> -DCHECK=<what>
# CHECK=tree: the row of the released target built with this build tree's
#   toolchain file states what CMake found configuring the tree:
#   -DTOOLCHAIN=<CMAKE_TOOLCHAIN_FILE, or empty> -DSYSTEM=<CMAKE_SYSTEM_NAME>
#   -DMULTIARCH=<the multiarch directory the tree installs into, or empty>
#   -DCOMPILER=<CMAKE_C_COMPILER> -DEMULATOR=<CMAKE_CROSSCOMPILING_EMULATOR>
#   and the presets of make native, windows and arm are the table's, in its
#   order.
# CHECK=refusals: copies of CMakePresets.json that make could not follow,
#   each refused with what is wrong.
cmake_minimum_required(VERSION 3.25)
set(list_script "${SOURCE_DIR}/cmake/list_targets.cmake")
set(failures "")

# Runs the list script on a presets file; listed_status, listed_out and
# listed_err (its error, on one line).
function(run_list presets_file)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DPRESETS_FILE=${presets_file}" ${ARGN} -P "${list_script}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  set(listed_status "${status}" PARENT_SCOPE)
  set(listed_out "${out}" PARENT_SCOPE)
  set(listed_err "${err}" PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "tree")
  run_list("${SOURCE_DIR}/CMakePresets.json")
  if(NOT listed_status EQUAL 0)
    message(FATAL_ERROR "the list of targets is refused: ${listed_err}")
  endif()
  if(TOOLCHAIN)
    file(RELATIVE_PATH toolchain "${SOURCE_DIR}" "${TOOLCHAIN}")
  else()
    set(toolchain "-")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listed_out}")
  set(row "")
  set(table_presets "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#")
      continue()
    endif()
    string(REPLACE " " ";" columns "${line}")
    list(GET columns 0 preset)
    list(APPEND table_presets "${preset}")
    list(GET columns 5 row_toolchain)
    if(row_toolchain STREQUAL toolchain AND NOT row)
      set(row "${columns}")
    endif()
  endforeach()
  if(NOT row)
    message(FATAL_ERROR "no released target is built with the toolchain file '${toolchain}':\n${listed_out}")
  endif()
  list(POP_FRONT row preset archive format multiarch compiler row_toolchain)
  list(JOIN row " " runner) # the rest: the runner and its arguments

  if(SYSTEM STREQUAL "Windows")
    set(expected_multiarch "-")
    set(expected_format "zip")
  else()
    set(expected_multiarch "${MULTIARCH}")
    set(expected_format "tar.gz")
  endif()
  if(NOT multiarch STREQUAL expected_multiarch)
    string(APPEND failures "${preset}: the table's multiarch directory is '${multiarch}', the tree's '${expected_multiarch}'\n")
  endif()
  if(NOT format STREQUAL expected_format)
    string(APPEND failures "${preset}: a ${SYSTEM} target packed as ${format}, not ${expected_format}\n")
  endif()
  # The compiler of the toolchain file (without one, CMake picks the host's).
  if(TOOLCHAIN)
    find_program(row_compiler_path "${compiler}" NO_CACHE)
    file(REAL_PATH "${COMPILER}" tree_compiler)
    if(NOT row_compiler_path)
      string(APPEND failures "${preset}: the table's compiler ${compiler} is not on the PATH\n")
    else()
      file(REAL_PATH "${row_compiler_path}" row_compiler)
      if(NOT row_compiler STREQUAL tree_compiler)
        string(APPEND failures "${preset}: the table's compiler ${compiler} is ${row_compiler}, the tree's ${tree_compiler}\n")
      endif()
    endif()
  endif()
  set(expected_runner "-")
  if(EMULATOR)
    list(POP_FRONT EMULATOR emulator_program)
    file(REAL_PATH "${emulator_program}" emulator_program)
    file(RELATIVE_PATH emulator_program "${SOURCE_DIR}" "${emulator_program}")
    list(PREPEND EMULATOR "${emulator_program}")
    list(JOIN EMULATOR " " expected_runner)
  endif()
  if(NOT runner STREQUAL expected_runner)
    string(APPEND failures "${preset}: the table's runner is '${runner}', the tree's emulator '${expected_runner}'\n")
  endif()

  # make native, windows and arm build the released targets, in the table's order.
  set(made "")
  foreach(make_target IN ITEMS native windows arm)
    run_list("${SOURCE_DIR}/CMakePresets.json" "-DMAKE=${make_target}")
    string(STRIP "${listed_out}" presets_of_target)
    string(REPLACE " " ";" presets_of_target "${presets_of_target}")
    list(APPEND made ${presets_of_target})
  endforeach()
  if(NOT made STREQUAL table_presets)
    string(APPEND failures "make native, windows and arm build [${made}], the table lists [${table_presets}]\n")
  endif()
  if(failures)
    message(FATAL_ERROR "${failures}")
  endif()
  message(STATUS "${preset}: ${archive}.${format}, ${multiarch}, ${compiler}, runner ${runner}, as the tree has it")
  return()
endif()

if(NOT CHECK STREQUAL "refusals")
  message(FATAL_ERROR "CHECK is tree or refusals, not '${CHECK}'")
endif()

# The presets file with its toolchain files named by their full paths, so
# that its copies in WORK_DIR find them.
file(READ "${SOURCE_DIR}/CMakePresets.json" presets)
string(REPLACE "\${sourceDir}" "${SOURCE_DIR}" presets "${presets}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(unchanged "${WORK_DIR}/unchanged.json")
file(WRITE "${unchanged}" "${presets}")
run_list("${unchanged}")
if(NOT listed_status EQUAL 0)
  message(FATAL_ERROR "the unchanged copy is refused: ${listed_err}")
endif()

# The index of a named preset of a kind.
function(preset_index kind name out)
  string(JSON count LENGTH "${presets}" ${kind})
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON found GET "${presets}" ${kind} ${index} name)
    if(found STREQUAL name)
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "CMakePresets.json has no ${kind} ${name}")
endfunction()

# kind | preset | member (words; empty: the preset) | JSON value, or REMOVE | what the refusal says
set(cases
  [=[configurePresets|linux-x86|vendor stars_SAO make|"nightly"|linux-x86: "make" is "nightly", not one of native, windows, arm, sanitize, fuzz]=]
  [=[buildPresets|windows-x64||REMOVE|windows-x64: make builds it, but there is no build preset windows-x64]=]
  [=[buildPresets|linux-x64|configurePreset|"linux-x86"|linux-x64: the build preset linux-x64 is for "linux-x86"]=]
  [=[testPresets|linux-arm64||REMOVE|linux-arm64: make tests it, but there is no test preset linux-arm64]=]
  [=[testPresets|linux-x64-asan||REMOVE|linux-x64-asan: make tests it, but there is no test preset linux-x64-asan]=]
  [=[configurePresets|linux-armhf|vendor stars_SAO archive|REMOVE|linux-armhf: no "archive"]=]
  [=[configurePresets|windows-x64|vendor stars_SAO archive|"windows-x86"|windows-x64: the archive name "windows-x86" is given twice]=]
  [=[configurePresets|linux-x64-tsan|vendor stars_SAO archive|"linux-tsan"|linux-x64-tsan: an archive, "linux-tsan", for a preset of make sanitize, which is not released]=]
  [=[configurePresets|linux-x86|vendor stars_SAO format|"tar.xz"|linux-x86: the archive format is "tar.xz", not tar.gz or zip]=]
  [=[configurePresets|windows-x86|toolchainFile|"/no/such/windows-x86.cmake"|windows-x86: its toolchain file /no/such/windows-x86.cmake is not there]=])
set(number 0)
foreach(case IN LISTS cases)
  math(EXPR number "${number} + 1")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 kind)
  list(GET fields 1 name)
  list(GET fields 2 member)
  list(GET fields 3 value)
  list(GET fields 4 expected)
  string(REPLACE " " ";" member "${member}")
  preset_index(${kind} ${name} index)
  if(value STREQUAL "REMOVE")
    string(JSON changed REMOVE "${presets}" ${kind} ${index} ${member})
  else()
    string(JSON changed SET "${presets}" ${kind} ${index} ${member} "${value}")
  endif()
  set(copy "${WORK_DIR}/refused_${number}.json")
  file(WRITE "${copy}" "${changed}")
  run_list("${copy}")
  string(FIND "${listed_err}" "${expected}" at)
  if(listed_status EQUAL 0)
    string(APPEND failures "case ${number} (${name}): not refused; it listed:\n${listed_out}\n")
  elseif(at EQUAL -1)
    string(APPEND failures "case ${number} (${name}): refused, but not with '${expected}': ${listed_err}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "the unchanged list is read; ${number} lists that make could not follow are refused, each saying why")
