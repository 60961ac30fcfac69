# SPDX-License-Identifier: MIT
# The project's targets, as CMakePresets.json lists them: that file is the
# one list, and the Makefile, packaging/dist.sh and the release checks read
# it through this script.  Each configure preset that make runs carries, in
# its vendor object "stars_SAO":
#   "make"     the make target that builds it: native (make build, make
#              native), windows, arm, sanitize or fuzz;
#   "archive"  for the presets of native, windows and arm (the released
#              targets, which the cross-check compares), the name that ends
#              its release archive, stars_SAO-<version>-<archive>.<format>;
#   "format"   that archive's format, tar.gz or zip.
# The rest is what the preset's toolchain file states (without one, the
# host's own system and gcc): the system, the C compiler, the multiarch
# directory (CMAKE_LIBRARY_ARCHITECTURE, or the compiler's -print-multiarch)
# and the program that runs the target's programs here
# (CMAKE_CROSSCOMPILING_EMULATOR, with its arguments).
#
#   cmake -P cmake/list_targets.cmake
#       the released targets, a line each, in the order of CMakePresets.json:
#         preset archive format multiarch compiler toolchain runner
#       where multiarch is "-" on Windows, toolchain the toolchain file
#       ("-": none) and runner the emulator ("-": the programs run here as
#       they are), both relative to the source tree; the runner may hold
#       spaces (its arguments), so it comes last.  Lines starting with '#'
#       describe the columns and the presets of each make target.
#   cmake -DMAKE=<target> -P cmake/list_targets.cmake
#       the presets that `make <target>` builds, in order, on one line.
#   -DPRESETS_FILE=<file>: another presets file than the source tree's.
#
# Either way the list is checked first, and a list that make could not
# follow is refused with what is wrong: a "make" that names no make
# target, a preset that make runs without the build preset (and but for
# fuzz the test preset) of its name, a released target without its archive
# or a preset with one that is not released, an unknown format, an archive
# name given twice; and, where the table is printed, a toolchain file or
# runner that is not there.
cmake_minimum_required(VERSION 3.25)

get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(NOT PRESETS_FILE)
  set(PRESETS_FILE "${source_dir}/CMakePresets.json")
endif()
get_filename_component(presets_dir "${PRESETS_FILE}" DIRECTORY)
file(READ "${PRESETS_FILE}" presets)

set(make_targets native windows arm sanitize fuzz)
set(released_make_targets native windows arm)
set(archive_formats tar.gz zip)

function(refuse)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "list_targets: ${PRESETS_FILE}: ${text}")
endfunction()

# The value at a path of the presets file; "" where there is none.
function(presets_value out)
  string(JSON value ERROR_VARIABLE missing GET "${presets}" ${ARGN})
  if(missing)
    set(value "")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The names of the presets of a kind (configurePresets, buildPresets,
# testPresets), in order.
function(preset_names kind out)
  set(names "")
  string(JSON count ERROR_VARIABLE missing LENGTH "${presets}" ${kind})
  if(NOT missing AND count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      string(JSON name GET "${presets}" ${kind} ${index} name)
      list(APPEND names "${name}")
    endforeach()
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

preset_names(configurePresets configure_names)

# A member of a configure preset, from the preset or else from the presets
# it inherits, the first of them first, as CMake looks it up.
function(configure_member name member out)
  list(FIND configure_names "${name}" index)
  if(index EQUAL -1)
    refuse("no configure preset ${name}")
  endif()
  presets_value(value configurePresets ${index} ${member})
  if(value STREQUAL "")
    string(JSON kind ERROR_VARIABLE no_parent TYPE "${presets}" configurePresets ${index} inherits)
    if(NOT no_parent)
      set(parents "")
      if(kind STREQUAL "STRING")
        presets_value(parents configurePresets ${index} inherits)
      else()
        string(JSON count LENGTH "${presets}" configurePresets ${index} inherits)
        math(EXPR last "${count} - 1")
        foreach(at RANGE ${last})
          presets_value(parent configurePresets ${index} inherits ${at})
          list(APPEND parents "${parent}")
        endforeach()
      endif()
      foreach(parent IN LISTS parents)
        configure_member("${parent}" ${member} value)
        if(NOT value STREQUAL "")
          break()
        endif()
      endforeach()
    endif()
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The build or test preset (kind buildPresets or testPresets) that make
# runs for the configure preset: there by the same name, and for it.
function(require_preset name kind make_does)
  preset_names(${kind} names)
  string(REGEX REPLACE "Presets$" "" noun "${kind}")
  list(FIND names "${name}" index)
  if(index EQUAL -1)
    refuse("${name}: make ${make_does} it, but there is no ${noun} preset ${name}")
  endif()
  presets_value(configured ${kind} ${index} configurePreset)
  if(NOT configured STREQUAL name)
    refuse("${name}: the ${noun} preset ${name} is for \"${configured}\"")
  endif()
endfunction()

# A path of the source tree as the table gives it: relative to the tree.
function(source_relative path out)
  file(REAL_PATH "${path}" path)
  file(RELATIVE_PATH path "${source_dir}" "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# What a target's toolchain file states (none: the host and its gcc):
# target_system, target_compiler, target_multiarch ("" where the file does
# not say), target_emulator (a list: the program and its arguments).
function(read_toolchain file)
  set(CMAKE_SYSTEM_NAME "${CMAKE_HOST_SYSTEM_NAME}")
  set(CMAKE_C_COMPILER gcc)
  set(CMAKE_C_FLAGS_INIT "")
  set(CMAKE_LIBRARY_ARCHITECTURE "")
  set(CMAKE_CROSSCOMPILING_EMULATOR "")
  if(file)
    include("${file}")
  endif()
  set(target_system "${CMAKE_SYSTEM_NAME}" PARENT_SCOPE)
  set(target_compiler "${CMAKE_C_COMPILER}" PARENT_SCOPE)
  set(target_flags "${CMAKE_C_FLAGS_INIT}" PARENT_SCOPE)
  set(target_multiarch "${CMAKE_LIBRARY_ARCHITECTURE}" PARENT_SCOPE)
  set(target_emulator "${CMAKE_CROSSCOMPILING_EMULATOR}" PARENT_SCOPE)
endfunction()

# The list checked, and the presets of each make target gathered in order.
set(released "")
set(archives "")
foreach(make_target IN LISTS make_targets)
  set(make_${make_target} "")
endforeach()
foreach(name IN LISTS configure_names)
  list(FIND configure_names "${name}" index)
  presets_value(facts configurePresets ${index} vendor stars_SAO)
  if(facts STREQUAL "")
    continue()
  endif()
  presets_value(make_target configurePresets ${index} vendor stars_SAO make)
  list(FIND make_targets "${make_target}" known)
  if(known EQUAL -1)
    list(JOIN make_targets ", " known_targets)
    refuse("${name}: \"make\" is \"${make_target}\", not one of ${known_targets}")
  endif()
  list(APPEND make_${make_target} "${name}")

  require_preset("${name}" buildPresets builds)
  if(NOT make_target STREQUAL "fuzz")
    require_preset("${name}" testPresets tests)
  endif()

  presets_value(archive configurePresets ${index} vendor stars_SAO archive)
  list(FIND released_make_targets "${make_target}" is_released)
  if(is_released EQUAL -1)
    if(NOT archive STREQUAL "")
      refuse("${name}: an archive, \"${archive}\", for a preset of make ${make_target}, which is not released")
    endif()
    continue()
  endif()
  if(archive STREQUAL "")
    refuse("${name}: no \"archive\": every preset of make native, windows and arm is released")
  endif()
  if(archive IN_LIST archives)
    refuse("${name}: the archive name \"${archive}\" is given twice")
  endif()
  presets_value(format configurePresets ${index} vendor stars_SAO format)
  if(NOT format IN_LIST archive_formats)
    list(JOIN archive_formats " or " known_formats)
    refuse("${name}: the archive format is \"${format}\", not ${known_formats}")
  endif()
  list(APPEND archives "${archive}")
  list(APPEND released "${name}")
endforeach()

if(DEFINED MAKE)
  if(NOT MAKE IN_LIST make_targets)
    refuse("no make target ${MAKE} has presets")
  endif()
  list(JOIN make_${MAKE} " " line)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${line}")
  return()
endif()

source_relative("${PRESETS_FILE}" presets_name)
set(lines
  "# The released targets, from ${presets_name} and their toolchain files:"
  "# preset archive format multiarch compiler toolchain runner")
foreach(name IN LISTS released)
  list(FIND configure_names "${name}" index)
  presets_value(archive configurePresets ${index} vendor stars_SAO archive)
  presets_value(format configurePresets ${index} vendor stars_SAO format)
  configure_member("${name}" toolchainFile toolchain)
  string(REPLACE "\${sourceDir}" "${presets_dir}" toolchain "${toolchain}")
  if(NOT toolchain STREQUAL "" AND NOT EXISTS "${toolchain}")
    refuse("${name}: its toolchain file ${toolchain} is not there")
  endif()
  read_toolchain("${toolchain}")

  if(target_system STREQUAL "Windows")
    set(multiarch "-")
  elseif(NOT target_multiarch STREQUAL "")
    set(multiarch "${target_multiarch}")
  else()
    # As cmake/install_directories.cmake finds it: the compiler says.
    separate_arguments(flags UNIX_COMMAND "${target_flags}")
    execute_process(COMMAND "${target_compiler}" ${flags} -print-multiarch
                    OUTPUT_VARIABLE multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(multiarch STREQUAL "")
      refuse("${name}: ${target_compiler} -print-multiarch tells no multiarch directory")
    endif()
  endif()

  set(runner "-")
  if(target_emulator)
    list(POP_FRONT target_emulator emulator)
    if(NOT EXISTS "${emulator}")
      refuse("${name}: its runner ${emulator} is not there")
    endif()
    source_relative("${emulator}" runner)
    list(PREPEND target_emulator "${runner}")
    list(JOIN target_emulator " " runner)
  endif()
  if(toolchain STREQUAL "")
    set(toolchain "-")
  else()
    source_relative("${toolchain}" toolchain)
  endif()
  list(APPEND lines "${name} ${archive} ${format} ${multiarch} ${target_compiler} ${toolchain} ${runner}")
endforeach()
foreach(make_target IN LISTS make_targets)
  list(JOIN make_${make_target} " " presets_of_target)
  list(APPEND lines "# make ${make_target}: ${presets_of_target}")
endforeach()
list(JOIN lines "\n" text)
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${text}")
