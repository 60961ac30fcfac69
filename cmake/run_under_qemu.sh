#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a program of an ARM Linux build under qemu-user: the emulator that
# CTest and gtest_discover_tests put in front of every test program of the
# linux-arm64 and linux-armhf builds, that the tests put in front of the
# programs they start, and that the cross-check runs the table dump with.
# The program's own ELF header (e_machine) says which qemu; the loader and
# the libraries come from the Debian cross compiler's sysroot (-L), which
# the libc6-*-cross packages fill.
#   run_under_qemu.sh PROGRAM [ARGUMENT]...
machine=$(od -An -tx1 -j18 -N2 "$1" 2>/dev/null | tr -d ' \n')
case "$machine" in
  b700) exec qemu-aarch64 -L /usr/aarch64-linux-gnu "$@" ;;
  2800) exec qemu-arm -L /usr/arm-linux-gnueabihf "$@" ;;
  *) echo "run_under_qemu.sh: $1 is not an AArch64 or 32-bit ARM program" >&2; exit 126 ;;
esac
