#!/bin/sh
# SPDX-License-Identifier: MIT
# make dist: one release archive per released target (the table that
# cmake/list_targets.cmake reads from CMakePresets.json), its debug
# archive, the source archive of the commit, and SHA256SUMS, in dist/.
# Each release archive holds one folder, named as the archive, with that
# target's install tree, README.md (the archive's own, from packaging/),
# docs/, examples/, LICENSE and THIRD-PARTY-NOTICES (the licences of what
# the binaries contain, which `cmake --install` wrote with
# packaging/notices.sh).  Its debug archive, NAME-debug, holds the same
# folder with the debug information of each binary beside where the binary
# stands (BINARY.debug), which each stripped binary names in its
# .gnu_debuglink section (ELF and PE alike): unpacked over the release
# archive, debuggers find it.  The source archive, stars_SAO-VERSION.tar.gz,
# is `git archive` of HEAD, in a folder stars_SAO-VERSION.
#
# The archives are the same bytes whenever they are built from the same
# commit: every time stamp is the commit's (SOURCE_DATE_EPOCH), entries are
# sorted, owned by 0:0, with normalised modes; the binaries carry no build
# path (-ffile-prefix-map, STARS_SAO_REPRODUCIBLE) and the DLLs no link time.
# The binaries are stripped: no debug information in the release archives.
#
# The trees are built from the work tree as it stands.  Where every file in
# it is the commit's (no change, no untracked or ignored file but build/ and
# dist/) from start to end, the archives are the commit's, and the commit is
# written to build/dist/clean-commit: `make dist-reproducible` then builds
# one clean clone and compares it with dist/.  Otherwise no record is made.
set -eu
cd "$(dirname "$0")/.."
jobs=${JOBS:-5}
top=$(pwd)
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
# target's own strip (the tree's CMAKE_STRIP: the cross binutils'), its
# debug information first copied by $3, the target's objcopy, to the same
# path under $4 with .debug added, and that file named in the stripped
# binary's debug link.  Modules and shared libraries keep the symbols that
# linking and loading need; programs keep none.  The PE header's time stamp
# stays 0, as the linker wrote it (strip and objcopy would otherwise write
# the time they ran, or SOURCE_DATE_EPOCH).
strip_binaries() {
  find "$1" -type f | LC_ALL=C sort | while read -r file; do
    magic=$(od -A n -t x1 -N 4 "$file" | tr -d ' ')
    case $magic in 7f454c46|4d5a*) ;; *) continue ;; esac
    debug="$4/${file#$1/}.debug"
    mkdir -p "$(dirname "$debug")"
    SOURCE_DATE_EPOCH=0 "$3" --only-keep-debug "$file" "$debug"
    case $file in
      *.so|*.so.*|*.dll) SOURCE_DATE_EPOCH=0 "$2" --strip-unneeded "$file" ;;
      *) SOURCE_DATE_EPOCH=0 "$2" --strip-all "$file" ;;
    esac
    SOURCE_DATE_EPOCH=0 "$3" "--add-gnu-debuglink=$debug" "$file"
  done
}

# The folder $3 of the stage $2 packed as $4 in format $1, every entry in
# order, owned by 0:0, dated SOURCE_DATE_EPOCH.
pack() {
  chmod -R u+rwX,go+rX,go-w "$2/$3"
  find "$2/$3" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  case $1 in
    tar.gz)
      (cd "$2" && find "$3" -print0 | LC_ALL=C sort -z |
         tar --create --no-recursion --null --files-from=- --format=gnu \
             --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH") |
        gzip -n -9 > "$4" ;;
    zip)
      rm -f "$4"
      (cd "$2" && find "$3" | LC_ALL=C sort | TZ=UTC zip -q -X -9 -@ "$4") ;;
    *) echo "dist: unknown archive format $1" >&2; exit 1 ;;
  esac
}

# The released targets: preset, archive suffix and format, multiarch
# directory ("-": Windows), and what dist does not need here.
targets=$(cmake -P cmake/list_targets.cmake)
printf '%s\n' "$targets" | grep -v '^#' | while read -r preset suffix format multiarch host_cc toolchain runner; do
  tree="$work/$preset"
  cmake --preset "$preset" -B "$tree" -DSTARS_SAO_BUILD_TESTS=OFF -DSTARS_SAO_BUILD_BENCHMARKS=OFF \
        -DSTARS_SAO_REPRODUCIBLE=ON -DSTARS_SAO_DEBUG_INFO=ON > "$work/$preset.log"
  cmake --build "$tree" -j "$jobs" >> "$work/$preset.log"
  staging="$work/stage/$preset"
  cmake --install "$tree" --prefix "$staging" >> "$work/$preset.log"
  strip_tool=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$tree/CMakeCache.txt")
  objcopy_tool=$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "$tree/CMakeCache.txt")
  [ -x "$strip_tool" ] || { echo "dist: $preset's tree names no strip" >&2; exit 1; }
  [ -x "$objcopy_tool" ] || { echo "dist: $preset's tree names no objcopy" >&2; exit 1; }
  debug_staging="$work/debug/$preset"
  strip_binaries "$staging" "$strip_tool" "$objcopy_tool" "$debug_staging"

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
  pack "$format" "$work/stage" "$name" "$top/dist/$name.$format"
  echo "dist: dist/$name.$format"
  mkdir -p "$work/debug-stage"
  mv "$debug_staging" "$work/debug-stage/$name"
  pack "$format" "$work/debug-stage" "$name" "$top/dist/$name-debug.$format"
  rm -rf "$work/debug-stage/$name"
  echo "dist: dist/$name-debug.$format"
done

# The source archive: the commit's files as git holds them, dated as the
# commit (git archive writes the commit's time and, in the tar's global
# header, its name, which git get-tar-commit-id reads back).
version=$(git show HEAD:include/orvane_stars_table.h |
            sed -n 's/^#define ORVANE_STARS_TABLE_VERSION_[A-Z]* \([0-9]*\)$/\1/p' | paste -sd. -)
git archive --format=tar --prefix="stars_SAO-$version/" HEAD | gzip -n -9 > "dist/stars_SAO-$version.tar.gz"
echo "dist: dist/stars_SAO-$version.tar.gz"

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
