# SPDX-License-Identifier: MIT
# Linux armhf: 32-bit ARM code as Debian's armhf port defines its baseline
# (ARMv7-A, VFPv3-D16 floating point with the hard-float calling
# convention, no NEON, Thumb-2), built with Debian's cross compiler
# (g++-arm-linux-gnueabihf).  The test programs run under qemu-user,
# through CTest and gtest_discover_tests, with the compiler's own sysroot
# (libc6-armhf-cross) as the loader's root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_C_FLAGS_INIT "-march=armv7-a+fp -mfpu=vfpv3-d16 -mfloat-abi=hard -mthumb")
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a+fp -mfpu=vfpv3-d16 -mfloat-abi=hard -mthumb")
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# qemu-user runs the programs, told the target by its multiarch triplet.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../run_under_qemu.sh" "${CMAKE_LIBRARY_ARCHITECTURE}")
