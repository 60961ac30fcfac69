#!/bin/sh
# SPDX-License-Identifier: MIT
# make dist: one release archive per released target (the table that
# cmake/list_targets.cmake reads from CMakePresets.json), and SHA256SUMS,
# in dist/.  Each archive holds one folder, named as the archive, with
# that target's install tree, README.md (the archive's own, from
# packaging/), docs/, examples/, LICENSE and THIRD-PARTY-NOTICES (the
# licences of what the binaries contain, which `cmake --install` wrote
# with packaging/notices.sh).
#
# The archives are the same bytes whenever they are built from the same
# commit: every time stamp is the commit's (SOURCE_DATE_EPOCH), entries are
# sorted, owned by 0:0, with normalised modes; the binaries carry no build
# path (-ffile-prefix-map, STARS_SAO_REPRODUCIBLE) and the DLLs no link time.
# The binaries are stripped: no debug information in the archives.
#
# The trees are built from the work tree as it stands.  Where every file in
# it is the commit's (no change, no untracked or ignored file but build/ and
# dist/) from start to end, the archives are the commit's, and the commit is
# written to build/dist/clean-commit: `make dist-reproducible` then builds
# one clean clone and compares it with dist/.  Otherwise no record is made.
set -eu
cd "$(dirname "$0")/.."
jobs=${JOBS:-5}
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
work=build/dist
rm -rf "$work" dist
mkdir -p "$work/stage" dist

# HEAD and every path that differs from it, build/ and dist/ left out.
tree_state() {
  git rev-parse HEAD
  git status --porcelain --ignored | grep -v -x -e '!! build/' -e '!! dist/' || true
}
state_before=$(tree_state)

# Every ELF and PE binary of the install tree $1 stripped by $2, the
# target's own strip (the tree's CMAKE_STRIP: the cross binutils'): the
# archives carry no debug information.  Modules and shared libraries keep
# the symbols that linking and loading need; programs keep none.  The PE
# header's time stamp stays 0, as the linker wrote it (strip would otherwise
# write the time it ran, or SOURCE_DATE_EPOCH).
strip_binaries() {
  find "$1" -type f | LC_ALL=C sort | while read -r file; do
    magic=$(od -A n -t x1 -N 4 "$file" | tr -d ' ')
    case $magic in 7f454c46|4d5a*) ;; *) continue ;; esac
    case $file in
      *.so|*.so.*|*.dll) SOURCE_DATE_EPOCH=0 "$2" --strip-unneeded "$file" ;;
      *) SOURCE_DATE_EPOCH=0 "$2" --strip-all "$file" ;;
    esac
  done
}

# The released targets: preset, archive suffix and format, multiarch
# directory ("-": Windows), and what dist does not need here.
targets=$(cmake -P cmake/list_targets.cmake)
printf '%s\n' "$targets" | grep -v '^#' | while read -r preset suffix format multiarch host_cc toolchain runner; do
  tree="$work/$preset"
  cmake --preset "$preset" -B "$tree" -DSTARS_SAO_BUILD_TESTS=OFF -DSTARS_SAO_BUILD_BENCHMARKS=OFF \
        -DSTARS_SAO_REPRODUCIBLE=ON > "$work/$preset.log"
  cmake --build "$tree" -j "$jobs" >> "$work/$preset.log"
  staging="$work/stage/$preset"
  cmake --install "$tree" --prefix "$staging" >> "$work/$preset.log"
  strip_tool=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$tree/CMakeCache.txt")
  [ -x "$strip_tool" ] || { echo "dist: $preset's tree names no strip" >&2; exit 1; }
  strip_binaries "$staging" "$strip_tool"

  if [ "$multiarch" = - ]; then module="$staging/bin/stars_SAO.dll"; else
    module="$staging/lib/$multiarch/stars_SAO/stars_SAO.so"; fi
  [ -f "$module" ] || { echo "dist: $preset installed no ${module#$staging/}" >&2; exit 1; }

  # The version, as CMake wrote it into the package files.
  version=$(sed -n 's/^Version: //p' "$(find "$staging" -name stars_SAO.pc)")
  name="stars_SAO-$version-$suffix"
  mv "$staging" "$work/stage/$name"
  cp -R LICENSE docs "$work/stage/$name/"
  # The README of the unpacked archive and its notices at the top (the ones
  # that the tree installed into share/doc/stars_SAO: README-<multiarch>.md
  # and THIRD-PARTY-NOTICES-<multiarch> where the tree installs no
  # stars-probe), and the host examples.
  cp "$work/stage/$name/share/doc/stars_SAO/"README*.md "$work/stage/$name/README.md"
  cp "$work/stage/$name/share/doc/stars_SAO/"THIRD-PARTY-NOTICES* "$work/stage/$name/THIRD-PARTY-NOTICES"
  cp -R examples "$work/stage/$name/"
  chmod -R u+rwX,go+rX,go-w "$work/stage/$name"
  find "$work/stage/$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

  case $format in
    tar.gz)
      (cd "$work/stage" && find "$name" -print0 | LC_ALL=C sort -z |
         tar --create --no-recursion --null --files-from=- --format=gnu \
             --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH") |
        gzip -n -9 > "dist/$name.tar.gz" ;;
    zip)
      (cd "$work/stage" && find "$name" | LC_ALL=C sort |
         TZ=UTC zip -q -X -9 -@ "../../../dist/$name.zip") ;;
    *) echo "dist: unknown archive format $format for $preset" >&2; exit 1 ;;
  esac
  echo "dist: dist/$name.$format"
done

(cd dist && sha256sum -- *.tar.gz *.zip > SHA256SUMS)
echo "dist: dist/SHA256SUMS"
cat dist/SHA256SUMS

commit=$(git rev-parse HEAD)
if [ "$(tree_state)" = "$commit" ] && [ "$state_before" = "$commit" ]; then
  echo "$commit" > "$work/clean-commit"
else
  echo "dist: note: the work tree is not commit $commit as it stands (see git status):"
  echo "  these archives are not the commit's"
fi
