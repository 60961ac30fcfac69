# SPDX-License-Identifier: MIT
# What a host author installs from each build tree: the module, the header,
# and the two ways a host's build finds them, a CMake package and a
# pkg-config file.  (Directories: install_directories.cmake.)
#
#   Linux    lib/<multiarch>/stars_SAO/stars_SAO.so
#            lib/<multiarch>/cmake/stars_SAO/    find_package(stars_SAO)
#            lib/<multiarch>/pkgconfig/stars_SAO.pc
#   Windows  bin/stars_SAO.dll, lib/cmake/stars_SAO/, lib/pkgconfig/stars_SAO.pc
#   both     include/orvane_stars_table.h
#            share/doc/stars_SAO/  README.md (README-<multiarch>.md from the
#                                  Linux trees without stars-probe),
#                                  LICENSE, CHANGELOG.md, THIRD-PARTY-NOTICES
#                                  (-<multiarch> as the README)
#
# The package files are relocatable: an unpacked release archive works from
# wherever it stands.

if(NOT TARGET stars_SAO)
  return() # the fuzzing build has no module
endif()

include(CMakePackageConfigHelpers)

if(WIN32)
  set(stars_sao_module_dir "${CMAKE_INSTALL_BINDIR}")
  set(stars_sao_package_dir "lib")
else()
  set(stars_sao_module_dir "${CMAKE_INSTALL_LIBDIR}/stars_SAO")
  set(stars_sao_package_dir "${CMAKE_INSTALL_LIBDIR}")
endif()
set(stars_sao_module_name "stars_SAO${CMAKE_SHARED_MODULE_SUFFIX}")
if(WIN32)
  set(stars_sao_module_name "stars_SAO.dll")
endif()
set(stars_sao_module_path "${stars_sao_module_dir}/${stars_sao_module_name}")

install(TARGETS stars_SAO LIBRARY DESTINATION "${stars_sao_module_dir}")
install(FILES "${PROJECT_SOURCE_DIR}/include/orvane_stars_table.h"
        DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")

# CMake: stars_SAO::header, stars_SAO_MODULE and stars_SAO::module.  The version file refuses a
# consumer of another pointer width, and the search path of each Linux
# consumer holds its own multiarch directory only, so every consumer gets the
# module of its own architecture.
set(stars_sao_cmake_dir "${stars_sao_package_dir}/cmake/stars_SAO")
configure_package_config_file(
  "${PROJECT_SOURCE_DIR}/cmake/stars_SAOConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/package/stars_SAOConfig.cmake"
  INSTALL_DESTINATION "${stars_sao_cmake_dir}"
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR stars_sao_module_path)
write_basic_package_version_file("${PROJECT_BINARY_DIR}/package/stars_SAOConfigVersion.cmake"
                                 COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/package/stars_SAOConfig.cmake"
              "${PROJECT_BINARY_DIR}/package/stars_SAOConfigVersion.cmake"
        DESTINATION "${stars_sao_cmake_dir}")

# pkg-config: the prefix is found from the file's own place (${pcfiledir}).
set(stars_sao_pkgconfig_dir "${stars_sao_package_dir}/pkgconfig")
file(RELATIVE_PATH stars_sao_pc_prefix "/prefix/${stars_sao_pkgconfig_dir}" "/prefix")
string(REGEX REPLACE "/$" "" stars_sao_pc_prefix "${stars_sao_pc_prefix}")
configure_file("${PROJECT_SOURCE_DIR}/cmake/stars_SAO.pc.in"
               "${PROJECT_BINARY_DIR}/package/stars_SAO.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/package/stars_SAO.pc"
        DESTINATION "${stars_sao_pkgconfig_dir}")

# The documents, in share/doc/stars_SAO: the licence, the changes, and the
# README of an installed tree or unpacked archive (packaging/, one for each
# platform kind, with this tree's paths in it; `make dist` also puts it at
# the archive's top as README.md).  The README template's lines between
# "<!-- probe -->" and "<!-- end probe -->" are kept where this tree
# installs stars-probe, those between "<!-- no probe -->" and
# "<!-- end no probe -->" where it does not.
set(stars_sao_doc_dir "${CMAKE_INSTALL_DATADIR}/doc/stars_SAO")
if(WIN32)
  set(stars_sao_readme_template "${PROJECT_SOURCE_DIR}/packaging/README-archive-windows.md.in")
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(stars_sao_readme_platform "Windows x64")
    set(stars_sao_readme_cc "x86_64-w64-mingw32-gcc")
    set(stars_sao_readme_cxx "x86_64-w64-mingw32-g++")
  else()
    set(stars_sao_readme_platform "Windows x86")
    set(stars_sao_readme_cc "i686-w64-mingw32-gcc")
    set(stars_sao_readme_cxx "i686-w64-mingw32-g++")
  endif()
else()
  set(stars_sao_readme_template "${PROJECT_SOURCE_DIR}/packaging/README-archive-linux.md.in")
  get_filename_component(stars_sao_readme_platform "${CMAKE_INSTALL_LIBDIR}" NAME)
  set(stars_sao_readme_platform "Linux ${stars_sao_readme_platform}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${stars_sao_readme_template}")
# In one prefix the Linux trees share share/doc/stars_SAO: the README and
# the notices of the tree that installs stars-probe (as bin/ does) are
# README.md and THIRD-PARTY-NOTICES, each other Linux tree's are
# README-<multiarch>.md and THIRD-PARTY-NOTICES-<multiarch> beside them.
if(WIN32 OR STARS_SAO_INSTALL_PROBE)
  set(stars_sao_doc_suffix "")
else()
  get_filename_component(stars_sao_doc_suffix "${CMAKE_INSTALL_LIBDIR}" NAME)
  set(stars_sao_doc_suffix "-${stars_sao_doc_suffix}")
endif()
set(stars_sao_readme_name "README${stars_sao_doc_suffix}.md")
set(stars_sao_notices_name "THIRD-PARTY-NOTICES${stars_sao_doc_suffix}")
# The notices, for the README too (they are made below).
find_program(STARS_SAO_DPKG dpkg)
mark_as_advanced(STARS_SAO_DPKG)
set(stars_sao_notices_listed "")
set(stars_sao_notices_sentence "")
if(STARS_SAO_DPKG)
  set(stars_sao_notices_listed ", `${stars_sao_notices_name}`")
  set(stars_sao_notices_sentence
      "\nThe licences of the libraries that the binaries contain:\n`share/doc/stars_SAO/${stars_sao_notices_name}`.")
endif()
file(READ "${stars_sao_readme_template}" stars_sao_readme)
if(STARS_SAO_INSTALL_PROBE)
  set(stars_sao_readme_dropped "no probe")
else()
  set(stars_sao_readme_dropped "probe")
endif()
string(REGEX REPLACE "<!-- ${stars_sao_readme_dropped} -->\n[^<]*<!-- end ${stars_sao_readme_dropped} -->\n"
       "" stars_sao_readme "${stars_sao_readme}")
string(REGEX REPLACE "<!-- (end )?(no )?probe -->\n" "" stars_sao_readme "${stars_sao_readme}")
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/package/README.md" CONTENT "${stars_sao_readme}" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/package/README.md" DESTINATION "${stars_sao_doc_dir}"
        RENAME "${stars_sao_readme_name}")
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
        DESTINATION "${stars_sao_doc_dir}")
# THIRD-PARTY-NOTICES: the licences of what the link put into the binaries
# that this tree installs, made at install time by packaging/notices.sh from
# the build's link maps.  It traces each library file to the Debian package
# that installed it, so a build without dpkg installs no notices.
if(STARS_SAO_DPKG)
  set(stars_sao_notices_binaries "${stars_sao_module_path}")
  if(STARS_SAO_INSTALL_PROBE AND TARGET stars-probe)
    list(APPEND stars_sao_notices_binaries "${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:stars-probe>")
  endif()
  string(REPLACE ";" "\" \"" stars_sao_notices_binaries "${stars_sao_notices_binaries}")
  set(stars_sao_notices "${stars_sao_doc_dir}/${stars_sao_notices_name}")
  install(CODE "
    set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    message(STATUS \"Installing: \${root}/${stars_sao_notices}\")
    execute_process(COMMAND sh \"${PROJECT_SOURCE_DIR}/packaging/notices.sh\" \"${PROJECT_BINARY_DIR}\"
                            \"\${root}\" \"\${root}/${stars_sao_notices}\" \"${stars_sao_notices_binaries}\"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"packaging/notices.sh could not write ${stars_sao_notices}: see its message above\")
    endif()
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${root}/${stars_sao_notices}\")
  ")
else()
  message(STATUS "No dpkg: `cmake --install` writes no THIRD-PARTY-NOTICES")
endif()
