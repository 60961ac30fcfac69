# SPDX-License-Identifier: MIT
# Where `cmake --install` puts each target's files, chosen so that the trees of
# every target can share one prefix without overwriting each other.
#
# Linux: libraries in the multiarch directory of the target, whatever the
# prefix (lib/x86_64-linux-gnu, lib/i386-linux-gnu, ...), as Debian lays out
# /usr; the module then stands at lib/<multiarch>/stars_SAO/stars_SAO.so.
# Windows: the DLL in bin/, as Windows programs keep theirs; x86 and x64 each
# have a prefix of their own.
#
# A CMAKE_INSTALL_LIBDIR given on the command line is kept, unless it is one
# of GNUInstallDirs' own defaults (lib, lib64), which a tree configured
# before may hold in its cache.

if(NOT WIN32 AND (NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR} OR CMAKE_INSTALL_LIBDIR MATCHES "^(lib|lib64)?$"))
  set(stars_sao_multiarch "${CMAKE_LIBRARY_ARCHITECTURE}")
  if(NOT stars_sao_multiarch)
    # Cross compilers that CMake does not place: ask the compiler.
    execute_process(COMMAND "${CMAKE_C_COMPILER}" ${CMAKE_C_FLAGS} -print-multiarch
                    OUTPUT_VARIABLE stars_sao_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
  endif()
  if(NOT stars_sao_multiarch)
    message(FATAL_ERROR "cannot tell the multiarch directory of ${CMAKE_C_COMPILER}: "
                        "set CMAKE_INSTALL_LIBDIR (for example lib/x86_64-linux-gnu)")
  endif()
  set(CMAKE_INSTALL_LIBDIR "lib/${stars_sao_multiarch}" CACHE PATH
      "Object code libraries (the target's multiarch directory)" FORCE)
endif()
include(GNUInstallDirs)

# stars-probe goes to bin/ from every tree but the 32-bit x86 Linux one,
# which shares a prefix with the x86-64 tree on a 64-bit system (as
# `make consumers` installs them) and so does not replace its stars-probe.
# The ARM trees install theirs, for the boards; an arm64 system that keeps
# the armhf tree in the same prefix as well gets the stars-probe of the
# tree installed last.  Each Windows tree has its own prefix, and its own
# bin/stars-probe.exe.
if(WIN32 OR NOT CMAKE_INSTALL_LIBDIR STREQUAL "lib/i386-linux-gnu")
  set(STARS_SAO_INSTALL_PROBE ON)
else()
  set(STARS_SAO_INSTALL_PROBE OFF)
endif()
