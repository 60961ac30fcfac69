#!/bin/sh
# SPDX-License-Identifier: MIT
# make consumers: both Linux trees installed into one prefix, then hosts built
# against that prefix as a host author builds them: with find_package (the
# project in examples/cmake_consumer/, 64-bit and 32-bit), with
# pkg-config's flags (examples/pkg_config_consumer/) and with Meson
# (examples/meson_consumer/, through pkg-config and through CMake).  Each host loads the
# module that its build found, by default, and must read every star.
set -eu
cd "$(dirname "$0")/../.."
. tests/release/compilers.sh
top=$(pwd)
out=$top/build/consumers
prefix=$out/prefix
rm -rf "$out"
mkdir -p "$out/catalogue"
records=500
build/linux-x64/stars-probe sample "$out/catalogue" --count $records --seed 3 --force >/dev/null

fail() { echo "consumers: FAILED: $*"; exit 1; }

# ELF class of a file: 1 for 32-bit, 2 for 64-bit.
elf_class() { od -An -tu1 -j4 -N1 "$1" | tr -d ' '; }

cmake --install build/linux-x64 --prefix "$prefix" >/dev/null
cmake --install build/linux-x86 --prefix "$prefix" >/dev/null
for expected in "x86_64-linux-gnu 2" "i386-linux-gnu 1"; do
  set -- $expected
  module="$prefix/lib/$1/stars_SAO/stars_SAO.so"
  [ -f "$module" ] || fail "no $module after installing both trees"
  [ "$(elf_class "$module")" = "$2" ] || fail "$module is not the module of $1"
done
[ "$(elf_class "$prefix/bin/stars-probe")" = 2 ] || fail "bin/stars-probe is not the 64-bit program"
[ -f "$prefix/include/orvane_stars_table.h" ] || fail "no include/orvane_stars_table.h"
doc=$prefix/share/doc/stars_SAO
for file in README.md README-i386-linux-gnu.md LICENSE CHANGELOG.md THIRD-PARTY-NOTICES THIRD-PARTY-NOTICES-i386-linux-gnu; do
  [ -f "$doc/$file" ] || fail "no share/doc/stars_SAO/$file after installing both trees"
done
# Each tree's notices name the binaries that it installed.
for expected in "THIRD-PARTY-NOTICES bin/stars-probe lib/x86_64-linux-gnu/stars_SAO/stars_SAO.so" \
                "THIRD-PARTY-NOTICES-i386-linux-gnu lib/i386-linux-gnu/stars_SAO/stars_SAO.so"; do
  set -- $expected
  notices=$1; shift
  [ "$(sed -n '/^Contained in each binary:$/,/^$/ s/^  \([^:]*\): .*/\1/p' "$doc/$notices")" = "$(printf '%s\n' "$@")" ] ||
    fail "share/doc/stars_SAO/$notices does not name exactly the binaries $*"
done
grep -q '`lib/x86_64-linux-gnu/stars_SAO/stars_SAO.so`' "$doc/README.md" ||
  fail "share/doc/stars_SAO/README.md is not the x86-64 tree's"
grep -q '`lib/i386-linux-gnu/stars_SAO/stars_SAO.so`' "$doc/README-i386-linux-gnu.md" ||
  fail "share/doc/stars_SAO/README-i386-linux-gnu.md is not the 32-bit tree's"
echo "consumers: both trees in one prefix: lib/x86_64-linux-gnu and lib/i386-linux-gnu, 64-bit bin/stars-probe," \
     "share/doc/stars_SAO with each tree's README and notices"

# A host's run: the default module (or the one given second), the generated
# catalogue, the count.
run_host() {
  host=$1; shift
  printed=$("$host" "$out/catalogue/" "$@" 2>&1) || true
  [ "$printed" = "stars: $records" ] || fail "$host $* printed '$printed', not 'stars: $records'"
}

# find_package, once per architecture: each finds its own module.
for case in "x64 x86_64-linux-gnu" "x86 i386-linux-gnu"; do
  set -- $case
  toolchain=""
  [ $1 = x86 ] && toolchain="--toolchain=$top/cmake/toolchains/linux-x86.cmake"
  CFLAGS=-Werror cmake -S examples/cmake_consumer -B "$out/cmake-$1" $toolchain \
        -DCMAKE_PREFIX_PATH="$prefix" > "$out/cmake-$1.log" 2>&1 ||
    { cat "$out/cmake-$1.log"; fail "find_package on the $1 consumer"; }
  grep -q "module $prefix/lib/$2/stars_SAO/stars_SAO.so" "$out/cmake-$1.log" ||
    { cat "$out/cmake-$1.log"; fail "the $1 consumer did not get lib/$2/stars_SAO/stars_SAO.so"; }
  cmake --build "$out/cmake-$1" > "$out/cmake-$1-build.log" 2>&1 ||
    { cat "$out/cmake-$1-build.log"; fail "building the $1 consumer"; }
  run_host "$out/cmake-$1/stars_host"
  # stars_SAO::module: the POST_BUILD copy beside the host, and the host and
  # the module installed together, each loaded by the host from there.
  installed_module="$prefix/lib/$2/stars_SAO/stars_SAO.so"
  cmp "$installed_module" "$out/cmake-$1/stars_SAO.so" ||
    fail "the $1 consumer's build put no copy of the module beside the host"
  run_host "$out/cmake-$1/stars_host" "$out/cmake-$1/stars_SAO.so"
  cmake --install "$out/cmake-$1" --prefix "$out/host-$1" > "$out/host-$1.log" 2>&1 ||
    { cat "$out/host-$1.log"; fail "installing the $1 consumer"; }
  cmp "$installed_module" "$out/host-$1/bin/stars_SAO.so" ||
    fail "the $1 consumer installed no module into bin/ (IMPORTED_RUNTIME_ARTIFACTS)"
  run_host "$out/host-$1/bin/stars_host" "$out/host-$1/bin/stars_SAO.so"
  echo "consumers: find_package ($1): stars_SAO::header, module lib/$2/stars_SAO/stars_SAO.so, $records stars;" \
       "stars_SAO::module copied beside the host and installed with it, $records stars from each"
done

# The version rules, SameMajorVersion, around the installed version (as the
# package files state it): this major and minor or lower found, a newer
# minor or another major refused.
version=$(sed -n 's/^Version: //p' "$prefix/lib/x86_64-linux-gnu/pkgconfig/stars_SAO.pc")
major=${version%%.*}
minor=$(echo "$version" | cut -d. -f2)
for case in "$major.$minor found" "$major found" "$major.$((minor + 1)) refused" "$((major + 1)).0 refused"; do
  set -- $case
  dir="$out/version-$1"
  mkdir -p "$dir"
  printf 'cmake_minimum_required(VERSION 3.16)\nproject(version_check LANGUAGES C)\nfind_package(stars_SAO %s CONFIG REQUIRED)\n' "$1" > "$dir/CMakeLists.txt"
  if cmake -S "$dir" -B "$dir/build" -DCMAKE_PREFIX_PATH="$prefix" > "$dir/log" 2>&1; then got=found; else got=refused; fi
  [ $got = $2 ] || { cat "$dir/log"; fail "find_package(stars_SAO $1) $got, expected $2 ($version installed)"; }
done
echo "consumers: $version installed: find_package $major.$minor and $major found, $major.$((minor + 1)) and $((major + 1)).0 refused"

# pkg-config, once per architecture, with the flags it gives.
for case in "x64 x86_64-linux-gnu gcc" "x86 i386-linux-gnu i686-linux-gnu-gcc"; do
  set -- $case
  pc_path="$prefix/lib/$2/pkgconfig"
  cflags=$(PKG_CONFIG_PATH="$pc_path" pkg-config --cflags stars_SAO | sed "s/ *$//")
  [ -f "$(echo "$cflags" | sed 's/^-I//')/orvane_stars_table.h" ] || fail "pkg-config --cflags gave '$cflags'"
  mkdir -p "$out/pkg-config-$1"
  PKG_CONFIG_PATH="$pc_path" make --no-print-directory -s -C "$out/pkg-config-$1" \
    -f "$top/examples/pkg_config_consumer/Makefile" CC="$(compiler $3) -Werror" > "$out/pkg-config-$1.log" 2>&1 ||
    { cat "$out/pkg-config-$1.log"; fail "building with pkg-config's flags ($1)"; }
  run_host "$out/pkg-config-$1/stars_host"
  echo "consumers: pkg-config ($1): $cflags, module $(PKG_CONFIG_PATH="$pc_path" pkg-config --variable=module stars_SAO), $records stars"
done

# Meson (examples/meson_consumer/), through pkg-config and through the CMake
# package (modules : ['stars_SAO::header']): each finds the 64-bit module.
for find in pkg-config cmake; do
  dir="$out/meson-$find"
  meson setup "$dir" examples/meson_consumer -Dfind=$find -Dwerror=true \
        --pkg-config-path="$prefix/lib/x86_64-linux-gnu/pkgconfig" --cmake-prefix-path="$prefix" \
        > "$dir.log" 2>&1 || { cat "$dir.log"; fail "meson setup with $find"; }
  found=$(sed -n 's/^Message: stars_SAO .*: module //p' "$dir.log")
  [ -n "$found" ] && [ "$(realpath "$found")" = "$prefix/lib/x86_64-linux-gnu/stars_SAO/stars_SAO.so" ] ||
    { cat "$dir.log"; fail "meson through $find did not get lib/x86_64-linux-gnu/stars_SAO/stars_SAO.so"; }
  ninja -C "$dir" > "$dir-build.log" 2>&1 || { cat "$dir-build.log"; fail "building the meson host ($find)"; }
  run_host "$dir/stars_host"
  echo "consumers: meson through $find: module lib/x86_64-linux-gnu/stars_SAO/stars_SAO.so, $records stars"
done

# A distribution's build (docs/releasing.md): stars-probe against the
# system's shared zlib, with the glibc floor and without it (the system's
# C++ runtime then), each run on the catalogue; with the floor still held
# to glibc 2.17, libz.so.1 allowed.
for case in "system-zlib ON ON libz.so.1" "system-zlib-no-floor ON OFF libz.so.1 libstdc++.so.6"; do
  set -- $case
  tree=$out/$1; shift
  zlib=$1; floor=$2; shift 2
  cmake --preset linux-x64 -B "$tree" -DSTARS_SAO_SYSTEM_ZLIB=$zlib -DSTARS_SAO_GLIBC_FLOOR=$floor \
        -DSTARS_SAO_BUILD_TESTS=OFF -DSTARS_SAO_BUILD_BENCHMARKS=OFF > "$tree.log" 2>&1 &&
    cmake --build "$tree" --target stars-probe -j "${JOBS:-4}" >> "$tree.log" 2>&1 ||
    { cat "$tree.log"; fail "building stars-probe with STARS_SAO_SYSTEM_ZLIB=$zlib STARS_SAO_GLIBC_FLOOR=$floor"; }
  needed=$(readelf -d "$tree/stars-probe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for library in "$@"; do
    printf '%s\n' "$needed" | grep -q -x -F "$library" ||
      fail "stars-probe with STARS_SAO_SYSTEM_ZLIB=$zlib STARS_SAO_GLIBC_FLOOR=$floor does not need $library"
  done
  if [ $floor = ON ]; then
    ! printf '%s\n' "$needed" | grep -q '^libstdc++' || fail "stars-probe with the glibc floor needs libstdc++"
    cmake -DMODULE="$tree/stars-probe" -DREADELF=readelf "-DOTHER_LIBRARIES=libz\\.so\\.1" \
          -P tests/check_glibc_versions.cmake > "$tree-glibc.log" 2>&1 ||
      { cat "$tree-glibc.log"; fail "stars-probe against the system's zlib needs more than glibc 2.17"; }
  fi
  count=$("$tree/stars-probe" summary "$out/catalogue" --module build/linux-x64/stars_SAO.so | sed -n 's/^count: //p')
  [ "$count" = $records ] || fail "stars-probe with STARS_SAO_SYSTEM_ZLIB=$zlib STARS_SAO_GLIBC_FLOOR=$floor counted '$count'"
  echo "consumers: a distribution's stars-probe (STARS_SAO_SYSTEM_ZLIB=$zlib, STARS_SAO_GLIBC_FLOOR=$floor) needs $(echo $needed | sed 's/ /, /g'): count $count"
done

# The module alone: a tree configured without the tests and the benchmark
# needs neither GoogleTest (its sources named where there are none) nor
# Google Benchmark (find_package of it refused).
alone=$out/module-alone
cmake --preset linux-x64 -B "$alone" -DSTARS_SAO_BUILD_TESTS=OFF -DSTARS_SAO_BUILD_BENCHMARKS=OFF \
      -DSTARS_SAO_GOOGLETEST_SOURCE="$out/no-googletest" -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON > "$alone.log" 2>&1 ||
  { cat "$alone.log"; fail "configuring the module without the tests and the benchmark"; }
cmake --build "$alone" --target help > "$alone-targets.log"
grep -q '^\.\.\. stars_SAO$' "$alone-targets.log" || fail "the tree without the tests and the benchmark has no module"
! grep -E -q '^\.\.\. (gtest|stars_sao_bench|module_test)$' "$alone-targets.log" ||
  fail "the tree configured without the tests and the benchmark has targets of them"
echo "consumers: the module alone (STARS_SAO_BUILD_TESTS and STARS_SAO_BUILD_BENCHMARKS OFF) configures without GoogleTest and Google Benchmark"
