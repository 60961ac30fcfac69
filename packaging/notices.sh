#!/bin/sh
# SPDX-License-Identifier: MIT
# packaging/notices.sh TREE INSTALLED OUTPUT [FILE...]: the third-party
# notices of the binaries of the install tree INSTALLED, built in the build
# tree TREE, written to OUTPUT.  With FILEs (paths inside INSTALLED), those
# binaries only: `cmake --install` names its own, since a prefix such as
# /usr/local holds other programs' files too.
#
# What each binary contains is read from what its link used: the link map
# that the build writes (TREE/link-maps/<file name>.map) names every member
# the linker took from a library and every startup object it loaded; the
# shared libraries it needs at run time (ELF NEEDED) are found where the
# compiler finds them.  Each such file is traced to the Debian package that
# installed it (dpkg -S), and the package's copyright file on this machine
# gives the licence text.  The C library (glibc; on Windows the system's
# DLLs, reached through mingw-w64's import libraries) is the system's own.
# A file that belongs to no known component stops the run.
set -eu
tree=$1
installed=$2
output=$3
shift 3
fail() { echo "notices: $*" >&2; exit 1; }

# The tree's C++ compiler, as CMake found it (a toolchain file's is not in
# the cache).
cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$tree"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n 1)
[ -x "$cxx" ] || fail "no C++ compiler named in $tree/CMakeFiles/*/CMakeCXXCompiler.cmake"

# The files that the link of binary $1 took something from, one a line.
used_files() {
  map="$tree/link-maps/$(basename "$1").map"
  [ -f "$map" ] || fail "no link map $map for ${1#$installed/}"
  sed -n '/^Archive member included/,/^\(Discarded input sections\|Allocating common symbols\|Memory Configuration\)/p' "$map" |
    sed -n 's|^\(/[^(]*\.a\)(.*|\1|p'
  sed -n 's|^LOAD \(/.*\.o\)$|\1|p' "$map"
  if [ "$(od -A n -t x1 -N 4 "$1" | tr -d ' ')" = 7f454c46 ]; then
    dynamic=$(readelf -d "$1") || fail "readelf cannot read ${1#$installed/}"
    for needed in $(printf '%s\n' "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      found=$("$cxx" -print-file-name="$needed") || fail "$cxx -print-file-name=$needed failed"
      case $found in /*) ;; *) fail "${1#$installed/} needs $needed, which $cxx does not find" ;; esac
      echo "$found"
    done
  fi
}

# The component that file $1 (installed by package $2) belongs to, or
# "system" for the C library.
component_of() {
  case $(basename "$1") in
    libstdc++*|libsupc++*) echo libstdc++; return ;;
    libz.*) echo zlib; return ;;
  esac
  case $2 in
    libc6|libc6-dev|libc6-*-cross|libc6-dev-*-cross|libc6-i386|libc6-dev-i386) echo system ;;
    mingw-w64-*-dev)
      case $(basename "$1") in
        libpthread.*|libwinpthread*) echo winpthreads ;;
        *) echo mingw-w64-runtime ;;
      esac ;;
    gcc-*|libgcc*) echo libgcc ;;
    *) fail "$1 (package $2) belongs to no component that the notices know" ;;
  esac
}

describe() {
  case $1 in
    libstdc++) echo "libstdc++, the GNU C++ library of GCC: GPL-3.0-or-later WITH GCC-exception-3.1 (GCC Runtime Library Exception)" ;;
    libgcc) echo "libgcc, GCC's runtime library and startup objects: GPL-3.0-or-later WITH GCC-exception-3.1 (GCC Runtime Library Exception)" ;;
    zlib) echo "zlib, the compression library: the zlib licence (Zlib)" ;;
    winpthreads) echo "winpthreads, mingw-w64's POSIX threads library: MIT and BSD-3-Clause (the winpthreads part of mingw-w64's copyright file)" ;;
    mingw-w64-runtime) echo "the mingw-w64 runtime (startup code, libmingw32, libmingwex, import libraries): ZPL-2.1 and public domain" ;;
  esac
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: > "$work/binaries"
: > "$work/packages"
if [ $# -gt 0 ]; then
  for file in "$@"; do
    [ -f "$installed/$file" ] || fail "no $file in $installed"
    echo "$installed/$file"
  done > "$work/list"
else
  find "$installed" -type f > "$work/list"
fi
LC_ALL=C sort "$work/list" | while read -r binary; do
  case $(od -A n -t x1 -N 4 "$binary" | tr -d ' ') in 7f454c46|4d5a*) ;; *) continue ;; esac
  components=""
  used_files "$binary" > "$work/used" || exit 1
  for file in $(LC_ALL=C sort -u "$work/used"); do
    real=$(realpath "$file")
    package=""
    # dpkg knows a file by the path its package installed it at: merged /usr
    # can make /lib/... of that path /usr/lib/... here.
    for known in "$real" "$file" "${real#/usr}"; do
      package=$(dpkg -S "$known" 2>/dev/null | head -n 1 | cut -d: -f1) || true
      [ -z "$package" ] || break
    done
    [ -n "$package" ] || fail "$real (used by ${binary#$installed/}) is no installed package's file"
    component=$(component_of "$real" "$package")
    [ "$component" = system ] && continue
    echo "$component $package" >> "$work/packages"
    components="$components $component"
  done
  components=$(printf '%s\n' $components | LC_ALL=C sort -u | tr '\n' ' ' | sed 's/ $//; s/ /, /g')
  echo "  ${binary#$installed/}: ${components:-(none)}" >> "$work/binaries"
done

{
  echo "THIRD-PARTY NOTICES"
  echo
  echo "The binaries below contain code of the components that follow, as"
  echo "their links used it (their link maps and the shared libraries they need);"
  echo "the rest of stars_SAO is under LICENSE.  The C library is the system's"
  echo "(glibc on Linux; on Windows msvcrt.dll and the system's DLLs) and is not"
  echo "contained in them."
  echo
  echo "Contained in each binary:"
  cat "$work/binaries"
  for component in $(cut -d' ' -f1 "$work/packages" | LC_ALL=C sort -u); do
    echo
    echo "Component: $component"
    echo "  $(describe "$component")"
    echo "  from the Debian packages: $(grep "^$component " "$work/packages" | cut -d' ' -f2 | LC_ALL=C sort -u | tr '\n' ' ' | sed 's/ $//')"
  done
  # Each package's copyright file; one that is the same text as an earlier
  # one's (GCC's packages share one) is referred to, not repeated.
  : > "$work/texts"
  for package in $(cut -d' ' -f2 "$work/packages" | LC_ALL=C sort -u); do
    text="/usr/share/doc/$package/copyright"
    [ -f "$text" ] || fail "package $package has no $text"
    sum=$(sha256sum < "$text" | cut -d' ' -f1)
    echo
    echo "======================================================================"
    same=$(sed -n "s/^$sum //p" "$work/texts" | head -n 1)
    if [ -n "$same" ]; then
      echo "The licence of the Debian package $package ($text):"
      echo "the same text as that of $same, above."
      continue
    fi
    echo "$sum $package" >> "$work/texts"
    echo "The licence of the Debian package $package ($text):"
    echo
    cat "$text"
  done
  if grep -q -e '^libstdc++ ' -e '^libgcc ' "$work/packages"; then
    echo
    echo "======================================================================"
    echo "The GNU General Public License, version 3, that the GCC Runtime Library"
    echo "Exception above adds to (/usr/share/common-licenses/GPL-3):"
    echo
    cat /usr/share/common-licenses/GPL-3
  fi
} > "$output"
