#!/bin/sh
# SPDX-License-Identifier: MIT
# make dist-check: each archive of `make dist` unpacked into a fresh folder
# and used from there as a host author would: a host (its examples/) built by the
# target's compiler with the archive's own pkg-config flags (Linux) or its
# header (Windows), loading the archive's module, run natively or under
# Wine, on a generated catalogue; stars-probe too where the archive has it,
# with the module it finds by itself.  Each must read every star.
set -eu
cd "$(dirname "$0")/../.."
. tests/release/compilers.sh
top=$(pwd)
out=$top/build/dist-check
rm -rf "$out"
mkdir -p "$out/catalogue"
records=700
build/linux-x64/stars-probe sample "$out/catalogue" --count $records --seed 11 --force >/dev/null

fail() { echo "dist-check: FAILED: $*"; exit 1; }
[ -f dist/SHA256SUMS ] || fail "no dist/SHA256SUMS: run make dist first"
(cd dist && sha256sum --quiet -c SHA256SUMS) || fail "dist/ does not match its SHA256SUMS"

checked=0
grep -v '^#' packaging/targets | {
  while read -r preset suffix format multiarch host_cc runner; do
    [ -n "$preset" ] || continue
    host_cc=$(compiler "$host_cc")
    archive=$(ls dist/stars_SAO-*-"$suffix.$format" 2>/dev/null) || fail "no archive for $preset in dist/"
    name=$(basename "$archive" ".$format")
    unpacked="$out/$suffix"
    mkdir -p "$unpacked"
    case $format in
      tar.gz) tar -xzf "$archive" -C "$unpacked" ;;
      zip) unzip -q "$archive" -d "$unpacked" ;;
    esac
    [ "$(ls "$unpacked")" = "$name" ] || fail "$archive does not hold the one folder $name"
    root="$unpacked/$name"
    for file in README.md LICENSE include/orvane_stars_table.h $(git ls-files docs); do
      [ -f "$root/$file" ] || fail "$archive has no $name/$file"
    done

    # The documents and examples; the README at the top is the archive's own
    # (the installed one), and every path that it names is in the archive.
    # (README-<multiarch>.md from a Linux tree that installs no stars-probe).
    readme=share/doc/stars_SAO/README.md
    if [ "$multiarch" != - ] && [ ! -f "$root/bin/stars-probe" ]; then
      readme=share/doc/stars_SAO/README-$multiarch.md
    fi
    for file in $(git ls-files examples) $readme share/doc/stars_SAO/LICENSE share/doc/stars_SAO/CHANGELOG.md; do
      [ -f "$root/$file" ] || fail "$archive has no $name/$file"
    done
    cmp -s "$root/README.md" "$root/$readme" || fail "$archive: README.md is not $readme"
    ! cmp -s "$root/README.md" README.md || fail "$archive: README.md is the repository's README"
    named=$(grep -oE '(^|[^A-Za-z0-9_.-])(bin|lib|include|share|docs|examples)/[A-Za-z0-9_./+-]*' "$root/README.md" |
              sed -E 's/^[^a-z]//; s/[.]+$//' | LC_ALL=C sort -u)
    [ -n "$named" ] || fail "$archive: its README.md names no path"
    for path in $named; do
      [ -e "$root/$path" ] || fail "$archive: README.md names $path, which the archive does not hold"
    done
    echo "dist-check: $name: README.md, the archive's own, names $(echo "$named" | wc -l) paths, each there"

    if [ "$multiarch" = - ]; then
      host="$out/$suffix-host.exe"
      module="$root/bin/stars_SAO.dll"
      $host_cc -std=c99 -pedantic -Wall -Wextra -Werror -I"$root/include" \
        "$root/examples/stars_host_windows.c" -o "$host" || fail "building a host on $archive"
    else
      host="$out/$suffix-host"
      pc_path="$root/lib/$multiarch/pkgconfig"
      module=$(PKG_CONFIG_PATH="$pc_path" pkg-config --variable=module stars_SAO) ||
        fail "$archive: pkg-config finds no stars_SAO in lib/$multiarch/pkgconfig"
      $host_cc -std=c99 -pedantic -Wall -Wextra -Werror $(PKG_CONFIG_PATH="$pc_path" pkg-config --cflags stars_SAO) \
        -DSTARS_SAO_MODULE="\"$module\"" "$root/examples/stars_host.c" -o "$host" -ldl ||
        fail "building a host with $archive's pkg-config flags"
    fi
    [ -f "$module" ] || fail "$archive has no module at $module"
    [ "$runner" = - ] && runner=""
    # The Linux hosts load the module that pkg-config named, by default.
    module_argument=$module
    [ "$multiarch" = - ] || module_argument=""
    printed=$($runner "$host" "$out/catalogue/" $module_argument 2>"$out/$suffix-host.err" | tr -d '\r')
    [ "$printed" = "stars: $records" ] ||
      { cat "$out/$suffix-host.err"; fail "$archive: the host printed '$printed', not 'stars: $records'"; }
    echo "dist-check: $name: a $host_cc host loaded ${module#$root/}: $printed"

    # examples/cmake_consumer built against the archive with find_package, by
    # the target's toolchain, and run with the module that its build copied
    # beside it ($<TARGET_FILE:stars_SAO::module>).
    consumer="$out/$suffix-cmake"
    toolchain=""
    [ "$preset" = linux-x64 ] || toolchain="--toolchain=$top/cmake/toolchains/$preset.cmake"
    cmake -S "$root/examples/cmake_consumer" -B "$consumer" $toolchain -DCMAKE_PREFIX_PATH="$root" \
          > "$consumer.log" 2>&1 && cmake --build "$consumer" >> "$consumer.log" 2>&1 ||
      { cat "$consumer.log"; fail "$archive: building examples/cmake_consumer against it"; }
    copy="$consumer/$(basename "$module")"
    cmp "$module" "$copy" || fail "$archive: examples/cmake_consumer put no copy of ${module#$root/} beside its host"
    # (by its name, which Windows looks up in the program's folder first; by
    # ./ on Linux, where dlopen looks up a bare name on the library path)
    if [ "$multiarch" = - ]; then consumer_host=$consumer/stars_host.exe; copy_name=$(basename "$copy")
    else consumer_host=$consumer/stars_host; copy_name=./$(basename "$copy"); fi
    printed=$(cd "$consumer" && ${runner:+"$top/$runner"} "$consumer_host" "$out/catalogue/" "$copy_name" 2>"$consumer.err" | tr -d '\r')
    [ "$printed" = "stars: $records" ] ||
      { cat "$consumer.err"; fail "$archive: examples/cmake_consumer's host printed '$printed' with the copy beside it"; }
    echo "dist-check: $name: examples/cmake_consumer built against it, with the module copied beside the host: $printed"

    # stars-probe, where the archive has one, with the module it finds itself.
    for probe in "$root/bin/stars-probe" "$root/bin/stars-probe.exe"; do
      [ -f "$probe" ] || continue
      count=$($runner "$probe" summary "$out/catalogue" 2>"$out/$suffix-probe.err" | tr -d '\r' | sed -n 's/^count: //p')
      [ "$count" = $records ] ||
        { cat "$out/$suffix-probe.err"; fail "$archive: ${probe#$root/} with its default module counted '$count'"; }
      echo "dist-check: $name: ${probe#$root/}, its default module: count $count"
    done
    checked=$((checked + 1))
  done
  echo "dist-check: $checked archives unpacked, each module loaded from its folder"
}
