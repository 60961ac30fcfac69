# SPDX-License-Identifier: MIT
# Sourced by the release checks: the command that runs a compiler named in
# their tables.  The 32-bit Linux compilers are Debian's i686 cross compilers
# (g++-i686-linux-gnu) where they are installed, and otherwise the native
# compilers with -m32 (g++-12-multilib): either builds for i686.
compiler() {
  if command -v "$1" >/dev/null 2>&1; then echo "$1"; return; fi
  case $1 in
    i686-linux-gnu-gcc) echo "gcc -m32" ;;
    i686-linux-gnu-g++) echo "g++ -m32" ;;
    *) echo "$1" ;; # not installed: the call says so
  esac
}
