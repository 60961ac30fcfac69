#!/bin/sh
# SPDX-License-Identifier: MIT
# make dist-check: each archive of `make dist` unpacked into a fresh folder
# and used from there as a host author would: a host (examples/) built by the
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

    if [ "$multiarch" = - ]; then
      host="$out/$suffix-host.exe"
      module="$root/bin/stars_SAO.dll"
      $host_cc -std=c99 -pedantic -Wall -Wextra -Werror -I"$root/include" \
        examples/stars_host_windows.c -o "$host" || fail "building a host on $archive"
    else
      host="$out/$suffix-host"
      pc_path="$root/lib/$multiarch/pkgconfig"
      module=$(PKG_CONFIG_PATH="$pc_path" pkg-config --variable=module stars_SAO) ||
        fail "$archive: pkg-config finds no stars_SAO in lib/$multiarch/pkgconfig"
      $host_cc -std=c99 -pedantic -Wall -Wextra -Werror $(PKG_CONFIG_PATH="$pc_path" pkg-config --cflags stars_SAO) \
        -DSTARS_SAO_MODULE="\"$module\"" examples/stars_host.c -o "$host" -ldl ||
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

    # stars-probe, where the archive has one, with the module it finds itself.
    for probe in "$root/bin/stars-probe" "$root/bin/stars-probe.exe"; do
      [ -f "$probe" ] || continue
      count=$($runner "$probe" summary "$out/catalogue" 2>"$out/$suffix-probe.err" | tr -d '\r' | sed -n 's/^count: //p')
      [ "$count" = $records ] ||
        { cat "$out/$suffix-probe.err"; fail "$archive: ${probe#$root/} with its default module counted '$count'"; }
      echo "dist-check: $name: ${probe#$root/}, its default module: count $count"
      # A Linux stars-probe starts wherever the module loads: no glibc symbol
      # version above the module's, glibc's own libraries only.
      [ "$probe" = "$root/bin/stars-probe" ] || continue
      cmake -DMODULE="$probe" -DOBJDUMP=objdump -DREADELF=readelf -P tests/check_glibc_versions.cmake \
        >"$out/$suffix-probe-glibc.log" 2>&1 ||
        { cat "$out/$suffix-probe-glibc.log"; fail "$archive: bin/stars-probe needs more than glibc 2.17 gives"; }
      echo "dist-check: $name: bin/stars-probe: $(sed -n 's/^-- .*: //p' "$out/$suffix-probe-glibc.log" | paste -sd ';' -)"
    done
    checked=$((checked + 1))
  done
  echo "dist-check: $checked archives unpacked, each module loaded from its folder"
}
