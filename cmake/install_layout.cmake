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

# CMake: stars_SAO::header and stars_SAO_MODULE.  The version file refuses a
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
