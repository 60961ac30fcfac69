# SPDX-License-Identifier: MIT
# GoogleTest built from Debian's sources (package googletest), so that the
# 32-bit build gets a 32-bit library with the same flags as the tests.
if(NOT EXISTS "${STARS_SAO_GOOGLETEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "GoogleTest sources not found in ${STARS_SAO_GOOGLETEST_SOURCE}: "
                      "run 'make setup' (Debian package googletest)")
endif()
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${STARS_SAO_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)
