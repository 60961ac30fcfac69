#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a program of an ARM Linux build under qemu-user: the emulator that
# CTest and gtest_discover_tests put in front of every test program of the
# linux-arm64 and linux-armhf builds, that the tests put in front of the
# programs they start, and that the cross-check runs the table dump with.
# The toolchain file names it with the target's multiarch triplet
# (CMAKE_LIBRARY_ARCHITECTURE) as its first argument, and the rest follows
# from that: Debian's qemu-user names its emulators by the triplet's
# processor (qemu-aarch64 for aarch64-linux-gnu, qemu-arm for
# arm-linux-gnueabihf), and the cross compiler's sysroot, /usr/TRIPLET
# (which the libc6-*-cross packages fill), holds the loader and the
# libraries (-L).  The loader is told to search the sysroot's libraries
# first (LD_LIBRARY_PATH, in the program's environment alone): the
# target's multiarch packages that the ARM stars-probe builds with
# (zlib1g-dev:arm64, zlib1g-dev:armhf) bring the target's own C library
# into /lib/TRIPLET, which the loader searches before /lib, and whose
# libc.so.6 is not of the sysroot loader's build (a program that forks
# then hangs).  A program of this machine that inherits the variable skips
# those libraries, built for another processor.
#   run_under_qemu.sh TRIPLET PROGRAM [ARGUMENT]...
triplet=$1
if [ $# -lt 2 ] || [ ! -d "/usr/$triplet" ]; then
  echo "run_under_qemu.sh: usage: run_under_qemu.sh TRIPLET PROGRAM [ARGUMENT]...," \
       "with /usr/TRIPLET the cross compiler's sysroot (not: '$triplet')" >&2
  exit 126
fi
shift
exec "qemu-${triplet%%-*}" -L "/usr/$triplet" -E "LD_LIBRARY_PATH=/usr/$triplet/lib" "$@"
