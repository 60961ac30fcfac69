#!/bin/sh
# SPDX-License-Identifier: MIT
# make dist-reproducible: `make dist` run on a fresh clone of the commit and
# its archives and SHA256SUMS compared with those of dist/, which must be
# the same bytes.  dist/ stands for the commit only where packaging/dist.sh
# found the work tree to be the commit's and recorded it
# (build/dist/clean-commit); otherwise a second clone is built to compare
# with.  The clones stand at paths of other lengths than the work tree and
# each other.  Where the archives differ, the files that differ inside are
# listed.  Only committed work is compared.
set -eu
cd "$(dirname "$0")/../.."
top=$(pwd)
out=$top/build/reproducible
commit=$(git rev-parse HEAD)
jobs=${JOBS:-5}
rm -rf "$out"
mkdir -p "$out"
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "dist-reproducible: note: uncommitted changes are not in the clones; comparing $commit"

if [ -f dist/SHA256SUMS ] && [ "$(cat build/dist/clean-commit 2>/dev/null)" = "$commit" ]; then
  clones="second-clone-at-a-longer-path"
  first=$top/dist
  compared="dist/ (the work tree, clean) and a clean clone of $commit"
else
  echo "dist-reproducible: dist/ is not $commit's as committed (no make dist on a clean work tree): two clones"
  clones="first second-clone-at-a-longer-path"
  first=$out/first/dist
  compared="two clean clones of $commit"
fi
second=$out/second-clone-at-a-longer-path/dist

for clone in $clones; do
  git clone --quiet --no-checkout "$top" "$out/$clone"
  git -C "$out/$clone" checkout --quiet --detach "$commit"
  make --no-print-directory -C "$out/$clone" dist JOBS="$jobs" > "$out/$clone.log" 2>&1 ||
    { tail -n 30 "$out/$clone.log"; echo "dist-reproducible: FAILED: make dist in $out/$clone"; exit 1; }
done

if diff -r "$first" "$second" > /dev/null; then
  echo "dist-reproducible: $compared gave the same bytes:"
  (cd "$first" && for file in *.tar.gz *.zip; do
     printf '  %-45s %8d bytes  %s\n' "$file" "$(wc -c < "$file")" "$(sha256sum "$file" | cut -d' ' -f1)"
   done)
  exit 0
fi
echo "dist-reproducible: FAILED: the archives of $compared differ"
for archive in "$first"/*.tar.gz "$first"/*.zip; do
  file=$(basename "$archive")
  cmp -s "$archive" "$second/$file" && continue
  echo "  $file differs; inside:"
  for side in first second; do
    mkdir -p "$out/unpacked-$side/$file"
    if [ $side = first ]; then from=$first; else from=$second; fi
    case $file in
      *.zip) unzip -q "$from/$file" -d "$out/unpacked-$side/$file" ;;
      *) tar -xzf "$from/$file" -C "$out/unpacked-$side/$file" ;;
    esac
  done
  diff -rq "$out/unpacked-first/$file" "$out/unpacked-second/$file" | sed 's/^/    /' || true
done
exit 1
